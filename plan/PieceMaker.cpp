// SPDX-License-Identifier: GPL-3.0-or-later
#include "plan/PieceMaker.h"

#include "piece/FrameCut.h"
#include "piece/ExactPiece.h"
#include "piece/PieceTags.h"

#include <limits>

namespace {

// Past the end of any source: a piece to the end takes the last frame,
// whatever the counts of samples say.
constexpr qint64 kPastTheEnd = std::numeric_limits<qint64>::max() / 4;

} // namespace

SourceTimeline sourceTimeline(const MpegScan &scan)
{
    SourceTimeline timeline;
    if (scan.totalSamples() == 0 || scan.freeFormat) {
        timeline.problem = uncuttableText(scan);
        return timeline;
    }
    if (!scan.oneFormat()) {
        timeline.problem = QStringLiteral("its audio changes format partway, so it has no single timeline");
        return timeline;
    }
    timeline.rate = scan.samplesPerRate.begin()->first;
    timeline.length = scan.playedSamples();
    return timeline;
}

namespace {

// The last piece reaches the end of the source, unless its end was moved
// back (the quiet at its end left out).
bool reachesTheEnd(const PiecePlan &plan, size_t index)
{
    return index + 1 == plan.pieces.size() && !plan.pieces[index].endMoved;
}

} // namespace

FrameCut planFrames(const MpegScan &scan, const PiecePlan &plan, size_t index)
{
    const PlannedPiece &planned = plan.pieces[index];
    // The frames count every sample they decode to, the encoder's delay
    // included; the plan counts what a gapless decoder plays. A piece from
    // the start begins with the file, as the source's own frames in front
    // of the first sample played (and a tag in front) do.
    const qint64 from = planned.from == 0 ? 0 : planned.from + scan.droppedAtStart;
    return cutAtFrames(scan, {from, TrackTime::Unit::Samples},
                       {reachesTheEnd(plan, index) ? kPastTheEnd : planned.to + scan.droppedAtStart,
                        TrackTime::Unit::Samples});
}

PieceMaker::PieceMaker(const MpegFile &file, const MpegScan &scan, const PiecePlan &plan, PieceKind kind)
    : m_file(file), m_scan(scan), m_plan(plan), m_kind(kind)
{
}

PieceMaker::~PieceMaker() = default;

// The tags of piece `index`: its own over the source's, the chapters of
// `span`.
PieceTags PieceMaker::tagsOf(size_t index, const PieceSpan &span)
{
    const PiecePlan &plan = m_plan;
    const PlannedPiece &planned = plan.pieces[index];
    PieceTagEdits edits;
    edits.title = planned.title;
    if (!planned.performer.isEmpty())
        edits.artist = planned.performer;
    if (!plan.album.isEmpty())
        edits.album = plan.album;
    if (!plan.albumPerformer.isEmpty())
        edits.albumArtist = plan.albumPerformer;
    edits.track = QStringLiteral("%1/%2").arg(plan.numberOf(index)).arg(plan.total());
    for (auto given = planned.tagsGiven.cbegin(); given != planned.tagsGiven.cend(); ++given) {
        std::optional<QString> *field = given.key() == u"artist"        ? &edits.artist
                                        : given.key() == u"album"       ? &edits.album
                                        : given.key() == u"albumartist" ? &edits.albumArtist
                                        : given.key() == u"year"        ? &edits.year
                                        : given.key() == u"genre"       ? &edits.genre
                                        : given.key() == u"comment"     ? &edits.comment
                                        : given.key() == u"title"       ? &edits.title
                                        : given.key() == u"track"       ? &edits.track
                                                                        : nullptr;
        if (field)
            *field = given.value();
    }
    edits.tagWhenNone = true;
    edits.span = span;
    if (!m_tags)
        m_tags = std::make_unique<SourceTags>(m_file.fd.get());
    return m_tags->piece(edits);
}

PreparedPiece PieceMaker::prepare(size_t index, bool withTags)
{
    const MpegFile &file = m_file;
    const MpegScan &scan = m_scan;
    const PiecePlan &plan = m_plan;
    const PieceKind kind = m_kind;
    const PlannedPiece &planned = plan.pieces[index];
    const bool last = reachesTheEnd(plan, index);
    PreparedPiece prepared;
    prepared.kind = kind;
    if (kind == PieceKind::WholeFrames || kind == PieceKind::StandAloneFrames) {
        const FrameCut cut = planFrames(scan, plan, index);
        prepared.problem = cut.problem;
        if (!cut.problem.isEmpty())
            return prepared;
        if (kind == PieceKind::StandAloneFrames) {
            // No delay is known: the frames' samples are the timeline.
            const PieceTags tags =
                withTags ? tagsOf(index,
                                  PieceSpan{cut.fromSample * 1000 / cut.rate, cut.toSample * 1000 / cut.rate})
                         : PieceTags();
            prepared.layout = standAloneFramePiece(scan, file.size, cut, tags.id3v2, tags.ape + tags.id3v1);
            return prepared;
        }
        const WholeFramePiece piece = wholeFramePiece(file, scan, cut);
        if (!piece.problem.isEmpty())
            prepared.problem = QStringLiteral("it cannot be read: %1").arg(piece.problem);
        prepared.layout = piece.layout;
        return prepared;
    }

    const ExactPiece piece = planExactPiece(file, scan, {planned.from, TrackTime::Unit::Samples},
                                            {last ? kPastTheEnd : planned.to, TrackTime::Unit::Samples});
    prepared.problem = piece.problem;
    prepared.note = piece.note;
    if (!piece.problem.isEmpty())
        return prepared;
    if (withTags) {
        // The last piece's TO is past the end; the plan knows where that is.
        const PieceTags tags =
            tagsOf(index, PieceSpan{piece.from * 1000 / piece.rate, planned.to * 1000 / piece.rate});
        prepared.layout.front = tags.id3v2;
        if (piece.toTheEnd)
            prepared.layout.back = tags.ape + tags.id3v1;
    }
    prepared.layout.infoFrame = piece.infoFrame;
    prepared.layout.leadIn = piece.leadIn;
    prepared.layout.audio = piece.audio;
    return prepared;
}

CopyResult writePreparedPiece(const MpegFile &file, const PreparedPiece &piece, const QString &outputPath,
                              OutputFile::Existing existing)
{
    return writePiece(file.fd.get(), file.info, outputPath, piece.layout, existing);
}
