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
