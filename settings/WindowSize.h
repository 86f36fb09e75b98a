#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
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

// The smallest window a stored size can give: enough for the title bar, the
// "Select" button and the mode switch, so the user can always go on.
constexpr QSize kMinimumWindowSize(320, 240);

// One side of a restored window: held between the minimum and the screen's
// available area (a stored 1 or 100000 would give a window nobody can use,
// and be saved back at the next close).
qint32 usableWindowSide(qint32 stored, qint32 minimum, qint32 available);

// Where a window frame goes on its screen: centred on the available area,
// with its top-left corner kept inside it, so the title bar can be reached
// even when the frame is larger than the area.
QPoint placedOnScreen(const QRect &frame, const QRect &available);

// The size of a window whose frame has the given extent, held so that the
// window with its frame fits an area of the given size: each side no larger
// than the area less the frame's extent on that axis, otherwise unchanged.
QSize heldWithinArea(const QSize &size, const QMargins &frame, const QSize &area);
