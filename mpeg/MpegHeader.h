// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>

#include <array>
#include <optional>

// One MPEG audio frame as its first bytes describe it: the four bytes of the
// header, and for layer III the side information behind them (where the
// frame's main data begins) and the Info/Xing frame with its LAME tag that
// an encoder puts first. No file access: callers hand in the bytes.

// The frame tables of the MPEG audio header: kbit/s by [MPEG 2/2.5][layer -
// 1][bitrate index], and samples a second by [MPEG 1, 2, 2.5][rate index].
inline constexpr int kBitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};
inline constexpr int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

struct MpegHeader
{
    quint32 bits = 0;
    int version = 0;     // 1 = MPEG 1, 2 = MPEG 2, 25 = MPEG 2.5
    int layer = 0;
    int rate = 0;        // samples a second
    int bitrate = 0;     // kbit/s
    int channelMode = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    bool padded = false;
    bool hasCrc = false; // two bytes of CRC follow the header
    qint64 size = 0;     // the whole frame, header included
    int samples = 0;     // per channel

    bool mono() const { return channelMode == 3; }
    // Layer III: the side information's size, which follows the header (and
    // its CRC), and how far back the main data may begin (9 bits in MPEG 1,
    // 8 in MPEG 2 and 2.5).
    int sideInfoSize() const;
    int maxMainDataBegin() const { return version == 1 ? 511 : 255; }
    // Layer III: the bytes of the frame that carry main data (its own or a
    // later frame's): all but the header, its CRC and the side information.
    qint64 mainDataSize() const;
    // Same stream: version, layer, sample rate and mono or not, which is what
    // libmpg123 holds a stream to. Inline, as the scan asks it of every frame.
    bool sameFormat(const MpegHeader &other) const
    {
        return version == other.version && layer == other.layer && rate == other.rate && mono() == other.mono();
    }
};

// The size of a frame, header included, as libmpg123 reckons it.
constexpr qint64 mpegFrameSize(int version, int layer, int rate, qint64 bitrate, bool padded)
{
    const int padding = padded ? 1 : 0;
    switch (layer) {
    case 1:
        return (bitrate * 12000 / rate + padding) * 4;
    case 2:
        return bitrate * 144000 / rate + padding;
    default:
        return bitrate * 144000 / (qint64(rate) << (version == 1 ? 0 : 1)) + padding;
    }
}

// Decodes a frame header as libmpg123 sizes it. Free-format frames (bitrate
// index 0), the reserved version, layer and sample rate give nothing. Inline:
// the scan decodes the header of every frame of a file.
inline std::optional<MpegHeader> parseMpegHeader(quint32 bits)
{
    if ((bits & 0xffe00000u) != 0xffe00000u)
        return std::nullopt;
    const int versionBits = (bits >> 19) & 3;
    const int layerBits = (bits >> 17) & 3;
    const int bitrateIndex = (bits >> 12) & 15;
    const int rateIndex = (bits >> 10) & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    MpegHeader header;
    header.bits = bits;
    header.version = versionBits == 3 ? 1 : (versionBits == 2 ? 2 : 25);
    header.layer = 4 - layerBits;
    const bool lowSampling = header.version != 1; // MPEG 2 and 2.5
    header.rate = kRates[header.version == 1 ? 0 : (header.version == 2 ? 1 : 2)][rateIndex];
    header.bitrate = kBitrates[lowSampling ? 1 : 0][header.layer - 1][bitrateIndex];
    header.channelMode = (bits >> 6) & 3;
    header.padded = (bits >> 9) & 1;
    header.hasCrc = ((bits >> 16) & 1) == 0;
    header.size = mpegFrameSize(header.version, header.layer, header.rate, header.bitrate, header.padded);
    header.samples = header.layer == 1 ? 384 : (header.layer == 3 && lowSampling ? 576 : 1152);
    if (header.size <= 4)
        return std::nullopt;
    return header;
}
// Whether the bits are the header of a free-format frame: a valid header
// but for its bit rate, which the stream keeps to itself (bitrate index 0).
inline bool isFreeFormatHeader(quint32 bits)
{
    return (bits & 0xffe00000u) == 0xffe00000u && ((bits >> 19) & 3) != 1 && ((bits >> 17) & 3) != 0
           && ((bits >> 12) & 15) == 0 && ((bits >> 10) & 3) != 3;
}
inline std::optional<MpegHeader> parseMpegHeader(const uchar *fourBytes)
{
    return parseMpegHeader(qFromBigEndian<quint32>(fourBytes));
}
// The header of a free-format frame whose next frame starts `size` bytes
// on: its bit rate is 0, its size that distance.
inline std::optional<MpegHeader> parseFreeFormatHeader(const uchar *fourBytes, qint64 size)
{
    const quint32 bits = qFromBigEndian<quint32>(fourBytes);
    if (!isFreeFormatHeader(bits) || size <= 4)
        return std::nullopt;
    // Read as if it stated the lowest bit rate, then given its own.
    std::optional<MpegHeader> header = parseMpegHeader(bits | 0x1000u);
    if (header) {
        header->bits = bits;
        header->bitrate = 0;
        header->size = size;
    }
    return header;
}

// Whether the four bytes at p may start a frame header: the quick test
// before parseMpegHeader (the sync bits, and a bitrate and a sample rate
// that exist), for a search through many bytes.
inline bool mayStartMpegHeader(const uchar *p)
{
    return p[0] == 0xff && (p[1] & 0xe0) == 0xe0 && (p[2] & 0xf0) != 0xf0 && (p[2] & 0x0c) != 0x0c;
}

// The bitrate index (1 to 14) whose frames at this header's version, layer
// and rate hold at least `bytes` bytes without padding; nothing when none is
// that large.
std::optional<int> smallestBitrateIndexFor(const MpegHeader &header, qint64 bytes);
// The frame size at a bitrate index, without padding.
qint64 frameSizeAt(const MpegHeader &header, int bitrateIndex);

// Layer III: main_data_begin, the number of bytes of main data that this
// frame takes from the frames before it (the bit reservoir). `frame` points
// at the header and holds at least 4 + 2 + sideInfoSize() bytes.
int mainDataBegin(const MpegHeader &header, const uchar *frame);

// What an Info or Xing frame says about the stream behind it: written by the
// encoder as the first frame, which a decoder reads and does not play.
struct InfoTag
{
    bool vbr = false; // "Xing"; "Info" is written for constant bitrate
    int samplesPerFrame = 0; // of the Info frame, and so of the stream behind it
    std::optional<quint32> frames; // audio frames behind the Info frame
    std::optional<quint32> bytes;  // the Info frame and those frames
    std::optional<std::array<uchar, 100>> toc;
    std::optional<quint32> quality;
    // The LAME tag behind the Xing fields (there when its encoder name is
    // not empty): the 36 bytes as they stand, and the samples the encoder
    // put before the audio (delay) and after it (padding), which a gapless
    // decoder drops.
    bool hasLameTag = false;
    QByteArray lameTag;
    int delay = 0;
    int padding = 0;
};

// Layer III: the Info/Xing frame at `frame` (of `size` bytes, the header's
// frame size or less), by the test libmpg123 uses: zeros in the side
// information, then "Xing" or "Info". Nothing when it is an audio frame.
std::optional<InfoTag> parseInfoTag(const MpegHeader &header, const uchar *frame, qint64 size);
// Where "Xing"/"Info" stands in a layer III frame: behind the header and the
// side information (an Info frame has no CRC).
int infoTagOffset(const MpegHeader &header);
// Layer III: whether `frame` (of `size` bytes) is a VBRI frame, the header
// frame older Fraunhofer encoders put in front of the audio: "VBRI" 32
// bytes behind the header whatever the mode, then its version, 1. Its
// silence is not part of the audio (ffmpeg does not play it), but libmpg123
// does not know it and would.
bool isVbriFrame(const MpegHeader &header, const uchar *frame, qint64 size);
constexpr int kVbriTagOffset = 4 + 32;
// The LAME tag's size: 9 bytes of encoder name, then its fields up to two
// CRCs.
constexpr int kLameTagSize = 36;
// The Xing fields before it: "Xing", flags, frames, bytes, TOC, quality.
constexpr int kXingFieldsSize = 4 + 4 + 4 + 4 + 100 + 4;

// libmpg123's decoder delay: a gapless decoder drops the encoder delay plus
// these samples at the start, and plays as many more at the end.
constexpr int kDecoderDelay = 529;

// What a gapless decoder (libmpg123 with MPG123_GAPLESS, ffmpeg) plays of a
// layer III stream of `frames` frames of `samplesPerFrame` samples: the
// samples [begin, end) of what the frames decode to: all of them when no
// Info frame counts the frames, else less the decoder's delay and the LAME
// tag's delay at the start and its padding at the end.
struct GaplessRange
{
    qint64 begin = 0;
    qint64 end = 0;
    qint64 length() const { return end - begin; }
};
GaplessRange gaplessRange(const std::optional<InfoTag> &info, qint64 frames, int samplesPerFrame);
