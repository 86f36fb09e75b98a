// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/InfoTagLookup.h"

#include "mpeg/FileWindow.h"

// Recognises an Info/Xing frame, either at a given position or by searching backwards from the
// first audio frame. Both lookups read four header bytes first, then fetch the whole frame through
// the window and leave the verdict to parseInfoTag. The backward search tries the size a header
// states before it tries a free-format one, and sets start only when a tag is found.
std::optional<InfoTag> infoTagAt(FileWindow &window, qint64 pos, qint64 end)
{
    const uchar *bytes = window.at(pos, 4);
    const std::optional<MpegHeader> header = bytes ? parseMpegHeader(bytes) : std::nullopt;
    if (!header || pos + header->size > end)
        return std::nullopt;
    const uchar *frame = window.at(pos, header->size);
    return frame ? parseInfoTag(*header, frame, header->size) : std::nullopt;
}

std::optional<InfoTag> infoTagBefore(FileWindow &window, qint64 firstAudio, qint64 &start)
{
    // No layer III frame is larger than this.
    constexpr qint64 kLargestFrame = 2881;
    // Goes down a byte at a time, so the nearest match wins: with firstAudio at 5000, pos runs
    // from 4976 to 2119.
    for (qint64 pos = firstAudio - 24; pos >= qMax<qint64>(0, firstAudio - kLargestFrame); --pos) {
        const uchar *bytes = window.at(pos, 4);
        const std::optional<MpegHeader> header = bytes ? parseMpegHeader(bytes) : std::nullopt;
        if (header && pos + header->size == firstAudio) {
            if (std::optional<InfoTag> tag = infoTagAt(window, pos, firstAudio)) {
                start = pos;
                return tag;
            }
        }
        // A free-format frame is as long as the distance to the next.
        const std::optional<MpegHeader> free = bytes ? parseFreeFormatHeader(bytes, firstAudio - pos) : std::nullopt;
        const uchar *frame = free ? window.at(pos, free->size) : nullptr;
        if (frame) {
            if (std::optional<InfoTag> tag = parseInfoTag(*free, frame, free->size)) {
                start = pos;
                return tag;
            }
        }
    }
    return std::nullopt;
}
