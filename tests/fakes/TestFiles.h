// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cstdio>

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

// Files as tests check them: byte for byte.

// The file's bytes; "<cannot read>" when it cannot be read, so a missing
// file never passes for an empty one.
inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<cannot read>");
    return file.readAll();
}

// Writes a test's fixture, replacing what is there. A fixture that cannot
// be written makes every later check meaningless: the test program stops.
inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s: %s", qPrintable(path), qPrintable(file.errorString()));
}

// The same by the name's bytes, which need not be UTF-8 (Qt's file classes
// would change them).
inline QByteArray readNamedBytes(const QByteArray &path)
{
    QFile file;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return QByteArray("<cannot read>");
    return file.readAll();
}

inline void writeNamedBytes(const QByteArray &path, const QByteArray &bytes)
{
    QFile file;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", path.constData());
}

// Removes a folder and everything in it by the names' bytes, also those
// that are not UTF-8, which Qt's removal cannot name.
inline void removeTree(const QString &path)
{
    nftw(
        QFile::encodeName(path).constData(),
        [](const char *name, const struct stat *, int, FTW *) {
            std::remove(name);
            return 0; // on with the rest
        },
        16,
        FTW_DEPTH | FTW_PHYS);
}
