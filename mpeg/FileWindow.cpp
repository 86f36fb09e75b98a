// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/FileWindow.h"
#include "base/FileRead.h"

#include <unistd.h>

#include <cerrno>

namespace {

// How far before a missed position the window starts.
constexpr qint64 kBackOff = 16 * 1024;

} // namespace

FileWindow::FileWindow(int fd, qint64 size)
    : m_fd(fd), m_size(size), m_buffer(static_cast<size_t>(qBound<qint64>(0, size, kReadChunk)))
{
}

const uchar *FileWindow::refill(qint64 pos, qint64 n)
{
    // Only a step back (the search for junk returning to an earlier place)
    // keeps some bytes before pos; a forward refill starts at pos.
    m_start = pos < m_start ? pos - qMin(pos, qMin(kBackOff, kReadChunk - n)) : pos;
    m_fill = 0;
    const qint64 want = qMin(kReadChunk, m_size - m_start);
    m_fill = qMax<qint64>(0, readUpTo(m_fd, m_start, m_buffer.data(), want));
    return pos + n <= m_start + m_fill ? m_buffer.data() + (pos - m_start) : nullptr;
}

qint64 FileWindow::nextData(qint64 pos) const
{
    const off_t data = ::lseek(m_fd, off_t(pos), SEEK_DATA);
    if (data >= 0)
        return qMax(pos, qint64(data));
    return errno == ENXIO ? m_size : pos;
}
