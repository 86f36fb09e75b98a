// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

// A source whose reads fail part-way through, the way a failing disk does:
// this process's own memory read through /proc/self/mem. A few pages are
// mapped at a low address (a byte offset that fits 32 bits) and filled with
// a pattern; the page after them is left unmapped, so reading there fails
// with the system's input/output error. The first read of 8192 bytes
// succeeds, the next returns the last readable page, the one after fails.
class FailingSource
{
public:
    static constexpr qint64 kReadable = 8192 + 4096;

    FailingSource()
    {
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        for (quintptr base = 0x10000000; base < 0x70000000 && !m_base; base += 0x01000000) {
            void *wanted = reinterpret_cast<void *>(base);
            void *got = ::mmap(wanted, size_t(kReadable) + page, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
            if (got == MAP_FAILED)
                continue;
            if (got != wanted) { // a kernel that takes the address as a hint only
                ::munmap(got, size_t(kReadable) + page);
                continue;
            }
            ::munmap(static_cast<char *>(got) + kReadable, page); // the hole
            m_base = base;
        }
        if (!m_base)
            qFatal("no low address free for the failing source");
        for (qint64 i = 0; i < kReadable; ++i)
            reinterpret_cast<char *>(m_base)[i] = char((i * 7 + 3) & 0xff);
    }
    ~FailingSource() { ::munmap(reinterpret_cast<void *>(m_base), size_t(kReadable)); }

    FailingSource(const FailingSource &) = delete;
    FailingSource &operator=(const FailingSource &) = delete;

    QString path() const { return QStringLiteral("/proc/self/mem"); }
    // The offset of the first readable byte in path().
    qint64 start() const { return qint64(m_base); }
    QByteArray readableBytes() const { return QByteArray(reinterpret_cast<const char *>(m_base), kReadable); }

private:
    quintptr m_base = 0;
};
