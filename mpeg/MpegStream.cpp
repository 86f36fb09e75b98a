// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/MpegStream.h"
#include "base/FileRead.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

MpegStream::MpegStream(int fd, qint64 fileSize, const std::vector<ByteRange> &skipped)
    : m_fd(fd), m_size(fileSize)
{
    qint64 kept = 0;     // stream bytes before the current piece
    qint64 fileAt = 0;   // where the current piece starts in the file
    for (const ByteRange &range : skipped) {
        if (range.start < fileAt || range.length <= 0)
            continue; // out of order or empty: ignored
        if (range.start > fileAt)
            m_pieces.push_back({kept, fileAt});
        kept += range.start - fileAt;
        fileAt = range.start + range.length;
    }
    m_pieces.push_back({kept, fileAt});
    m_size = kept + qMax<qint64>(0, fileSize - fileAt);
}

std::vector<MpegStream::Piece>::const_iterator MpegStream::pieceAfter(qint64 streamPosition) const
{
    return std::upper_bound(m_pieces.begin(), m_pieces.end(), streamPosition,
                            [](qint64 value, const Piece &piece) { return value < piece.streamStart; });
}

qint64 MpegStream::fileOffset(qint64 streamPosition) const
{
    // The first piece starts at 0: a position before it is placed by it.
    const auto next = pieceAfter(streamPosition);
    const Piece &piece = next == m_pieces.begin() ? *next : *(next - 1);
    return piece.fileStart + (streamPosition - piece.streamStart);
}

qint64 MpegStream::seekTarget(qint64 current, qint64 offset, int whence) const
{
    qint64 target = offset;
    if (whence == SEEK_CUR)
        target += current;
    else if (whence == SEEK_END)
        target += m_size;
    else if (whence != SEEK_SET)
        return -1;
    return target < 0 ? -1 : target;
}

qint64 MpegStream::read(qint64 pos, void *dst, qint64 n) const
{
    auto *out = static_cast<char *>(dst);
    qint64 done = 0;
    while (done < n && pos + done >= 0) {
        const qint64 at = pos + done;
        // The last piece that starts at or before the position.
        const auto next = pieceAfter(at);
        const Piece &piece = *(next - 1);
        qint64 want = n - done;
        if (next != m_pieces.end())
            want = qMin(want, next->streamStart - at);
        const qint64 got = readUpTo(m_fd, piece.fileStart + (at - piece.streamStart), out + done, want);
        if (got < 0)
            return done > 0 ? done : -1;
        done += got;
        if (got < want)
            break;
    }
    return done;
}

