// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
