// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/FileRead.h"

#include <cerrno>

#include <unistd.h>

namespace {

// Reads until n bytes, the end of the file or an error (its errno value in
// `error`); the count read.
qint64 readFrom(int fd, qint64 pos, char *bytes, qint64 n, int &error)
{
    error = 0;
    qint64 done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, bytes + done, size_t(n - done), off_t(pos + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

qint64 readUpTo(int fd, qint64 pos, void *data, qint64 n)
{
    int error = 0;
    const qint64 done = readFrom(fd, pos, static_cast<char *>(data), n, error);
    if (error != 0 && done == 0) {
        errno = error;
        return -1;
    }
    return done;
}

int readAll(int fd, qint64 pos, void *data, qint64 n)
{
    int error = 0;
    const qint64 done = readFrom(fd, pos, static_cast<char *>(data), n, error);
    if (error != 0)
        return error;
    return done < n ? ReadEnded : 0;
}
