// SPDX-License-Identifier: GPL-3.0-or-later
#include "piece/SourceFrames.h"
#include "base/FileRead.h"

#include "base/Text.h"

#include <cerrno>

#include <unistd.h>

// Looks up the source's frames by number and turns positions of the decoder's stream into
// stretches of the file. A frame's place comes from the scan and its bytes through one shared
// window, refilled from the position asked for when a request falls outside it. A pointer into the
// window therefore holds only until the next request. A failed read leaves its cause in errno for
// unreadableText, where 0 means the data ended early.
const uchar *SourceBytes::at(qint64 pos, qint64 n)
{
    if (pos < 0 || n > 64)
        return nullptr;
    if (pos >= m_start && pos + n <= m_start + m_fill)
        return m_buffer.data() + (pos - m_start);
    m_start = pos;
    m_fill = 0;
    const qint64 got = readUpTo(m_fd, pos, m_buffer.data(), kWindow);
    if (got < 0)
        return nullptr;
    m_fill = got;
    if (n > m_fill) {
        errno = 0;
        return nullptr;
    }
    return m_buffer.data();
}

std::optional<SourceFrame> SourceFrames::at(qint64 j)
{
    if (j < 0 || j >= count()) {
        errno = 0;
        return std::nullopt;
    }
    SourceFrame f;
    f.offset = offset(j);
    const uchar *p = m_in.at(f.offset, 4);
    const std::optional<MpegHeader> header = p ? parseMpegHeader(p) : std::nullopt;
    if (!header)
        return std::nullopt;
    f.header = *header;
    // The longer request may refill the window and overwrite what p points to, so p is not used
    // after the header is parsed.
    if (header->layer == 3) {
        // A frame the file cuts short before its side information ends
        // borrows nothing that could be kept.
        if (const uchar *q = m_in.at(f.offset, 4 + (header->hasCrc ? 2 : 0) + header->sideInfoSize()))
            f.mainDataBegin = mainDataBegin(*header, q);
    }
    return f;
}

QString unreadableText(int error)
{
    return error ? systemErrorText(error) : QStringLiteral("the file has become shorter");
}

std::vector<ByteRange> fileRanges(const MpegScan &scan, qint64 from, qint64 to, qint64 fileSize)
{
    std::vector<ByteRange> ranges;
    qint64 shift = 0; // skipped bytes before the position
    size_t next = 0;  // the first skipped stretch not yet passed
    for (qint64 at = from; at < to;) {
        // With 50 bytes skipped at 100, positions 80 to 120 give {80, 20} and then, as the stretch
        // starting right at 100 is passed here, {150, 20}. This needs the skipped stretches in
        // order of their starts.
        while (next < scan.skipped.size() && scan.skipped[next].start <= at + shift)
            shift += scan.skipped[next++].length;
        const qint64 limit = next < scan.skipped.size() ? scan.skipped[next].start - shift : to;
        const qint64 end = qMin(to, limit);
        const qint64 start = at + shift;
        const qint64 length = qMin(end - at, fileSize - start);
        if (length <= 0)
            break;
        ranges.push_back({start, length});
        at = end;
    }
    return ranges;
}
