// SPDX-License-Identifier: GPL-3.0-or-later
#include "piece/ExactPlan.h"

#include "mpeg/InfoFrame.h"

#include <cerrno>
#include <limits>
#include <utility>

namespace {

// How many frames either side of FROM are tried for a start that the delay
// can say.
constexpr qint64 kSearchFrames = 64;

QString formatText(const MpegHeader &header)
{
    return QStringLiteral("%1 Hz %2").arg(header.rate).arg(header.mono() ? QStringLiteral("mono")
                                                                         : QStringLiteral("stereo"));
}

QString millisecondsText(qint64 samples, long rate)
{
    return QString::number(double(samples) * 1000 / double(rate), 'f', 1);
}

} // namespace

std::optional<PlannedStart> planStart(const MpegScan &scan, SourceBytes &in,
                                      SourceFrames &frames, const TrackTime &fromPlace, const TrackTime &toPlace,
                                      ExactPiece &piece)
{
    PlannedStart plan;
    plan.stream = openStream(scan, frames);
    if (plan.stream.frames > 0)
        piece.layer = plan.stream.first.layer;
    if (!plan.stream.problem.isEmpty()) {
        piece.problem = plan.stream.problem;
        return std::nullopt;
    }
    const SourceStream &stream = plan.stream;
    const long rate = stream.first.rate;
    const qint64 spf = stream.samplesPerFrame;
    // Of a partial scan the end is not known yet: TO is held to it later.
    const qint64 length = stream.played.length();
    piece.rate = rate;

    const qint64 from = fromPlace.toSamples(rate);
    const qint64 to = scan.partial ? toPlace.toSamples(rate) : qMin(toPlace.toSamples(rate), length);
    const auto formatChanges = [&] {
        const qint64 at = stream.formatChange * spf - stream.played.begin;
        return QStringLiteral("its audio changes format partway, at %1 ms (%2, then %3), and a sample-exact piece "
                              "must end a little before that (--whole-frames cuts it at frames)")
            .arg(at * 1000 / rate)
            .arg(formatText(stream.first), formatText(stream.changedTo));
    };
    if (stream.formatChange >= 0
        && (from >= length
            || (to + stream.played.begin + spf - 1) / spf + framesOfPadding(stream.info, spf) > stream.formatChange)) {
        piece.problem = formatChanges();
        return std::nullopt;
    }
    if (from >= length) {
        if (scan.partial) {
            plan.needsWholeScan = true;
            return plan;
        }
        piece.problem = QStringLiteral("%1 is at or past the end of the audio (%2 samples, %3 ms)")
                            .arg(fromPlace.text())
                            .arg(length)
                            .arg(length * 1000 / rate);
        return std::nullopt;
    }
    if (to < from) {
        piece.problem = backwardsRangeText(fromPlace, toPlace, rate);
        return std::nullopt;
    }
    if (to == from) {
        piece.problem = QStringLiteral("%1 and %2 are the same sample at %3 Hz, so the piece would be empty")
                            .arg(fromPlace.text(), toPlace.text())
                            .arg(rate);
        return std::nullopt;
    }

    // Samples of what the frames decode to, before the gapless decoder
    // drops its share at the start (the encoder's delay included).
    const qint64 decodedFrom = from + stream.played.begin;
    plan.decodedTo = to + stream.played.begin;
    plan.endFrame = (plan.decodedTo + spf - 1) / spf;
    StartPlanner planner(frames, in, stream, qMin(plan.endFrame, frames.count()), scan.partial);

    // The start: FROM itself when it can be made exact, else the nearest
    // sample that can, within the piece and the source.
    const qint64 fromFrame = decodedFrom / spf;
    const qint64 lowest = stream.played.begin;
    const qint64 highest = plan.decodedTo - 1;
    const auto startIn = [&](qint64 startFrame) {
        StartWay s = planner.startIn(startFrame, qBound(startFrame * spf, decodedFrom, (startFrame + 1) * spf - 1));
        s.earliestStart = qMax(s.earliestStart, lowest);
        s.latestStart = qMin(s.latestStart, highest);
        return s;
    };
    std::optional<StartWay> chosen;
    qint64 start = -1;
    if (StartWay here = startIn(fromFrame); !here.empty()) {
        start = qBound(here.earliestStart, decodedFrom, here.latestStart);
        chosen = here;
    }
    if (start != decodedFrom) {
        // A start moved is found from the whole scan.
        if (scan.partial) {
            plan.needsWholeScan = true;
            return plan;
        }
        for (qint64 frame = fromFrame + 1; frame <= fromFrame + kSearchFrames && frame * spf <= highest; ++frame) {
            if (StartWay later = startIn(frame); !later.empty()) {
                if (start < 0 || later.earliestStart - decodedFrom < qAbs(decodedFrom - start)) {
                    start = later.earliestStart;
                    chosen = later;
                }
                break;
            }
        }
        const qint64 earliestTried = qMax<qint64>(0, fromFrame - kSearchFrames);
        for (qint64 frame = fromFrame - 1; frame >= earliestTried && (frame + 1) * spf > lowest; --frame) {
            if (StartWay earlier = startIn(frame); !earlier.empty()) {
                if (start < 0 || decodedFrom - earlier.latestStart < qAbs(decodedFrom - start)) {
                    start = earlier.latestStart;
                    chosen = earlier;
                }
                break;
            }
        }
    }
    if (planner.failed()) {
        // In a partial scan the frames the planning asked for may lie past
        // those walked.
        if (scan.partial) {
            plan.needsWholeScan = true;
            return plan;
        }
        piece.problem = unreadableText(planner.error());
        return std::nullopt;
    }
    // Only near the start of a file that lacks the bytes its first frames
    // borrow (one cut from another) can a sample be out of reach.
    const QString why = decodedFrom < kDecoderDelay
        ? QStringLiteral("a gapless decoder drops at least its own delay of %1 samples, and the first frame borrows "
                         "bytes (the bit reservoir) that the file does not hold, so no frame of silence can go in "
                         "front of it")
              .arg(kDecoderDelay)
        : QStringLiteral("the first frames borrow bytes (the bit reservoir) that the file does not hold, so they "
                         "play as in the source only from its first frame on, and the LAME tag's delay reaches no "
                         "further than %1 samples")
              .arg(kDecoderDelay + kMaxDelay);
    if (!chosen) {
        piece.problem = QStringLiteral("no sample near %1 can start a sample-exact piece: %2 (--whole-frames cuts "
                                       "at frames)")
                            .arg(fromPlace.text(), why);
        return std::nullopt;
    }
    if (start != decodedFrom) {
        const qint64 moved = start - decodedFrom;
        piece.note = QStringLiteral("the piece starts at sample %1 instead of %2 (%3 ms %4): %5")
                         .arg(start - lowest)
                         .arg(from)
                         .arg(millisecondsText(qAbs(moved), rate), moved > 0 ? QStringLiteral("later")
                                                                              : QStringLiteral("earlier"),
                              why);
    }
    piece.from = start - lowest;
    piece.to = to;
    const std::optional<SourceFrame> first = frames.at(chosen->firstFrame);
    if (!first) {
        if (scan.partial) {
            plan.needsWholeScan = true;
            return plan;
        }
        piece.problem = unreadableText(errno);
        return std::nullopt;
    }
    plan.chosen = *chosen;
    plan.start = start;
    plan.fromFrame = fromFrame;
    plan.first = first->header;
    piece.leadIn = chosen->leadIn;
    // ffmpeg opens an MP3 only when the frame behind the Info frame is
    // followed by another frame of its format: a piece of one frame (near
    // the start of a source, where no frame goes before FROM) keeps the
    // source's next frame too, which the padding then drops.
    if (plan.endFrame - chosen->firstFrame + chosen->leadInFrames < 2 && plan.endFrame + 1 < frames.count())
        ++plan.endFrame;
    return plan;
}

void finishPiece(ExactPiece &piece, const PlannedStart &plan, const KeptFrames &kept, qint64 endFrame)
{
    const qint64 spf = plan.stream.samplesPerFrame;
    const StartWay &chosen = plan.chosen;
    const qint64 leadInSize = chosen.leadInFrames ? piece.leadIn.size() / chosen.leadInFrames : 0;
    const qint64 streamStart = kept.starts.empty() ? kept.end : kept.starts.front();
    const auto startOf = [&](qint64 i) {
        // Frame i behind the Info frame: the frames made here, then the
        // source's, counted from the first.
        if (i < chosen.leadInFrames)
            return i * leadInSize;
        return piece.leadIn.size() + kept.starts[size_t(i - chosen.leadInFrames)] - streamStart;
    };
    // Frames of one bitrate differ in size by the padding byte at most.
    qint64 smallest = leadInSize ? leadInSize : std::numeric_limits<qint64>::max();
    qint64 largest = leadInSize;
    for (size_t j = 0; j < kept.starts.size(); ++j) {
        const qint64 size = (j + 1 < kept.starts.size() ? kept.starts[j + 1] : kept.end) - kept.starts[j];
        smallest = qMin(smallest, size);
        largest = qMax(largest, size);
    }
    const qint64 decodedStart = (chosen.firstFrame - chosen.leadInFrames) * spf;
    piece.delay = int(plan.start - decodedStart - kDecoderDelay);
    piece.padding = int(endFrame * spf - plan.decodedTo + kDecoderDelay);
    piece.frames = quint32(chosen.leadInFrames + qint64(kept.starts.size()));
    piece.audioBytes = piece.leadIn.size() + kept.end - streamStart;
    piece.framesBefore = int(chosen.leadInFrames + plan.fromFrame - chosen.firstFrame);

    InfoFrameFields fields;
    fields.audio = plan.first;
    fields.vbr = largest - smallest > 1;
    fields.frames = piece.frames;
    fields.audioBytes = piece.audioBytes;
    fields.frameStart = [&startOf](quint32 i) { return startOf(i); };
    fields.delay = piece.delay;
    fields.padding = piece.padding;
    if (plan.stream.info && plan.stream.info->hasLameTag)
        fields.sourceLameTag = plan.stream.info->lameTag;
    if (plan.stream.info && plan.stream.info->quality)
        fields.quality = *plan.stream.info->quality;
    // The LAME tag says in 12 bits each how many samples a gapless decoder
    // drops at either end.
    for (const auto &[samples, where] : {std::pair{piece.delay, "in front of"}, std::pair{piece.padding, "behind"}}) {
        if (samples < 0 || samples > kMaxDelay) {
            piece.problem = QStringLiteral("a gapless decoder would have to drop %1 samples %2 the piece, and the "
                                           "LAME tag that tells it so holds 0 to %3 (--whole-frames cuts at frames)")
                                .arg(samples)
                                .arg(QLatin1String(where))
                                .arg(kMaxDelay);
            return;
        }
    }
    piece.infoFrame = makeInfoFrame(fields);
    if (piece.infoFrame.isEmpty())
        piece.problem = QStringLiteral("the piece is too large for the counts of an Info frame (4 GiB at most)");
}

ExactPiece planExactPiece(const MpegFile &file, const MpegScan &scan, const TrackTime &fromPlace,
                          const TrackTime &toPlace)
{
    ExactPiece piece;
    if (!file.isOpen() || scan.partial) {
        piece.problem = QStringLiteral("it cannot be read as a file");
        return piece;
    }
    SourceBytes in(file.fd.get());
    SourceFrames frames(scan, in);
    const std::optional<PlannedStart> plan = planStart(scan, in, frames, fromPlace, toPlace, piece);
    if (!plan)
        return piece;
    const qint64 firstFrame = plan->chosen.firstFrame;
    const qint64 endFrame = plan->endFrame;

    // The frames as the decoder reads them: the stream from the first kept
    // frame to the end of the last, less only what the scan hides from the
    // decoder. A little junk between frames stays, so that the decoder
    // resyncs through it as it does in the source.
    if (scan.byDecoder) {
        // Frames found by the decoder's own reader may change format; the
        // walk's never do.
        for (qint64 j = firstFrame + 1; j < endFrame; ++j) {
            errno = 0;
            const std::optional<SourceFrame> f = frames.at(j);
            if (!f) {
                piece.problem = unreadableText(errno);
                return piece;
            }
            if (!f->header.sameFormat(plan->first)) {
                piece.problem = QStringLiteral("its audio changes format partway, and a sample-exact piece needs "
                                               "one format throughout (--whole-frames cuts it at frames)");
                return piece;
            }
        }
    }
    KeptFrames kept;
    kept.starts.assign(scan.frameIndex.begin() + firstFrame, scan.frameIndex.begin() + endFrame);
    kept.end = endFrame < frames.count() ? scan.frameIndex[size_t(endFrame)] : scan.audioEnd;
    piece.audio = fileRanges(scan, kept.starts.front(), kept.end, file.size);
    // A piece whose TO lies in the padding of the last frames plays to the
    // end as well, though those frames are left out.
    piece.toTheEnd = endFrame == frames.count() || piece.to >= plan->stream.played.length();
    finishPiece(piece, *plan, kept, endFrame);
    return piece;
}
