// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/MpegHeader.h"

#include <cstring>

namespace {

quint32 bigEndian32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

} // namespace

int MpegHeader::sideInfoSize() const
{
    if (version == 1)
        return mono() ? 17 : 32;
    return mono() ? 9 : 17;
}

qint64 MpegHeader::mainDataSize() const
{
    return qMax<qint64>(0, size - 4 - (hasCrc ? 2 : 0) - sideInfoSize());
}

qint64 frameSizeAt(const MpegHeader &header, int bitrateIndex)
{
    const bool lowSampling = header.version != 1;
    return mpegFrameSize(header.version, header.layer, header.rate,
                         kBitrates[lowSampling ? 1 : 0][header.layer - 1][bitrateIndex], false);
}

std::optional<int> smallestBitrateIndexFor(const MpegHeader &header, qint64 bytes)
{
    for (int index = 1; index <= 14; ++index) {
        if (frameSizeAt(header, index) >= bytes)
            return index;
    }
    return std::nullopt;
}

int mainDataBegin(const MpegHeader &header, const uchar *frame)
{
    const uchar *side = frame + 4 + (header.hasCrc ? 2 : 0);
    if (header.version == 1)
        return (side[0] << 1) | (side[1] >> 7);
    return side[0];
}

int infoTagOffset(const MpegHeader &header)
{
    return 4 + header.sideInfoSize();
}

bool isVbriFrame(const MpegHeader &header, const uchar *frame, qint64 size)
{
    return header.layer == 3 && size >= kVbriTagOffset + 6 && std::memcmp(frame + kVbriTagOffset, "VBRI", 4) == 0
        && frame[kVbriTagOffset + 4] == 0 && frame[kVbriTagOffset + 5] == 1;
}

std::optional<InfoTag> parseInfoTag(const MpegHeader &header, const uchar *frame, qint64 size)
{
    if (header.layer != 3)
        return std::nullopt;
    const qint64 offset = infoTagOffset(header);
    if (size < offset + 8)
        return std::nullopt;
    // Zeros from the third byte of the side information on, as libmpg123
    // checks before it takes the frame for an Info frame.
    for (qint64 i = 6; i < offset; ++i) {
        if (frame[i] != 0)
            return std::nullopt;
    }
    const uchar *p = frame + offset;
    InfoTag tag;
    tag.samplesPerFrame = header.samples;
    if (std::memcmp(p, "Xing", 4) == 0)
        tag.vbr = true;
    else if (std::memcmp(p, "Info", 4) != 0)
        return std::nullopt;
    const quint32 flags = bigEndian32(p + 4);
    qint64 at = offset + 8;
    if (flags & 1) {
        if (at + 4 > size)
            return tag;
        tag.frames = bigEndian32(frame + at);
        at += 4;
    }
    if (flags & 2) {
        if (at + 4 > size)
            return tag;
        tag.bytes = bigEndian32(frame + at);
        at += 4;
    }
    if (flags & 4) {
        if (at + 100 > size)
            return tag;
        std::array<uchar, 100> toc;
        std::memcpy(toc.data(), frame + at, 100);
        tag.toc = toc;
        at += 100;
    }
    if (flags & 8) {
        if (at + 4 > size)
            return tag;
        tag.quality = bigEndian32(frame + at);
        at += 4;
    }
    // The LAME tag follows the Xing fields, wherever the flags leave them;
    // its delay and padding are what gapless decoders read. libmpg123 takes
    // a tag whose encoder name is empty (a zero first byte) for none.
    if (at + kLameTagSize <= size && frame[at] != 0) {
        tag.hasLameTag = true;
        tag.lameTag = QByteArray(reinterpret_cast<const char *>(frame + at), kLameTagSize);
        const uchar *d = frame + at + 21;
        tag.delay = (d[0] << 4) | (d[1] >> 4);
        tag.padding = ((d[1] & 0x0f) << 8) | d[2];
    }
    return tag;
}

GaplessRange gaplessRange(const std::optional<InfoTag> &info, qint64 frames, int samplesPerFrame)
{
    const qint64 all = frames * samplesPerFrame;
    GaplessRange range{0, all};
    // libmpg123 trims only a stream whose Info frame counts its frames; then
    // the decoder's own delay goes at the start even when no LAME tag names
    // an encoder delay.
    if (!info || !info->frames || *info->frames == 0)
        return range;
    const int delay = info->hasLameTag ? info->delay : 0;
    const int padding = info->hasLameTag ? info->padding : 0;
    // The end is reckoned from the frames the Info frame counts, and the
    // decoder stops at the end of the frames it has. A stream that goes on
    // past the count (another joined to it) is played to its own end less
    // the padding.
    const qint64 counted = qMax<qint64>(*info->frames, frames);
    range.begin = qMin<qint64>(delay + kDecoderDelay, all);
    range.end = qBound<qint64>(range.begin, counted * samplesPerFrame - padding + kDecoderDelay, all);
    return range;
}
