// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <mpg123.h>

#include <vector>

// A file as a gapless decoder plays it: libmpg123 with MPG123_GAPLESS (and an
// unlimited resync), 16-bit samples at the stream's own rate and channels,
// channels interleaved. The
// reference that sample-exact pieces are held to; the code under test is
// never asked.
struct GaplessDecode
{
    bool opened = false;
    long rate = 0;
    int channels = 0;
    bool formatChanged = false;
    std::vector<qint16> samples;

    // Samples per channel.
    qint64 length() const { return channels ? qint64(samples.size()) / channels : 0; }
    // Samples [from, to) per channel, channels interleaved.
    std::vector<qint16> span(qint64 from, qint64 to) const
    {
        return std::vector<qint16>(samples.begin() + from * channels, samples.begin() + to * channels);
    }
};

// With `decoder` named (one of mpg123_supported_decoders()), libmpg123
// decodes with that one of its filters rather than the one it picks for the
// processor.
inline GaplessDecode decodeGapless(const QString &path, const char *decoder = nullptr, bool gapless = true)
{
    GaplessDecode out;
    mpg123_handle *handle = mpg123_new(decoder, nullptr);
    if (!handle)
        return out;
    mpg123_param(handle, MPG123_FLAGS, MPG123_QUIET | (gapless ? MPG123_GAPLESS : 0), 0);
    // Through junk of any length, as the program's player goes.
    mpg123_param(handle, MPG123_RESYNC_LIMIT, -1, 0);
    if (!gapless)
        mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    mpg123_format_none(handle);
    const long *rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(handle, QFile::encodeName(path).constData()) == MPG123_OK) {
        out.opened = true;
        std::vector<unsigned char> buffer(1 << 16);
        for (;;) {
            size_t got = 0;
            const int ret = mpg123_read(handle, buffer.data(), buffer.size(), &got);
            if (ret == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0;
                int encoding = 0;
                mpg123_getformat(handle, &rate, &channels, &encoding);
                if (out.rate != 0 && (rate != out.rate || channels != out.channels))
                    out.formatChanged = true;
                out.rate = rate;
                out.channels = channels;
            }
            const auto *p = reinterpret_cast<const qint16 *>(buffer.data());
            out.samples.insert(out.samples.end(), p, p + got / sizeof(qint16));
            if (ret != MPG123_OK && ret != MPG123_NEW_FORMAT)
                break;
        }
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return out;
}

// Whether libmpg123 has this filter (decoder) on this processor.
inline bool decoderSupported(const char *name)
{
    for (const char **d = mpg123_supported_decoders(); d && *d; ++d) {
        if (qstrcmp(*d, name) == 0)
            return true;
    }
    return false;
}

// The audio frames libmpg123 finds in a file (an Info frame is not one).
inline qint64 countFrames(const QString &path)
{
    qint64 frames = 0;
    mpg123_handle *handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_FLAGS, MPG123_QUIET, 0);
    if (mpg123_open(handle, QFile::encodeName(path).constData()) == MPG123_OK) {
        for (int ret = mpg123_framebyframe_next(handle); ret == MPG123_OK || ret == MPG123_NEW_FORMAT;
             ret = mpg123_framebyframe_next(handle))
            ++frames;
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return frames;
}
