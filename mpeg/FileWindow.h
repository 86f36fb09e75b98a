// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mpeg/MpegStream.h"

#include <QtGlobal>

#include <vector>

// A window onto a file, refilled by 1 MiB reads: how the scan reads the
// source. Requests go forward through the file almost always, so a miss
// restarts the window a little before the requested position: the search
// for frames in junk looks a few frames ahead and then comes back to the
// next byte.
class FileWindow
{
public:
    // No read is larger than the file: a small file gets a small buffer.
    FileWindow(int fd, qint64 size);

    qint64 fileSize() const { return m_size; }

    // n bytes at pos, or nullptr when the file holds fewer (or reading
    // fails). Inline: the walk asks for the header of every frame.
    const uchar *at(qint64 pos, qint64 n)
    {
        if (pos < 0 || n < 0 || n > kReadChunk || pos > m_size - n)
            return nullptr;
        if (pos >= m_start && pos + n <= m_start + m_fill)
            return m_buffer.data() + (pos - m_start);
        return refill(pos, n);
    }

    // The first position from pos on that is not in a hole of a sparse file
    // (holes read as zeros, which hold no frame); pos when the file system
    // cannot tell, the size when only a hole follows.
    qint64 nextData(qint64 pos) const;

private:
    // Moves the window to hold the n bytes at pos; at() of them.
    const uchar *refill(qint64 pos, qint64 n);

    int m_fd;
    qint64 m_size;
    std::vector<uchar> m_buffer;
    qint64 m_start = 0;
    qint64 m_fill = 0;
};
