// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <mpg123.h>

#include <vector>

// The frames of a file as libmpg123 finds them on its own: the reference
// that cuts at frames are held to; the code under test is never asked.

// The audio frames of a file as libmpg123 reads them, with the player's
// settings (no gapless trimming, unlimited resync): where each starts and
// how many samples it plays.
struct ReferenceFrames
{
    long rate = 0;
    bool oneRate = true;
    std::vector<qint64> offsets;
    std::vector<qint64> samples;
    qint64 audioEnd = 0;

    qint64 lengthMs() const
    {
        qint64 total = 0;
        for (qint64 s : samples)
            total += s;
        return total * 1000 / rate;
    }

    // The frame that plays at ms: the one whose span of samples holds the
    // instant ms / 1000 s.
    qint64 frameAt(qint64 ms) const
    {
        qint64 before = 0;
        for (size_t k = 0; k < samples.size(); ++k) {
            if (ms * rate < (before + samples[k]) * 1000)
                return qint64(k);
            before += samples[k];
        }
        return qint64(samples.size());
    }
};

// A lone frame libmpg123 reads only when told not to confirm it by the
// header after it, as the player tells it.
inline ReferenceFrames referenceFrames(const QString &path, bool loneFrame = false)
{
    ReferenceFrames frames;
    mpg123_handle *handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_FLAGS, MPG123_QUIET | (loneFrame ? MPG123_NO_READAHEAD : 0), 0);
    mpg123_param(handle, MPG123_RESYNC_LIMIT, -1, 0);
    if (mpg123_open(handle, QFile::encodeName(path).constData()) == MPG123_OK) {
        for (int ret = mpg123_framebyframe_next(handle); ret == MPG123_OK || ret == MPG123_NEW_FORMAT;
             ret = mpg123_framebyframe_next(handle)) {
            mpg123_frameinfo info;
            mpg123_info(handle, &info);
            if (frames.rate != 0 && info.rate != frames.rate)
                frames.oneRate = false;
            frames.rate = info.rate;
            frames.offsets.push_back(mpg123_framepos(handle));
            frames.samples.push_back(mpg123_spf(handle));
            frames.audioEnd = mpg123_framepos(handle) + info.framesize;
        }
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return frames;
}

// Where the first Info/Xing frame of a file's bytes stands and how large it
// is, read from the bytes alone: a layer III header, side information of
// zeros, then "Info" or "Xing", and the count of frames behind it that it
// gives (-1 when it gives none), and the delay and padding of its LAME tag
// (-1 without one). at is -1 when there is none.
struct InfoFrameBytes
{
    qint64 at = -1;
    qint64 size = 0;
    qint64 frames = -1;
    int delay = -1;
    int padding = -1;
    QByteArray name;  // "Info" (frames of one bitrate) or "Xing"
    int method = -1;  // the LAME tag's bitrate method: 1 or 8 constant; -1 without the tag
};

inline InfoFrameBytes findInfoFrame(const QByteArray &bytes)
{
    static constexpr int kMpeg1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static constexpr int kMpeg2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static constexpr int kRates[4] = {44100, 48000, 32000, 0};
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    for (qint64 p = 0; p + 40 <= bytes.size(); ++p) {
        if (b[p] != 0xff || (b[p + 1] & 0xe6) != 0xe2) // sync, layer III
            continue;
        const int version = (b[p + 1] >> 3) & 3; // 3 MPEG 1, 2 MPEG 2, 0 MPEG 2.5
        const int bitrateIndex = b[p + 2] >> 4;
        const int rateIndex = (b[p + 2] >> 2) & 3;
        if (version == 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
            continue;
        const bool mono = (b[p + 3] >> 6) == 3;
        const int side = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
        const qint64 tag = p + 4 + side;
        if (tag + 4 > bytes.size() || (bytes.mid(tag, 4) != "Info" && bytes.mid(tag, 4) != "Xing"))
            continue;
        if (bytes.mid(p + 4, side).count('\0') != side)
            continue;
        const int rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
        const int kbits = (version == 3 ? kMpeg1 : kMpeg2)[bitrateIndex];
        const qint64 size = qint64(version == 3 ? 144000 : 72000) * kbits / rate + ((b[p + 2] >> 1) & 1);
        const auto word = [&](qint64 at) {
            return at + 4 <= bytes.size() ? qint64(quint32(b[at]) << 24 | quint32(b[at + 1]) << 16
                                                   | quint32(b[at + 2]) << 8 | b[at + 3])
                                          : qint64(-1);
        };
        const qint64 flags = qMax<qint64>(0, word(tag + 4));
        InfoFrameBytes found;
        found.at = p;
        found.size = size;
        found.frames = flags & 1 ? word(tag + 8) : -1;
        found.name = bytes.mid(tag, 4);
        // The LAME tag follows the fields the flags name.
        const qint64 lame = tag + 8 + (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0)
            + (flags & 8 ? 4 : 0);
        if (lame + 24 <= bytes.size() && (bytes.mid(lame, 4) == "LAME" || bytes.mid(lame, 3) == "Lav")) {
            found.delay = (b[lame + 21] << 4) | (b[lame + 22] >> 4);
            found.padding = ((b[lame + 22] & 0x0f) << 8) | b[lame + 23];
            found.method = b[lame + 9] & 0x0f;
        }
        return found;
    }
    return {};
}

// The bytes without their first Info/Xing frame.
inline QByteArray withoutInfoFrame(const QByteArray &bytes)
{
    const InfoFrameBytes info = findInfoFrame(bytes);
    return info.at < 0 ? bytes : bytes.left(info.at) + bytes.mid(info.at + info.size);
}
