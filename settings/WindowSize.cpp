// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/WindowSize.h"

#include "settings/IntConvert.h"
#include "settings/ProfileFile.h"

namespace {

// A size that is missing or unusable means "keep the form's own size".
qint32 readSize(const QString &section, const QString &key, const QString &path)
{
    qint32 value = 0;
    if (!tryStrToInt(readProfileString(section, key, QString(), path), value))
        return 0;
    return value;
}

} // namespace

qint32 ReadWindowWidth(const QString &section, const QString &path)
{
    return readSize(section, QStringLiteral("W"), path);
}

qint32 ReadWindowHeight(const QString &section, const QString &path)
{
    return readSize(section, QStringLiteral("H"), path);
}

void SaveWindowSize(const QSize &outerSize, const QString &section, const QString &path)
{
    writeProfileString(section, QStringLiteral("W"), QString::number(outerSize.width()), path);
    writeProfileString(section, QStringLiteral("H"), QString::number(outerSize.height()), path);
}

qint32 usableWindowSide(qint32 stored, qint32 minimum, qint32 available)
{
    // The minimum wins on a screen smaller than it.
    return qMax(minimum, qMin(stored, available));
}

QPoint placedOnScreen(const QRect &frame, const QRect &available)
{
    QRect placed = frame;
    placed.moveCenter(available.center());
    return QPoint(qMax(placed.left(), available.left()), qMax(placed.top(), available.top()));
}

QSize heldWithinArea(const QSize &size, const QMargins &frame, const QSize &area)
{
    return QSize(qMin(size.width(), area.width() - frame.left() - frame.right()),
                 qMin(size.height(), area.height() - frame.top() - frame.bottom()));
}

QRect placedWindow(const QSize &wanted, const QMargins &frame, const QRect &area, bool resizable)
{
    const bool known = !frame.isNull() && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0
                       && frame.bottom() >= 0;
    const QMargins taken = known ? frame : kGuessedFrame;
    const QSize size = resizable ? heldWithinArea(wanted, taken, area.size()) : wanted;
    const QPoint frameCorner = placedOnScreen(QRect(QPoint(0, 0), size).marginsAdded(taken), area);
    return QRect(frameCorner + QPoint(taken.left(), taken.top()), size);
}

namespace {

// The least a span of the given start and length must move to stand within
// [low, low + room); a span longer than the room starts at low.
int heldSpan(int start, int length, int low, int room)
{
    if (length >= room || start < low)
        return low;
    return qMin(start, low + room - length);
}

} // namespace

std::optional<QRect> heldInsideArea(const QRect &asked, const QRect &actual, const QMargins &frame,
                                    const QRect &area, bool resizable)
{
    // A frame with a negative side is one the window system is still
    // working out: nothing can be judged by it.
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return std::nullopt;
    if (area.contains(actual.marginsAdded(frame)))
        return std::nullopt;
    const QSize size = resizable ? heldWithinArea(actual.size(), frame, area.size()) : actual.size();
    const QRect framed = QRect(actual.topLeft(), size).marginsAdded(frame);
    const QPoint frameCorner(heldSpan(framed.left(), framed.width(), area.left(), area.width()),
                             heldSpan(framed.top(), framed.height(), area.top(), area.height()));
    const QRect wanted(frameCorner + QPoint(frame.left(), frame.top()), size);
    // A frame larger than the area, already with its corner in place.
    if (wanted == actual)
        return std::nullopt;
    const QPoint corner(frame.left(), frame.top());
    const QPoint offset = actual.topLeft() - asked.topLeft();
    if (!corner.isNull() && (offset == corner || offset == -corner))
        return wanted.translated(-offset);
    return wanted;
}
