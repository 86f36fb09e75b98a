// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mpeg/MpegScan.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Finding the quiet stretches of a recording by decoding it, the way a
// gapless decoder plays it (libmpg123 with its gapless trimming on), so that
// every place is a sample of the same timeline as a sample-exact piece.

struct SilenceSettings
{
    // The shortest stretch that counts, in seconds.
    double minimumSeconds = 2.0;
    // Quieter than this counts as silence, in dB below full scale: the level
    // of each 10 ms of sound, all channels together, as the root of its
    // mean square (a full-scale square wave is 0 dBFS).
    double thresholdDb = -48.0;
};

// A quiet stretch, in samples: from `from` up to `to` (not included).
struct Silence
{
    qint64 from = 0;
    qint64 to = 0;

    qint64 middle() const { return from + (to - from) / 2; }
    bool operator==(const Silence &) const = default;
};

struct SilenceSearch
{
    // Why the recording could not be searched; empty when it was.
    QString problem;
    long rate = 0;
    // The samples the decoder played, per channel.
    qint64 length = 0;
    // Every stretch at least as long as asked for, in order; one at the very
    // start or end of the recording included.
    std::vector<Silence> silences;
};

// Called now and then while the search goes on: how many bytes of the file
// have been decoded, of how many.
using SearchProgress = std::function<void(qint64 done, qint64 total)>;

// Decodes the file, less the stretches the scan found the decoder must not
// be shown (scan.skipped), and returns its quiet stretches. A file whose
// format changes part-way has no single timeline: that is a problem.
SilenceSearch findSilences(const QString &path, const std::vector<ByteRange> &skipped,
                           const SilenceSettings &settings, const SearchProgress &progress = {});
// The same through a source already open (openMpegFile).
SilenceSearch findSilences(const MpegFile &file, const std::vector<ByteRange> &skipped,
                           const SilenceSettings &settings, const SearchProgress &progress = {});
// The search the two above make where they can: a first look at one 10 ms
// window in every stretch as long as the shortest silence (any silence
// holds one), each decoded from a little before it after a seek, with a
// margin on the threshold; then the stretches around the windows that may
// be quiet decoded in full, as the search from the start decodes them, so
// that the places are the same, sample for sample. Shared out among
// `threads` threads. Nothing when the recording does not lend itself to it
// (silences of a few windows, a length libmpg123 cannot tell, a decoder
// that stops early or a format that changes): then the search decodes
// every sample (findSilencesInStretches).
std::optional<SilenceSearch> findSilencesByLooks(const MpegFile &file, const std::vector<ByteRange> &skipped,
                                                 const SilenceSettings &settings, int threads,
                                                 const SearchProgress &progress = {});
// The search that decodes every sample, with the recording shared out into up to
// `stretches` stretches decoded at once, each on a thread of its own (they
// take as many as the machine has cores, 2 to 8). Each stretch begins to
// decode a little before its first sample, so that the decoder has settled
// there, and the places found are the same as those of one decode from the
// start. A recording too short to share out is decoded in one stretch.
SilenceSearch findSilencesInStretches(const MpegFile &file, const std::vector<ByteRange> &skipped,
                                      const SilenceSettings &settings, int stretches,
                                      const SearchProgress &progress = {});
