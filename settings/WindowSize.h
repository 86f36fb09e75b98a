// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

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

// The frame taken for a window whose frame is not known yet (under X11 a
// window manager frames a window only once it is shown): a title bar and thin
// borders, so that a window as large as the area, such as one closed
// maximized, is made small enough at once; it is corrected when the real
// frame is known.
constexpr QMargins kGuessedFrame(4, 30, 4, 4);

// Where a window goes at its showing, as the rectangle of its client area
// (the window without its frame): of the wanted size, held within the area
// with its frame when it may be resized, its frame centred on the area with
// the top-left corner inside it. A frame not known (null, or with a
// negative side, as a window system may report one while the window manager
// frames the window) is taken as kGuessedFrame.
QRect placedWindow(const QSize &wanted, const QMargins &frame, const QRect &area, bool resizable);

// What to ask for after the window manager has placed a window whose client
// area was asked to be `asked` and is `actual`, when its frame does not stand
// inside the area: the client rectangle that brings the frame inside, held
// within the area when the window may be resized, and moved as little as it
// must be (a frame larger than the area keeps its top-left corner inside). A
// window manager that takes a client position for the frame's, or the
// reverse, puts the window off by the frame's top-left extent; seen, that
// offset is taken off the position asked for. Nothing when the frame already
// stands inside the area, when moving it cannot bring more of it inside, or
// when the frame is not known (a negative side).
std::optional<QRect> heldInsideArea(const QRect &asked, const QRect &actual, const QMargins &frame,
                                    const QRect &area, bool resizable);
