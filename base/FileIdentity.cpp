// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/FileIdentity.h"

#include "base/Text.h"

#include <QDir>
#include <QHash>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

// Tells files apart by device and inode, and names still to be written by a key. To build one, the
// path is split at its last slash and climbed part by part until stat finds a folder.
bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

size_t qHash(const NameKey &key, size_t seed)
{
    // Covers the same three fields as operator==, so equal keys hash alike.
    return qHashMulti(seed, quint64(key.device), quint64(key.inode), key.rest);
}

QByteArray folderOfName(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray lastPartOfName(const QByteArray &path)
{
    // Without a slash lastIndexOf gives -1, so the whole name is kept.
    return path.mid(path.lastIndexOf('/') + 1);
}

bool nameKeyOf(const QString &path, NameKey &key)
{
    // Up from the folder the name lies in until one exists: what lies below
    // it is made by the run, and so holds no link.
    QByteArray folder = folderOfName(nameBytes(path));
    QByteArray rest = lastPartOfName(nameBytes(path));
    for (;;) {
        struct stat info = {};
        if (::stat(folder.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
            key.device = info.st_dev;
            key.inode = info.st_ino;
            key.rest = QDir::cleanPath(fromNameBytes(rest)).toCaseFolded();
            return true;
        }
        // "." and "/" are their own parents here, so climbing on from them would never end.
        if (errno != ENOENT || folder == "." || folder == "/")
            return false;
        while (folder.size() > 1 && folder.endsWith('/'))
            folder.chop(1);
        // With only "out" there, "out/New/Intro.mp3" ends as the folder "out" and the rest
        // "new/intro.mp3".
        rest = lastPartOfName(folder) + '/' + rest;
        folder = folderOfName(folder);
    }
}
