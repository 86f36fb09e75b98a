// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Text.h"

#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Owns one open POSIX file descriptor and closes it on every path out of
// the code that opened it.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~FileDescriptor() { reset(-1); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    FileDescriptor(FileDescriptor &&other) noexcept
        : m_fd(other.release())
    {
    }
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    // Opens a file for reading only; check isOpen() (errno tells why not).
    // The name reaches the system as nameBytes gives it.
    static int openForReading(const QString &path)
    {
        return ::open(nameBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    }

    // Opens a source for reading: the one way every source is opened. A
    // name that is a FIFO does not wait for a writer (the caller refuses
    // what is not a regular file once it sees it); reads then wait as
    // usual. Check isOpen() (errno tells why not).
    static FileDescriptor openSource(const QString &path)
    {
        FileDescriptor fd(::open(nameBytes(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (fd.isOpen()) {
            const int flags = ::fcntl(fd.get(), F_GETFL);
            if (flags >= 0)
                ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
        }
        return fd;
    }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

    // Closes the descriptor held so far and takes fd in its place.
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

    // Hands the descriptor over to a new owner.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

    // Closes now and tells whether the system reported an error: on some file
    // systems a full disk only shows up here. Returns 0 or the errno value.
    int closeChecked()
    {
        const int fd = release();
        if (fd >= 0 && ::close(fd) != 0)
            return errno;
        return 0;
    }

private:
    int m_fd;
};
