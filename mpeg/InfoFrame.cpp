// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/InfoFrame.h"

#include <QtEndian>

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Eight tables, so that the music CRC of a long piece takes eight bytes a
// step: T[0] is the usual byte table, T[k] the CRC of a byte followed by k
// zero bytes.
struct CrcTables
{
    std::array<std::array<quint16, 256>, 8> t{};

    CrcTables()
    {
        for (int i = 0; i < 256; ++i) {
            quint16 crc = quint16(i);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? quint16((crc >> 1) ^ 0xa001) : quint16(crc >> 1);
            t[0][size_t(i)] = crc;
        }
        for (size_t k = 1; k < 8; ++k) {
            for (size_t i = 0; i < 256; ++i)
                t[k][i] = quint16((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xff]);
        }
    }
};

const CrcTables &crcTables()
{
    static const CrcTables tables;
    return tables;
}

void putBigEndian32(QByteArray &bytes, qint64 at, quint32 value)
{
    bytes[at] = char(value >> 24);
    bytes[at + 1] = char(value >> 16);
    bytes[at + 2] = char(value >> 8);
    bytes[at + 3] = char(value);
}

void putBigEndian16(QByteArray &bytes, qint64 at, quint16 value)
{
    bytes[at] = char(value >> 8);
    bytes[at + 1] = char(value);
}

// The header of a frame made here: the audio frame's bits with another
// bitrate, no CRC, no padding, the private bit and the mode extension clear.
quint32 madeHeader(const MpegHeader &audio, int bitrateIndex)
{
    quint32 bits = audio.bits;
    bits |= 1u << 16;                                   // no CRC
    bits = (bits & ~(0xfu << 12)) | (quint32(bitrateIndex) << 12);
    bits &= ~(1u << 9);                                 // no padding
    bits &= ~(1u << 8);                                 // private bit
    bits &= ~(3u << 4);                                 // mode extension
    return bits;
}

// Where the LAME tag starts in a frame made here: behind the Xing fields.
qint64 lameTagOffset(const MpegHeader &audio)
{
    return infoTagOffset(audio) + kXingFieldsSize;
}


// Eight bytes a step through the tables.
quint16 crcByTables(const uchar *data, qint64 size, quint16 crc)
{
    const auto &t = crcTables().t;
    qint64 i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 x = 0;
        std::memcpy(&x, data + i, 8);
        x = qFromLittleEndian(x) ^ crc;
        crc = t[7][x & 0xff] ^ t[6][(x >> 8) & 0xff] ^ t[5][(x >> 16) & 0xff] ^ t[4][(x >> 24) & 0xff]
            ^ t[3][(x >> 32) & 0xff] ^ t[2][(x >> 40) & 0xff] ^ t[1][(x >> 48) & 0xff] ^ t[0][x >> 56];
    }
    for (; i < size; ++i)
        crc = quint16((crc >> 8) ^ t[0][(crc ^ data[i]) & 0xff]);
    return crc;
}

#if defined(__x86_64__)
// The music CRC of a long piece takes longer by tables than copying it: with
// carry-less multiplication it is folded 64 bytes a step instead.
//
// The CRC starts at 0 and adds nothing at the end, so it is linear: the CRC
// of A followed by B is that of A followed by as many zeros as B has bytes,
// added to that of B. So sixteen bytes V may be replaced by any sixteen whose
// polynomial is V times x^128 modulo the CRC's polynomial P, and added to
// the sixteen that follow them ("folding"). Bytes loaded as a 128-bit number
// hold the polynomial's coefficients reversed (the CRC takes the low bit of
// each byte first), and a carry-less product of reversed numbers is the
// reversed product times x; so the constants are the reversed x^(n-1) mod P.

// x^n mod P, P = x^16 + x^15 + x^2 + 1, not reversed.
quint32 xPowerModP(unsigned n)
{
    quint32 r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r & 0x10000)
            r ^= 0x18005;
    }
    return r;
}

quint64 reversed64(quint64 v)
{
    quint64 r = 0;
    for (int i = 0; i < 64; ++i) {
        if ((v >> i) & 1)
            r |= quint64(1) << (63 - i);
    }
    return r;
}

// Moving sixteen bytes on by `bytes`: the constants for the low and the high
// half.
__attribute__((target("pclmul,sse4.1"))) __m128i foldConstants(unsigned bytes)
{
    const unsigned bits = 8 * bytes;
    return _mm_set_epi64x(qint64(reversed64(xPowerModP(bits - 1))), qint64(reversed64(xPowerModP(bits + 63))));
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i v, __m128i constants)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(v, constants, 0x00), _mm_clmulepi64_si128(v, constants, 0x11));
}

__attribute__((target("pclmul,sse4.1"))) quint16 crcByFolding(const uchar *data, qint64 size, quint16 crc)
{
    static const __m128i bySixteen = foldConstants(16);
    static const __m128i bySixtyFour = foldConstants(64);
    const auto load = [data](qint64 at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at)); };
    // Four lanes of sixteen bytes each move on 64 bytes a step; the CRC so
    // far goes into the first two bytes.
    __m128i lanes[4] = {_mm_xor_si128(load(0), _mm_cvtsi32_si128(crc)), load(16), load(32), load(48)};
    qint64 i = 64;
    for (; i + 64 <= size; i += 64) {
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] = _mm_xor_si128(fold(lanes[lane], bySixtyFour), load(i + 16 * lane));
    }
    __m128i v = lanes[0];
    for (int lane = 1; lane < 4; ++lane)
        v = _mm_xor_si128(fold(v, bySixteen), lanes[lane]);
    for (; i + 16 <= size; i += 16)
        v = _mm_xor_si128(fold(v, bySixteen), load(i));
    uchar rest[16];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(rest), v);
    return crcByTables(data + i, size - i, crcByTables(rest, 16, 0));
}
#endif

} // namespace

quint16 lameCrc16(const uchar *data, qint64 size, quint16 crc)
{
#if defined(__x86_64__)
    static const bool canFold = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    if (canFold && size >= 128)
        return crcByFolding(data, size, crc);
#endif
    return crcByTables(data, size, crc);
}

QByteArray makeInfoFrame(const InfoFrameFields &f)
{
    const MpegHeader &audio = f.audio;
    const qint64 needed = lameTagOffset(audio) + kLameTagSize;
    // The bitrate of the first audio frame, when that frame is large enough
    // for the tag (so a steady bitrate keeps it, as encoders do); otherwise
    // the smallest that is. The size is known before the rest of the piece.
    const int audioIndex = int((audio.bits >> 12) & 15);
    std::optional<int> index;
    if (frameSizeAt(audio, audioIndex) >= needed)
        index = audioIndex;
    else
        index = smallestBitrateIndexFor(audio, needed);
    if (!index)
        return QByteArray();
    const qint64 size = frameSizeAt(audio, *index);
    const qint64 total = size + f.audioBytes;
    if (total > 0xffffffffLL || f.delay < 0 || f.delay > 4095 || f.padding < 0 || f.padding > 4095)
        return QByteArray();

    QByteArray frame(size, '\0');
    putBigEndian32(frame, 0, madeHeader(audio, *index));
    qint64 at = infoTagOffset(audio);
    std::memcpy(frame.data() + at, f.vbr ? "Xing" : "Info", 4);
    putBigEndian32(frame, at + 4, 0x0f); // frames, bytes, seek table, quality
    putBigEndian32(frame, at + 8, f.frames);
    putBigEndian32(frame, at + 12, quint32(total));
    // The seek table: at each whole percent of the frames, where that frame
    // starts, in 256ths of the bytes from the Info frame on.
    for (int i = 0; i < 100; ++i) {
        const quint32 frameAt = quint32(qint64(i) * f.frames / 100);
        const qint64 start = size + (f.frames > 0 && f.frameStart ? f.frameStart(frameAt) : 0);
        frame[at + 16 + i] = char(qMin<qint64>(255, start * 256 / total));
    }
    putBigEndian32(frame, at + 116, f.quality);

    at = lameTagOffset(audio);
    if (f.sourceLameTag.size() == kLameTagSize) {
        std::memcpy(frame.data() + at, f.sourceLameTag.constData(), kLameTagSize);
        // The whole source's peak and ReplayGain (track and album) say
        // nothing true of a piece: "not set".
        std::memset(frame.data() + at + 11, 0, 8);
        // The bitrate method as the tag's name says it: a piece that takes
        // frames of more than one bitrate is no longer constant ("Xing"),
        // and one of a single bitrate is ("Info"), whatever the source was.
        // Readers that trust the method over the name (MediaInfo) would
        // otherwise give no length or bitrate.
        const int method = frame[at + 9] & 0x0f;
        const bool constant = method == 1 || method == 8;
        if (f.vbr && constant) {
            frame[at + 9] = char((frame[at + 9] & 0xf0) | 4);
        } else if (!f.vbr && !constant) {
            frame[at + 9] = char((frame[at + 9] & 0xf0) | 1);
            frame[at + 20] = char(qMin(255, audio.bitrate));
        }
    } else {
        // Readers take delay and padding only from a tag whose encoder name
        // starts with "LAME", and some read the version behind it to know
        // the layout of the fields; ours is that of LAME 3.100.
        std::memcpy(frame.data() + at, "LAME3.100", 9);
        frame[at + 9] = char(f.vbr ? 0 : 1); // tag revision 0; method: unknown, or constant bitrate
        frame[at + 20] = char(f.vbr ? 0 : qMin(255, audio.bitrate));
        std::memset(frame.data() + at + 10, 0, 10); // lowpass, replay gain, flags
        std::memset(frame.data() + at + 24, 0, 4);  // misc, gain, preset
    }
    frame[at + 21] = char(f.delay >> 4);
    frame[at + 22] = char(((f.delay & 0x0f) << 4) | (f.padding >> 8));
    frame[at + 23] = char(f.padding & 0xff);
    putBigEndian32(frame, at + 28, quint32(total));
    setMusicCrc(frame, 0);
    return frame;
}

void setMusicCrc(QByteArray &frame, quint16 musicCrc)
{
    const MpegHeader audio = *parseMpegHeader(reinterpret_cast<const uchar *>(frame.constData()));
    const qint64 at = lameTagOffset(audio);
    putBigEndian16(frame, at + 32, musicCrc);
    // The tag's CRC covers the frame from its header up to this CRC.
    putBigEndian16(frame, at + 34, lameCrc16(reinterpret_cast<const uchar *>(frame.constData()), at + 34));
}

qint64 carrierArea(const MpegHeader &audio, int bitrateIndex)
{
    return frameSizeAt(audio, bitrateIndex) - 4 - audio.sideInfoSize();
}

QByteArray makeCarrierFrame(const MpegHeader &audio, int bitrateIndex, int mainDataBegin, const QByteArray &carried)
{
    const qint64 area = carrierArea(audio, bitrateIndex);
    if (carried.size() > area || mainDataBegin < 0 || mainDataBegin > audio.maxMainDataBegin())
        return QByteArray();
    QByteArray frame(frameSizeAt(audio, bitrateIndex), '\0');
    putBigEndian32(frame, 0, madeHeader(audio, bitrateIndex));
    if (audio.version == 1) {
        frame[4] = char(mainDataBegin >> 1);
        frame[5] = char((mainDataBegin & 1) << 7);
    } else {
        frame[4] = char(mainDataBegin);
    }
    std::memcpy(frame.data() + frame.size() - carried.size(), carried.constData(), size_t(carried.size()));
    return frame;
}
