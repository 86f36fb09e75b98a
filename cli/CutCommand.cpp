// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CutCommand.h"

#include "cli/Messages.h"
#include "cli/SourceFile.h"
#include "cli/StandardOutput.h"
#include "base/Text.h"
#include "mpeg/MpegScan.h"
#include "piece/ExactPiece.h"
#include "piece/FrameCut.h"
#include "piece/PieceFile.h"
#include "piece/PieceTags.h"
#include "piece/SegmentFiles.h"
#include "piece/TrackTime.h"
#include "plan/PieceMaker.h"
#include "plan/PiecePlan.h"

#include <QRegularExpression>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The output's name by the same rules as the window: "Split - NAME" beside
// the source unless one is given, ".mp3" (or the source's own extension of
// MPEG audio, ".mp2") added when the name does not end in one. A name that stands for a device or a pipe, or for a file that is
// already open (/dev/stdout, also when it is redirected to a file), is taken
// as it is: adding ".mp3" would make a new file beside the device.
QString outputName(const QString &sourcePath, const QString &given)
{
    if (given == u"-")
        return given; // standard output
    if (!given.isEmpty()) {
        struct stat info = {};
        if (namesDescriptor(given)
            || (::stat(nameBytes(given).constData(), &info) == 0 && !S_ISREG(info.st_mode)
                && !S_ISDIR(info.st_mode)))
            return given;
    }
    // A source read from a descriptor (/dev/stdin) lies in no folder that a
    // piece belongs in: its piece goes into the current one.
    if (given.isEmpty() && namesDescriptor(sourcePath))
        return withAudioExtension(defaultOutputName(fileNamePart(sourcePath)), sourcePath);
    return withAudioExtension(given.isEmpty() ? defaultOutputName(sourcePath) : given, sourcePath);
}

// What a copy that failed means for the user; nothing when it succeeded.
std::optional<int> copyFailure(const CopyResult &result, const QString &sourcePath, const QString &outputPath)
{
    switch (result.status) {
    case CopyResult::Status::Ok:
        return std::nullopt;
    case CopyResult::Status::SourceUnreadable:
    case CopyResult::Status::ReadFailed:
    case CopyResult::Status::SourceEnded:
        return fail(QStringLiteral("cannot read %1: %2").arg(sourcePath, result.errorText));
    case CopyResult::Status::OutputIsSource:
        return fail(QStringLiteral("the new file cannot be saved as %1, because that is the MP3 you are splitting, "
                                   "and the original is never altered; choose another name with --output")
                        .arg(outputPath));
    case CopyResult::Status::OutputFailed:
        return fail(QStringLiteral("unable to write to %1: %2").arg(outputPath, result.errorText));
    }
    return std::nullopt;
}

// Copies [start, end) of the source into the output and reports it, with
// the copy's own guarantees: the source is never written, and a copy that
// fails leaves no file it made.
int copyPiece(const MpegFile &source, const QString &sourcePath, const QString &outputPath, qint64 start, qint64 end,
              OutputFile::Existing existing)
{
    const CopyResult result =
        copyRange(source.fd.get(), source.info, outputPath, start, end - start, WholeRange::Required, existing,
                  CopyWay::Fastest);
    if (result.status == CopyResult::Status::SourceEnded) {
        // The source became shorter after it was measured: the piece asked
        // for cannot be made, and the copy leaves nothing that looks like it.
        return fail(QStringLiteral("%1 ended during the copy: only %2 of %3 bytes could be copied")
                        .arg(sourcePath, QString::number(result.bytesWritten), QString::number(end - start)));
    }
    if (const std::optional<int> failed = copyFailure(result, sourcePath, outputPath))
        return *failed;
    report(madeText(outputPath, result.bytesWritten), outputPath);
    return Done;
}

// The piece FROM-TO of a source whose frames stand alone (layer I or II),
// which is cut at frames: with the tags a sample-exact piece gets, and
// where it really starts and ends said before it is written.
int cutStandAloneFrames(const MpegFile &source, const QString &sourcePath, const QString &outputPath,
                        const TrackRange &places, int layer, bool tags, OutputFile::Existing existing)
{
    const MpegScan scan = scanMpegFile(source, FrameIndex::EveryFrame);
    const FrameCut cut = cutPlacesAtFrames(scan, places.from, places.to);
    if (!cut.problem.isEmpty())
        return fail(QStringLiteral("cannot cut %1 by time: %2").arg(sourcePath, cut.problem));
    PieceTags found;
    if (tags) {
        PieceTagEdits edits;
        edits.span = PieceSpan{cut.fromSample * 1000 / cut.rate, cut.toSample * 1000 / cut.rate};
        found = pieceTags(source.fd.get(), edits);
    }
    const PieceLayout layout = standAloneFramePiece(scan, source.size, cut, found.id3v2, found.ape + found.id3v1);
    report(framesStandAloneText(sourcePath, layer, true)
               + QStringLiteral("The piece runs from %1 to %2\n")
                     .arg(clockText(cut.fromSample, cut.rate), clockText(cut.toSample, cut.rate)),
           outputPath);
    const CopyResult result = writePiece(source.fd.get(), source.info, outputPath, layout, existing);
    if (const std::optional<int> failed = copyFailure(result, sourcePath, outputPath))
        return *failed;
    report(madeText(outputPath, result.bytesWritten), outputPath);
    return Done;
}

// Whether the report would go into the source: standard output redirected
// to it (">> song.mp3"), while the piece goes elsewhere.
bool reportGoesIntoSource(const MpegFile &source, const QString &outputPath)
{
    struct stat out = {};
    return !isStandardOutput(outputPath) && ::fstat(STDOUT_FILENO, &out) == 0 && sameFile(out, source.info);
}

// FIRST:END as two whole numbers of bytes.
bool parseByteRange(const QString &text, qint64 &first, qint64 &end)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,18}):([0-9]{1,18})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    first = m.captured(1).toLongLong();
    end = m.captured(2).toLongLong();
    return true;
}

} // namespace

int cutBytes(const QString &range, const QString &sourcePath, const QString &output, OutputFile::Existing existing)
{
    qint64 first = 0;
    qint64 end = 0;
    if (!parseByteRange(range, first, end))
        return badUsage(QStringLiteral("'%1' is not a byte range FIRST:END of two whole numbers").arg(range));
    if (first >= end)
        return badUsage(QStringLiteral("the byte range %1 is empty: END must be greater than FIRST").arg(range));

    QString problem;
    const MpegFile source = openSourceFile(sourcePath, problem);
    if (!source.isOpen())
        return fail(problem);
    if (end > source.size)
        return fail(QStringLiteral("the range %1 goes past the end of %2 (%3 bytes)").arg(range, sourcePath, QString::number(source.size)));
    const QString outputPath = outputName(sourcePath, output);
    if (reportGoesIntoSource(source, outputPath))
        return reportIntoReadFile(sourcePath);
    if (existing == OutputFile::Existing::Keep && replacesExisting(outputPath))
        return keptExisting(outputPath);
    return copyPiece(source, sourcePath, outputPath, first, end, existing);
}


int cutTime(const QString &range, const QString &sourcePath, const QString &output, bool wholeFrames, bool tags,
            OutputFile::Existing existing)
{
    bool empty = false;
    std::optional<TrackRange> places = parseTrackRange(range, &empty);
    if (empty)
        return badUsage(QStringLiteral("the time range %1 is empty: TO must be later than FROM").arg(range));
    if (!places) {
        return badUsage(QStringLiteral("'%1' is not a time range FROM-TO or FROM+LENGTH; a place is milliseconds "
                                       "(a bare number: 90500), or with a unit 90.5s, 90500ms, 90500000us, "
                                       "[h:]mm:ss[.fff] or samples (44100smp), or end-PLACE before the end")
                            .arg(range));
    }

    QString problem;
    const MpegFile source = openSourceFile(sourcePath, problem);
    if (!source.isOpen())
        return fail(problem);
    // A place from the end, a length after a place in another unit, or a
    // time and a count of samples, are found once the length and the rate
    // of what a gapless decoder plays are known. A range empty then is as
    // bad a value as one empty as written.
    if (places->needsLength() || places->from.unit != places->to.unit) {
        const SourceTimeline timeline = sourceTimeline(scanMpegFile(source, FrameIndex::EveryFrame));
        if (!timeline.problem.isEmpty())
            return fail(QStringLiteral("cannot cut %1 by time: %2").arg(sourcePath, timeline.problem));
        const TrackRange given = *places;
        // FROM before the start is as far outside the audio as FROM past
        // its end.
        if (given.from.fromEnd && given.from.toSamples(timeline.rate) > timeline.length)
            return fail(QStringLiteral("cannot cut %1 by time: %2 is before the start of the audio (%3 ms)")
                            .arg(sourcePath, given.from.text())
                            .arg(timeline.length * 1000 / timeline.rate));
        places = given.inSamples(timeline.rate, timeline.length);
        if (places->to.value <= places->from.value) {
            if (!given.needsLength() && places->to.value == places->from.value)
                return badUsage(QStringLiteral("%1 and %2 are the same sample at %3 Hz, so the range is empty: TO "
                                               "must be later than FROM")
                                    .arg(given.from.text(), given.to.text())
                                    .arg(timeline.rate));
            if (!given.needsLength())
                return badUsage(backwardsRangeText(given.from, given.to, timeline.rate));
            return badUsage(QStringLiteral("the time range %1 is empty in %2: TO must be later than FROM")
                                .arg(range, sourcePath));
        }
    }
    if (reportGoesIntoSource(source, outputName(sourcePath, output)))
        return reportIntoReadFile(sourcePath);
    if (existing == OutputFile::Existing::Keep && replacesExisting(outputName(sourcePath, output)))
        return keptExisting(outputName(sourcePath, output));
    if (wholeFrames) {
        const MpegScan scan = scanMpegFile(source, FrameIndex::EveryFrame);
        const FrameCut cut = cutPlacesAtFrames(scan, places->from, places->to);
        if (!cut.problem.isEmpty())
            return fail(QStringLiteral("cannot cut %1 by time: %2").arg(sourcePath, cut.problem));
        const WholeFramePiece piece = wholeFramePiece(source, scan, cut);
        if (!piece.problem.isEmpty())
            return fail(QStringLiteral("cannot read %1: %2").arg(sourcePath, piece.problem));
        const QString outputPath = outputName(sourcePath, output);
        const CopyResult result = writePiece(source.fd.get(), source.info, outputPath, piece.layout, existing);
        if (const std::optional<int> failed = copyFailure(result, sourcePath, outputPath))
            return *failed;
        report(madeText(outputPath, result.bytesWritten),
               outputPath);
        return Done;
    }
    const QString outputPath = outputName(sourcePath, output);
    const ExactCut cut = cutExactPiece(source, outputPath, places->from, places->to,
                                       tags ? std::optional<PieceTagEdits>(PieceTagEdits()) : std::nullopt, 32, existing);
    if (framesStandAlone(cut.piece.layer))
        return cutStandAloneFrames(source, sourcePath, outputPath, *places, cut.piece.layer, tags, existing);
    if (!cut.piece.problem.isEmpty())
        return fail(QStringLiteral("cannot cut %1 by time: %2").arg(sourcePath, cut.piece.problem));
    // Never a start moved without a word: the piece is made, and says where.
    if (!cut.piece.note.isEmpty())
        printError(QStringLiteral("%1: %2\n").arg(sourcePath, cut.piece.note));
    if (const std::optional<int> failed = copyFailure(cut.result, sourcePath, outputPath))
        return *failed;
    report(madeText(outputPath, cut.result.bytesWritten), outputPath);
    return Done;
}
