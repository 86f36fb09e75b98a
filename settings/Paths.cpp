// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Paths.h"

#include "base/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString withoutTrailingSeparator(QString dir)
{
    // The size test keeps the root "/" from becoming empty; "/cfg//" becomes "/cfg".
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    return dir;
}

} // namespace

QString windowIniPath(const QString &programDir)
{
    return joinPath(programDir, QStringLiteral("VE_2.ini"));
}

QString windowIniPath(const QString &programDir, const QString &configDir)
{
    const QString inProgramDir = windowIniPath(programDir);
    // An empty programDir means the current folder; an empty path would fail the isDir test below.
    const QFileInfo folder(programDir.isEmpty() ? QStringLiteral(".") : programDir);
    const QFileInfo file(inProgramDir);
    // A missing file passes, since a writable folder lets it be created; an existing read-only one
    // sends the choice to configDir.
    if (folder.isDir() && folder.isWritable() && (!file.exists() || file.isWritable()))
        return inProgramDir;
    return windowIniPath(configDir);
}

QString userConfigDir()
{
    // Asked anew each time, so a changed XDG_CONFIG_HOME is honoured.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Without this fallback, the path AskStore.cpp builds by appending "/Halvorin/Parvane.conf"
    // would start at the root.
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.config");
    return withoutTrailingSeparator(dir);
}

QString historyIniPath(const QString &configDir)
{
    return joinPath(configDir, QStringLiteral("zo3rez.ini"));
}
