// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <vector>

// The size of the reads of a source that is gone through from its start to
// its end: the scan's window and the decoder's buffered reader read this
// much at a time, instead of a few bytes of each frame.
inline constexpr qint64 kReadChunk = 1 << 20;

// A stretch of a file: its first byte and how many bytes it holds.
struct ByteRange
{
    qint64 start = 0;
    qint64 length = 0;
    bool operator==(const ByteRange &other) const = default;
};

// The file as the decoder reads it: the file less the skipped stretches,
// one after the other. Reads by position, so it keeps no state between
// reads; the descriptor stays its owner's.
class MpegStream
{
public:
    MpegStream(int fd, qint64 fileSize, const std::vector<ByteRange> &skipped);

    // The stream's size, for a file of the size given.
    qint64 size() const { return m_size; }
    // Up to n bytes from position pos of the stream; fewer only at the end
    // of the file, -1 when a read fails (errno says why).
    qint64 read(qint64 pos, void *dst, qint64 n) const;
    // The file offset of a position in the stream. A position where a
    // skipped stretch begins lies past that stretch.
    qint64 fileOffset(qint64 streamPosition) const;
    // Where a reader of the stream at position current goes when the decoder
    // asks to seek (offset and whence as lseek takes them): -1 for a place
    // before the start or a whence it does not know.
    qint64 seekTarget(qint64 current, qint64 offset, int whence) const;

private:
    // A kept stretch: where it starts in the stream and in the file. The last
    // one runs on to the end of the file.
    struct Piece
    {
        qint64 streamStart;
        qint64 fileStart;
    };
    // The first piece that starts after the position.
    std::vector<Piece>::const_iterator pieceAfter(qint64 streamPosition) const;

    int m_fd;
    qint64 m_size;
    std::vector<Piece> m_pieces;
};
