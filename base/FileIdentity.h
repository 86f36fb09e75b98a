// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

// What a file is, as opposed to how its name is spelled. Two names are one
// file when they lead to the same device and inode, whatever links, "..",
// bind mounts or descriptor names (/dev/stdin) stand between; two names that
// do not exist yet are one when they would be made in the same folder (by
// its device and inode) under the same name.

// Whether the two are one file: the same device and inode.
bool sameFile(const struct stat &a, const struct stat &b);

// A name that a run may write, by what it will be: the nearest folder on
// its way that exists (its device and inode, links followed as the system
// follows them) and the rest of the name below it, letter case folded, as
// the FAT and exFAT disks of players compare names. Two targets with one
// key are one file: "out/The Beatles/Intro.mp3" where "The Beatles" is a
// link to "Beatles" has the key of "out/Beatles/Intro.mp3".
struct NameKey
{
    dev_t device = 0;
    ino_t inode = 0;
    QString rest; // below that folder, case-folded; "." and ".." taken out

    bool operator==(const NameKey &other) const
    {
        return device == other.device && inode == other.inode && rest == other.rest;
    }
};
size_t qHash(const NameKey &key, size_t seed = 0);

// The key of a name; false (errno set) when no folder on its way can be
// looked at (a folder that cannot be searched, a name too long).
bool nameKeyOf(const QString &path, NameKey &key);

// The folder a name lies in, by the bytes of its name: "." for a name
// without one, "/" for one at the root.
QByteArray folderOfName(const QByteArray &path);
// The last part of a name (after its last "/").
QByteArray lastPartOfName(const QByteArray &path);
