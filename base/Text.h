#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Small text rules that several parts of the program share, so that each
// has one meaning everywhere.

// A file name in a folder: joined by one "/" unless the folder already ends
// in one ("/" and "Tempfile.txt" give "/Tempfile.txt"); an empty folder
// gives the name alone.
QString joinPath(const QString &folder, const QString &name);

// The text without blanks and control characters (every code up to and
// including the space) at either end; others, such as a no-break space,
// are kept. The bytes version trims the same ASCII bytes, so it never cuts
// into a multi-byte character.
QString trimBlanks(QStringView text);
QByteArray trimBlanks(QByteArrayView text);

// The system's text for an errno value, as the C library words it.
QString systemErrorText(int error);
