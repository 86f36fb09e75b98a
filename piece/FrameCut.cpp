// SPDX-License-Identifier: GPL-3.0-or-later
#include "piece/FrameCut.h"

#include "mpeg/MpegScan.h"

FrameCut cutAtFrames(const MpegScan &scan, const TrackTime &fromPlace, const TrackTime &toPlace)
{
    FrameCut cut;
    const qint64 frames = qint64(scan.frameIndex.size());
    const qint64 samples = scan.totalSamples();
    if (samples == 0) {
        cut.problem = QStringLiteral("it holds no MPEG audio");
        return cut;
    }
    // A place names a frame only when every frame plays the same number of
    // samples at the same rate; a stream joined from files of different
    // formats has no such single clock.
    if (scan.samplesPerRate.size() != 1 || scan.indexStep != 1 || frames == 0 || samples % frames != 0) {
        cut.problem = QStringLiteral("its audio changes format partway, so a time cannot be placed on a frame");
        return cut;
    }
    const qint64 rate = scan.samplesPerRate.begin()->first;
    const qint64 samplesPerFrame = samples / frames;
    const qint64 from = fromPlace.toSamples(rate);
    const qint64 to = toPlace.toSamples(rate);
    // A time is held to the length in whole milliseconds, as --length gives
    // it; a count of samples to the samples.
    const qint64 lengthMs = samples * 1000 / rate;
    const auto atOrPastEnd = [&](const TrackTime &place, qint64 sample) {
        return place.unit == TrackTime::Unit::Milliseconds ? place.value >= lengthMs : sample >= samples;
    };
    if (atOrPastEnd(fromPlace, from)) {
        cut.problem = QStringLiteral("%1 is at or past the end of the audio (%2 ms)")
                          .arg(fromPlace.text())
                          .arg(lengthMs);
        return cut;
    }

    // The frame that plays at a place holds the sample the player is at then.
    const qint64 first = from / samplesPerFrame;
    const qint64 last = atOrPastEnd(toPlace, to) ? frames : to / samplesPerFrame;
    if (to < from && !atOrPastEnd(toPlace, to)) {
        cut.problem = backwardsRangeText(fromPlace, toPlace, rate);
        return cut;
    }
    if (last <= first) {
        cut.problem = QStringLiteral("%1 and %2 fall in the same frame, so the piece would hold no frame")
                          .arg(fromPlace.text(), toPlace.text());
        return cut;
    }
    // The scan counts in the stream the decoder reads; the cut is of the file.
    cut.start = first == 0 ? 0 : scan.fileOffset(scan.frameIndex[size_t(first)]);
    cut.end = scan.fileOffset(last == frames ? scan.audioEnd : scan.frameIndex[size_t(last)]);
    return cut;
}
