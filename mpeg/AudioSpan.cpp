// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/AudioSpan.h"

#include "mpeg/FileWindow.h"
#include "mpeg/MpegHeader.h"

#include <cstring>

namespace {

quint32 littleEndian32(const uchar *p)
{
    return (quint32(p[3]) << 24) | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | quint32(p[0]);
}

// Whether bytes [from, to) hold something libmpg123 could take for a frame
// header (eleven set bits). The decoder does not know APE or Lyrics3 tags: it
// resyncs through them and plays whatever it finds there that looks like
// frames, so the walk can vouch only for tags without such bytes.
bool holdsFrameSync(FileWindow &window, qint64 from, qint64 to)
{
    for (qint64 pos = from; pos + 1 < to;) {
        const qint64 length = qMin(kReadChunk, to - pos);
        const uchar *bytes = window.at(pos, length);
        if (!bytes)
            return true; // unreadable: let the decoder decide
        for (qint64 i = 0; i + 1 < length; ++i) {
            if (bytes[i] == 0xff && (bytes[i + 1] & 0xe0) == 0xe0)
                return true;
        }
        pos += length - 1; // the last byte pairs with the first of the next read
    }
    return false;
}

// The end of the audio: the file's end less the tags that sit there (ID3v1,
// APEv2 with or without its header, Lyrics3 v2), in whatever order. -1 when
// a tag there cannot be vouched for: an APE tag whose header is missing, or
// a tag holding bytes the decoder would take for frames.
qint64 endBeforeTags(FileWindow &window, qint64 fileSize)
{
    qint64 end = fileSize;
    for (bool found = true; found;) {
        found = false;
        if (const uchar *id3v1 = window.at(end - 128, 3); id3v1 && std::memcmp(id3v1, "TAG", 3) == 0) {
            // libmpg123 skips an ID3v1 tag whole, whatever it holds.
            end -= 128;
            found = true;
        }
        const uchar *apeFooter = window.at(end - 32, 32);
        if (apeFooter && std::memcmp(apeFooter, "APETAGEX", 8) == 0) {
            const qint64 tagSize = littleEndian32(apeFooter + 12);
            const bool hasHeader = littleEndian32(apeFooter + 20) & 0x80000000u;
            const qint64 total = tagSize + (hasHeader ? 32 : 0);
            if (tagSize >= 32 && total <= end) {
                const uchar *header = hasHeader ? window.at(end - total, 8) : nullptr;
                if (hasHeader && (!header || std::memcmp(header, "APETAGEX", 8) != 0))
                    return -1;
                if (holdsFrameSync(window, end - total, end))
                    return -1;
                end -= total;
                found = true;
            }
        }
        const uchar *lyricsEnd = window.at(end - 15, 15);
        if (lyricsEnd && std::memcmp(lyricsEnd + 6, "LYRICS200", 9) == 0) {
            bool digits = true;
            qint64 lyricsSize = 0;
            for (int i = 0; i < 6; ++i) {
                digits = digits && lyricsEnd[i] >= '0' && lyricsEnd[i] <= '9';
                lyricsSize = lyricsSize * 10 + (lyricsEnd[i] - '0');
            }
            const qint64 total = lyricsSize + 15;
            const uchar *begin = digits ? window.at(end - total, 11) : nullptr;
            if (begin && std::memcmp(begin, "LYRICSBEGIN", 11) == 0) {
                if (holdsFrameSync(window, end - total, end))
                    return -1;
                end -= total;
                found = true;
            }
        }
    }
    return end;
}

} // namespace

AudioSpan findAudioSpan(FileWindow &window, qint64 fileSize)
{
    AudioSpan span;
    span.end = endBeforeTags(window, fileSize);
    if (span.end < 0) {
        span.vouched = false;
        span.end = fileSize;
    }
    qint64 pos = 0;
    // ID3v2 tags: the size is syncsafe (7 bits a byte); a footer adds 10.
    while (const uchar *tag = window.at(pos, 10)) {
        if (std::memcmp(tag, "ID3", 3) != 0)
            break;
        if (tag[3] == 0xff || tag[4] == 0xff || ((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80)) {
            span.vouched = false;
            break;
        }
        const qint64 tagSize = (qint64(tag[6]) << 21) | (qint64(tag[7]) << 14) | (qint64(tag[8]) << 7) | tag[9];
        const qint64 tagEnd = pos + 10 + tagSize + ((tag[5] & 0x10) ? 10 : 0);
        if (tagEnd > fileSize) {
            // A size that cannot be right (a damaged header, or a file cut
            // short): what follows the header is more likely audio than tag.
            span.hiddenInFront.push_back({pos, 10});
            pos += 10;
            continue;
        }
        if (tagEnd > span.end) {
            // Overlaps the tags at the end: leave it to the decoder, which
            // skips what the tag claims.
            span.vouched = false;
            span.end = fileSize;
        }
        pos = tagEnd;
    }
    span.start = qMin(pos, span.end);
    // A VBRI frame is a header, as an Info frame is; but libmpg123 would
    // play it, so the decoder does not see it.
    if (const uchar *bytes = window.at(span.start, 4)) {
        const std::optional<MpegHeader> header = parseMpegHeader(bytes);
        const uchar *frame = header && span.start + header->size <= span.end ? window.at(span.start, header->size)
                                                                             : nullptr;
        if (frame && isVbriFrame(*header, frame, header->size)) {
            span.hiddenInFront.push_back({span.start, header->size});
            span.start += header->size;
        }
    }
    return span;
}
