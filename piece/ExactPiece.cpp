// SPDX-License-Identifier: GPL-3.0-or-later
#include "piece/ExactPiece.h"
#include "base/FileRead.h"

#include "base/Text.h"
#include "mpeg/InfoFrame.h"
#include "mpeg/MpegHeader.h"
#include "piece/ExactPlan.h"
#include "piece/PieceFile.h"
#include "piece/SourceFrames.h"

#include <cerrno>
#include <functional>
#include <optional>

#include <unistd.h>

namespace {

// The piece written in one pass over its frames: each is read once, checked
// as a frame of the stream's format, counted and copied, up to the frame
// after the last one kept; the Info frame is written into its place at the
// end. For a file whose walk stopped past FROM (a partial scan): the frames
// behind are those of a well-formed file until one is not, and then
// nothing is left of the output and the piece is made the whole way.
std::optional<CopyResult> streamPiece(const MpegFile &file, const MpegScan &scan, PlannedStart plan,
                                      const QString &outputPath, const QByteArray &front, const QByteArray &back,
                                      ExactPiece &piece, OutputFile::Existing existing)
{
    using Status = CopyResult::Status;
    PieceOutput output(outputPath, existing);
    if (std::optional<CopyResult> refused = output.open(file.info))
        return *refused;
    if (!output.isRegularFile()) {
        output.discard();
        return std::nullopt;
    }
    const auto fail = [&](Status status, const QString &text) {
        const qint64 written = output.written();
        output.discard();
        return failedCopy(status, text, written);
    };

    const qint64 spf = plan.stream.samplesPerFrame;
    // The Info frame's size does not depend on what follows: a stand-in now.
    InfoFrameFields sizing;
    sizing.audio = plan.first;
    const QByteArray standIn = makeInfoFrame(sizing);
    for (const QByteArray *bytes : {&front, &standIn, static_cast<const QByteArray *>(&piece.leadIn)}) {
        if (std::optional<QString> error = output.write(bytes->constData(), bytes->size()))
            return fail(Status::OutputFailed, *error);
    }
    quint16 crc = lameCrc16(reinterpret_cast<const uchar *>(piece.leadIn.constData()), piece.leadIn.size());

    KeptFrames kept;
    std::vector<quint16> crcBefore; // the music CRC before each kept frame
    qint64 frame = plan.chosen.firstFrame;
    qint64 pos = scan.frameIndex[size_t(frame)];
    // What the walk's stream leaves out of the file lies in front of the
    // audio: every frame lies as far on in the file.
    const qint64 shift = scan.fileOffset(pos) - pos;
    const qint64 audioEnd = scan.audioEnd;
    std::vector<uchar> buffer(size_t(1) << 20);
    while (frame < plan.endFrame && pos < audioEnd) {
        const qint64 want = qMin<qint64>(qint64(buffer.size()), audioEnd - pos);
        const qint64 got = want;
        if (const int error = readAll(file.fd.get(), pos + shift, buffer.data(), want); error != 0) {
            return fail(Status::ReadFailed, error == ReadEnded
                                                ? QStringLiteral("the file became shorter during the copy")
                                                : systemErrorText(error));
        }
        qint64 at = 0;
        while (frame < plan.endFrame && at + 4 <= got) {
            const std::optional<MpegHeader> header = parseMpegHeader(buffer.data() + at);
            if (!header || !header->sameFormat(plan.first) || pos + at + header->size > audioEnd) {
                output.discard();
                return std::nullopt;
            }
            if (at + header->size > got)
                break; // the next read starts with it
            kept.starts.push_back(pos + at);
            crcBefore.push_back(crc);
            crc = lameCrc16(buffer.data() + at, header->size, crc);
            at += header->size;
            ++frame;
        }
        if (at == 0) {
            output.discard();
            return std::nullopt;
        }
        if (std::optional<QString> error = output.write(reinterpret_cast<const char *>(buffer.data()), at))
            return fail(Status::OutputFailed, *error);
        pos += at;
    }
    kept.end = pos;

    qint64 endFrame = plan.endFrame;
    piece.toTheEnd = pos == audioEnd;
    if (!piece.toTheEnd) {
        // Stopped before the end: TO lies before what a gapless decoder
        // drops at the end when the frames that padding can fill follow as
        // whole frames; a file that ends otherwise is left to the whole way.
        const std::optional<InfoTag> &info = plan.stream.info;
        const qint64 following = framesOfPadding(info, spf);
        qint64 next = pos;
        for (qint64 i = 0; i < following; ++i) {
            uchar bytes[4];
            const std::optional<MpegHeader> header = next + 4 <= audioEnd
                    && readAll(file.fd.get(), next + shift, bytes, 4) == 0
                ? parseMpegHeader(bytes)
                : std::nullopt;
            if (!header || !header->sameFormat(plan.first) || next + header->size > audioEnd) {
                output.discard();
                return std::nullopt;
            }
            next += header->size;
        }
        // Only those frames follow: whether the piece plays to the end is
        // for the whole way to say.
        if (next == audioEnd) {
            output.discard();
            return std::nullopt;
        }
    }
    if (piece.toTheEnd) {
        // The audio ended: now TO is held to what a gapless decoder plays.
        const GaplessRange played = gaplessRange(plan.stream.info, frame, int(spf));
        plan.decodedTo = qMin(plan.decodedTo, played.end);
        piece.to = plan.decodedTo - plan.stream.played.begin;
        endFrame = (plan.decodedTo + spf - 1) / spf;
        if (plan.decodedTo <= plan.start || endFrame <= plan.chosen.firstFrame) {
            output.discard();
            return std::nullopt;
        }
        if (endFrame < frame) {
            // The last frames are padding alone: left out again.
            const size_t keep = size_t(endFrame - plan.chosen.firstFrame);
            kept.end = kept.starts[keep];
            crc = crcBefore[keep];
            kept.starts.resize(keep);
            if (std::optional<QString> error = output.truncateTo(front.size() + standIn.size() + piece.leadIn.size()
                                                                 + kept.end - kept.starts.front()))
                return fail(Status::OutputFailed, *error);
        }
    }
    finishPiece(piece, plan, kept, endFrame);
    if (!piece.problem.isEmpty()) {
        output.discard();
        return failedCopy(Status::OutputFailed, piece.problem);
    }
    setMusicCrc(piece.infoFrame, crc);
    if (piece.toTheEnd) {
        if (std::optional<QString> error = output.write(back.constData(), back.size()))
            return fail(Status::OutputFailed, *error);
    }
    if (std::optional<QString> error = output.writeAt(front.size(), piece.infoFrame))
        return fail(Status::OutputFailed, *error);
    // A source changed while it was read gives no piece of either file.
    if (sourceChanged(file.fd.get(), file.info))
        return fail(Status::ReadFailed, sourceChangedText());
    const qint64 written = output.written();
    if (std::optional<CopyResult> failed = output.close())
        return *failed;
    piece.audio = fileRanges(scan, kept.starts.front(), kept.end, file.size);
    CopyResult result;
    result.bytesWritten = written;
    return result;
}

} // namespace

ExactCut cutExactPiece(const QString &sourcePath, const QString &outputPath, const TrackTime &from,
                       const TrackTime &to, const QByteArray &front, const QByteArray &back, qint64 framesWalkedAhead)
{
    return cutExactPiece(openMpegFile(sourcePath), outputPath, from, to, front, back, framesWalkedAhead);
}

namespace {

// The tags of a planned piece: its ID3v2 and ID3v1 tags.
using TagsFor = std::function<PieceTags(const ExactPiece &)>;

ExactCut cutWithTags(const MpegFile &file, const QString &outputPath, const TrackTime &from, const TrackTime &to,
                     const TagsFor &tagsFor, qint64 framesWalkedAhead, OutputFile::Existing existing)
{
    ExactCut cut;
    if (!file.isOpen()) {
        cut.piece.problem = QStringLiteral("it cannot be read as a file");
        return cut;
    }
    const MpegScan partial = scanMpegFileUntil(file, from.milliseconds(), from.unit == TrackTime::Unit::Microseconds,
                                               framesWalkedAhead);
    // The way through the whole scan: planned, then written.
    const auto whole = [&](const MpegScan &scan) {
        cut = ExactCut();
        cut.piece = planExactPiece(file, scan, from, to);
        if (!cut.piece.problem.isEmpty())
            return cut;
        const PieceTags tags = tagsFor(cut.piece);
        PieceLayout layout;
        layout.front = tags.id3v2;
        layout.infoFrame = cut.piece.infoFrame;
        layout.leadIn = cut.piece.leadIn;
        layout.audio = cut.piece.audio;
        if (cut.piece.toTheEnd)
            layout.back = tags.id3v1;
        cut.result = writePiece(file.fd.get(), file.info, outputPath, layout, existing);
        return cut;
    };
    if (!partial.partial)
        return whole(partial);
    // Written in order and then the Info frame in its place: into a file of
    // our own only, not one written through (a pipe is opened once).
    if (OutputFile::writesThrough(outputPath))
        return whole(scanMpegFile(file, FrameIndex::EveryFrame));

    SourceBytes in(file.fd.get());
    SourceFrames frames(partial, in);
    std::optional<PlannedStart> plan = planStart(partial, in, frames, from, to, cut.piece);
    if (!plan)
        return cut;
    if (plan->needsWholeScan)
        return whole(scanMpegFile(file, FrameIndex::EveryFrame));
    const PieceTags tags = tagsFor(cut.piece);
    const std::optional<CopyResult> streamed =
        streamPiece(file, partial, *plan, outputPath, tags.id3v2, tags.id3v1, cut.piece, existing);
    if (!streamed)
        return whole(scanMpegFile(file, FrameIndex::EveryFrame));
    cut.result = *streamed;
    cut.inOnePass = true;
    return cut;
}

} // namespace

ExactCut cutExactPiece(const MpegFile &file, const QString &outputPath, const TrackTime &from, const TrackTime &to,
                       const QByteArray &front, const QByteArray &back, qint64 framesWalkedAhead,
                       OutputFile::Existing existing)
{
    PieceTags fixed;
    fixed.id3v2 = front;
    fixed.id3v1 = back;
    return cutWithTags(file, outputPath, from, to, [&fixed](const ExactPiece &) { return fixed; }, framesWalkedAhead,
                       existing);
}

ExactCut cutExactPiece(const MpegFile &file, const QString &outputPath, const TrackTime &from, const TrackTime &to,
                       const std::optional<PieceTagEdits> &edits, qint64 framesWalkedAhead,
                       OutputFile::Existing existing)
{
    const auto tagsFor = [&](const ExactPiece &piece) {
        if (!edits)
            return PieceTags();
        // The span from where the piece really starts to the TO asked for
        // (known before the frames are read, whichever way the piece is
        // made, so that both ways give the same bytes).
        PieceTagEdits withSpan = *edits;
        const qint64 toSamples = to.toSamples(piece.rate);
        withSpan.span = PieceSpan{piece.from * 1000 / piece.rate,
                                  to.unit == TrackTime::Unit::Microseconds ? to.milliseconds() : toSamples * 1000 / piece.rate};
        PieceTags tags = pieceTags(file.fd.get(), withSpan);
        tags.id3v1.prepend(tags.ape);
        return tags;
    };
    return cutWithTags(file, outputPath, from, to, tagsFor, framesWalkedAhead, existing);
}
