// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/FrameWalk.h"

#include "mpeg/AudioSpan.h"
#include "mpeg/FileWindow.h"
#include "mpeg/FrameRuns.h"
#include "mpeg/InfoTagLookup.h"

#include <limits>

namespace {

void addToIndex(MpegScan &scan, qint64 frame, qint64 offset, FrameIndex index)
{
    if (frame % scan.indexStep != 0)
        return;
    if (index == FrameIndex::ForSeeking && qint64(scan.frameIndex.size()) >= kSeekIndexEntries) {
        // Thin out: keep every other entry and double the step.
        std::vector<qint64> thinned;
        thinned.reserve(scan.frameIndex.size() / 2 + 1);
        for (size_t i = 0; i < scan.frameIndex.size(); i += 2)
            thinned.push_back(scan.frameIndex[i]);
        scan.frameIndex.swap(thinned);
        scan.indexStep *= 2;
        if (frame % scan.indexStep != 0)
            return;
    }
    scan.frameIndex.push_back(offset);
}

// What a gapless decoder drops at the start of a stream whose first frame
// holds samplesPerFrame samples, before its length is known.
qint64 droppedAtStartOf(const std::optional<InfoTag> &info, int samplesPerFrame)
{
    return info ? gaplessRange(info, std::numeric_limits<qint32>::max(), samplesPerFrame).begin : 0;
}

} // namespace

bool walkFrames(FileWindow &window, const AudioSpan &span, MpegScan &scan, qint64 &resume, FrameIndex index,
                const WalkStop &stop)
{
    resume = span.start;
    if (!span.vouched)
        return false;
    scan.skipped = span.hiddenInFront;
    // Offsets in the decoder's stream: the skipped headers all lie in front.
    qint64 shift = 0;
    for (const ByteRange &range : span.hiddenInFront)
        shift += range.length;
    const qint64 end = span.end;
    qint64 pos = span.start;

    const std::optional<MpegHeader> first = frameAt(window, pos, end);
    if (!first)
        return false;
    // The decoder reads an Info/Xing frame first for its header data and
    // does not play it.
    scan.info = infoTagAt(window, pos, end);
    const bool infoFrame = scan.info.has_value();
    if (infoFrame) {
        scan.infoStart = pos;
        pos += first->size;
    }

    qint64 frames = 0;
    qint64 samples = 0;
    // The sample of what the frames hold to walk past, once the stop is
    // known in samples (the first frame gives the rate).
    qint64 stopAt = -1;
    if (stop.played >= 0) {
        const qint64 played = stop.inMilliseconds ? stop.played * first->rate / 1000 : stop.played;
        stopAt = played + droppedAtStartOf(scan.info, first->samples) + stop.framesWalkedAhead * first->samples;
    }
    while (pos < end) {
        if (stopAt >= 0 && samples > stopAt) {
            scan.partial = true;
            break;
        }
        const std::optional<MpegHeader> frame = frameAt(window, pos, end);
        if (!frame || !frame->sameFormat(*first)) {
            // findGaps would follow the same frames to the same place.
            if (frames + (infoFrame ? 1 : 0) >= kRunFrames)
                resume = pos;
            return false;
        }
        addToIndex(scan, frames, pos - shift, index);
        ++frames;
        samples += frame->samples;
        pos += frame->size;
    }
    // A lone frame that runs from the start of the audio to its end is
    // audio. libmpg123 would check it against the header that follows, find
    // none and play nothing: its decoder is told not to check.
    if (frames == 0)
        return false;
    scan.loneFrame = frames == 1 && !infoFrame;
    scan.samplesPerRate[first->rate] = samples;
    scan.samplesPerFrame = first->samples;
    scan.audioEnd = end - shift;
    if (scan.partial) {
        // Only the start is known of what a gapless decoder drops.
        scan.droppedAtStart = droppedAtStartOf(scan.info, first->samples);
    } else {
        scan.setDropped();
    }
    return true;
}
