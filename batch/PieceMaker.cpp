/*
 * Turns a planned piece, counted in samples, into a byte range of the source and copies that range
 * to a file. sourceTimeline supplies the rate and length, preparePiece finds the bytes and
 * writePreparedPiece copies them. A problem text from either of the first two means there is
 * nothing to pass on.
 */
#include "batch/PieceMaker.h"

#include "batch/FrameCut.h"

#include <limits>

SourceTimeline sourceTimeline(const MpegScan &scan)
{
    SourceTimeline timeline;
    if (scan.totalSamples() == 0) {
        timeline.problem = QStringLiteral("it holds no MPEG audio that can be played");
        return timeline;
    }
    if (scan.samplesPerRate.size() != 1) {
        timeline.problem = QStringLiteral("its audio changes format partway, so it has no single timeline");
        return timeline;
    }
    timeline.rate = scan.samplesPerRate.begin()->first;
    timeline.length = scan.totalSamples();
    return timeline;
}

PreparedPiece preparePiece(const QString &, const MpegScan &scan, const PiecePlan &plan, size_t index, long rate,
                           qint64 length)
{
    const PlannedPiece &planned = plan.pieces[index];
    // A piece that reaches the end of the plan's timeline takes the source's
    // last frame, whatever the two counts of samples say.
    const qint64 fromMs = planned.from * 1000 / rate;
    // Half the maximum is past any real length, and cutAtFrames then uses the frame count without
    // multiplying the time.
    const qint64 toMs = planned.to >= length ? std::numeric_limits<qint64>::max() / 2 : planned.to * 1000 / rate;
    const FrameCut cut = cutAtFrames(scan, fromMs, toMs);
    PreparedPiece piece;
    piece.problem = cut.problem;
    piece.start = cut.start;
    piece.end = cut.end;
    return piece;
}

CopyResult writePreparedPiece(const QString &sourcePath, const PreparedPiece &piece, const QString &outputPath)
{
    return copyRange(sourcePath, outputPath, piece.start, piece.size(), WholeRange::Required);
}
