// SPDX-License-Identifier: GPL-3.0-or-later
#include "piece/SourceStream.h"

#include <cerrno>
#include <limits>

// Works out whether a piece can be placed by samples in the source, and within which frames and
// played range. A stream that cannot be used comes back early with its problem set. When the
// frames add up to the scan's total in one format, the scan's own range is taken; otherwise they
// are walked to the first change of format, and only those before it count.
qint64 framesOfPadding(const std::optional<InfoTag> &info, qint64 samplesPerFrame)
{
    const qint64 padding = info && info->hasLameTag ? info->padding : 0;
    // Padding beyond the decoder's delay is rounded up to whole frames, then one is added: 1200
    // samples beyond it at 1152 a frame give 3, and padding within the delay gives 1.
    return qMax<qint64>(0, padding - kDecoderDelay + samplesPerFrame - 1) / samplesPerFrame + 1;
}

SourceStream openStream(const MpegScan &scan, SourceFrames &frames)
{
    SourceStream s;
    if (scan.totalSamples() == 0 || scan.freeFormat) {
        s.problem = scan.freeFormat ? uncuttableText(scan) : QStringLiteral("it holds no MPEG audio");
        return s;
    }
    if (scan.indexStep != 1 || scan.frameIndex.empty()) {
        s.problem = QStringLiteral("its frames were not all found");
        return s;
    }
    // A failed lookup leaves errno alone when the bytes are no frame header, so an older error
    // would be reported if it were not cleared.
    errno = 0;
    const std::optional<SourceFrame> first = frames.at(0);
    if (!first) {
        s.problem = unreadableText(errno);
        return s;
    }
    s.first = first->header;
    s.frames = frames.count();
    s.samplesPerFrame = first->header.samples;
    if (first->header.layer != 3) {
        s.problem = QStringLiteral("it is MPEG layer %1 audio, and only layer III has the LAME tag that makes a "
                                   "piece sample-exact (--whole-frames cuts it at frames)")
                        .arg(first->header.layer == 1 ? QStringLiteral("I") : QStringLiteral("II"));
        return s;
    }
    s.info = scan.info;
    s.played = {scan.droppedAtStart, scan.totalSamples() - scan.droppedAtEnd};
    // Frame number times frame size is a sample's position only if this holds: 100 frames of 1152
    // must total 115200.
    if (scan.oneFormat() && s.samplesPerFrame == scan.samplesPerFrame
        && s.frames * s.samplesPerFrame == scan.totalSamples())
        return s;

    // Joined from streams of different formats: the first is a stream of
    // its own, in which a piece can be placed (a gapless decoder drops the
    // first one's delay at the start), and a piece must end before the next.
    qint64 change = 1;
    for (; change < frames.count(); ++change) {
        errno = 0;
        const std::optional<SourceFrame> f = frames.at(change);
        if (!f) {
            s.problem = unreadableText(errno);
            return s;
        }
        if (!f->header.sameFormat(first->header) || f->header.samples != s.samplesPerFrame) {
            s.changedTo = f->header;
            break;
        }
    }
    if (change == frames.count()) {
        s.problem = QStringLiteral("its frames do not add up to the samples the decoder plays, so a sample "
                                   "cannot be placed (--whole-frames cuts it at frames)");
        return s;
    }
    s.frames = change;
    s.formatChange = change;
    // Only the start of the range is used, so the largest total is passed to keep the length from
    // limiting it.
    const qint64 begin = s.info && s.info->samplesPerFrame == s.samplesPerFrame
        ? gaplessRange(s.info, std::numeric_limits<qint32>::max(), s.samplesPerFrame).begin
        : 0;
    // The end is the change itself, with no padding taken off: a change at frame 50 of 1152
    // samples ends it at 57600.
    s.played = {begin, change * s.samplesPerFrame};
    return s;
}
