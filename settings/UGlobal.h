#pragma once

#include <QSize>
#include <QString>

// The main window's size between runs, kept as "W" and "H" in a section of a
// profile file (section "frmsplit" of VE_2.ini).

// The stored outer width; 0 when it is missing, empty or does not convert.
qint32 ReadWindowWidth(const QString &section, const QString &path);
// The stored outer height; 0 when it is missing, empty or does not convert.
qint32 ReadWindowHeight(const QString &section, const QString &path);
// Writes the outer width as "W", then the outer height as "H". Raises
// AppError "Unable to write to <path>" when the file cannot be written.
void SaveWindowSize(const QSize &outerSize, const QString &section, const QString &path);
