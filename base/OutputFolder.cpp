// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/OutputFolder.h"

#include "base/Text.h"

#include <cerrno>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// Works out where files may be written and prepares that place, partly by text alone and partly by
// asking the system. staysBeside and folderOf look only at the spelling of a name and never touch
// the disk. folderBytes turns a folder's text into the bytes that the system calls here take.
// folderProblem only looks and makes nothing, so makeFolders can still fail after it found no
// problem. No state is kept between calls.
bool staysBeside(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return false;
    int depth = 0;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == u"..")
            --depth;
        else if (part != u".")
            ++depth;
        // Checked after each part, since the final depth can hide a climb: "../music/album.mp3"
        // runs -1, 0, 1.
        if (depth < 0)
            return false;
    }
    return true;
}

QByteArray folderBytes(const QString &folder)
{
    return folder.isEmpty() ? QByteArray(".") : nameBytes(folder);
}

bool makeFolders(const QByteArray &path)
{
    // The search starts at 1 so that a leading "/" is not taken as a folder to make: "/a/b" makes
    // "/a", then "/a/b".
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? path : path.left(slash);
        if (!part.isEmpty() && ::mkdir(part.constData(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            break;
    }
    // EEXIST is also what mkdir gives for a plain file, so only this stat shows that the path ends
    // in a folder.
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

std::optional<QString> folderProblem(const QString &folder)
{
    QByteArray path = folderBytes(folder);
    struct stat info = {};
    if (::stat(path.constData(), &info) == 0) {
        if (!S_ISDIR(info.st_mode))
            return QStringLiteral("cannot write into %1: %2").arg(folder, systemErrorText(ENOTDIR));
        if (::access(path.constData(), W_OK | X_OK) != 0)
            return QStringLiteral("cannot write into %1: %2").arg(folder, systemErrorText(errno));
        return std::nullopt;
    }
    if (errno != ENOENT)
        return QStringLiteral("cannot make the folder %1: %2").arg(folder, systemErrorText(errno));
    // A link that leads nowhere stands where the folder would be made: no
    // folder can be made there, and the link is not the run's to replace.
    const auto danglingLink = [](const QByteArray &name) {
        struct stat link = {};
        return ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode);
    };
    if (danglingLink(path))
        return QStringLiteral("cannot make the folder %1: %2 is a link that leads nowhere")
            .arg(folder, fromNameBytes(path));
    // The nearest folder above that exists is where it would be made.
    for (;;) {
        while (path.size() > 1 && path.endsWith('/'))
            path.chop(1);
        const qsizetype slash = path.lastIndexOf('/');
        // Climbs one level: "a/b" gives "a", then "."; "/a" gives "/". Those two have nothing
        // above them, so a failure there ends the loop.
        path = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
        if (::stat(path.constData(), &info) == 0)
            break;
        if (errno == ENOENT && danglingLink(path))
            return QStringLiteral("cannot make the folder %1: %2 is a link that leads nowhere")
                .arg(folder, fromNameBytes(path));
        if (errno != ENOENT || path == "." || path == "/")
            return QStringLiteral("cannot make the folder %1: %2").arg(folder, systemErrorText(errno));
    }
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("cannot make the folder %1: %2").arg(folder, systemErrorText(ENOTDIR));
    if (::access(path.constData(), W_OK | X_OK) != 0)
        return QStringLiteral("cannot make the folder %1: %2").arg(folder, systemErrorText(errno));
    return std::nullopt;
}

std::optional<QSet<QString>> foldedNamesIn(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return errno == ENOENT ? std::optional(QSet<QString>()) : std::nullopt;
    QSet<QString> names;
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared first.
    errno = 0;
    while (const dirent *entry = ::readdir(dir))
        names.insert(fromNameBytes(entry->d_name).toCaseFolded());
    // Taken before closedir, which may change errno.
    const bool complete = errno == 0;
    ::closedir(dir);
    if (!complete)
        return std::nullopt;
    return names;
}

QString folderOf(const QString &path)
{
    // Without a "/" lastIndexOf gives -1, so the folder is empty. The loop below keeps a lone "/",
    // the root.
    QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}
