// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "piece/FrameCut.h"
#include "piece/PieceFile.h"
#include "piece/PieceTags.h"
#include "piece/SegmentFiles.h"
#include "mpeg/MpegScan.h"
#include "plan/PiecePlan.h"

#include <QString>
#include <QtGlobal>

#include <memory>

// The one place where a planned piece of a recording becomes a file, for
// the modes that cut many pieces.
//
// A piece is sample-exact (planExactPiece): a gapless decoder plays it as
// exactly the samples of the plan, behind a fresh Info frame, with the
// source's tags and its own title, performer, album and track number n/N
// over them (a tag of its own when the source has none). Consecutive
// pieces join back into what the decoder plays of the whole source, sample
// for sample. With WholeFrames, a piece is the source's frames that play
// from its start to its end, as --split-time --whole-frames cuts them: the
// frame that holds a boundary begins the later piece, so each frame is in
// one piece and consecutive pieces join back into the source's frames.
// Each states its own length in an Info frame of its own (wholeFramePiece).
// A source of layer I or II, whose frames stand alone, is cut at frames the
// same way (StandAloneFrames), without an Info frame (these layers have
// none), and its pieces carry tags as sample-exact pieces do.
enum class PieceKind { Exact, WholeFrames, StandAloneFrames };

// The timeline the plans count in: the samples a gapless decoder plays of
// the whole source, at its rate.
struct SourceTimeline
{
    QString problem; // empty when the source has one
    long rate = 0;
    qint64 length = 0;
};
SourceTimeline sourceTimeline(const MpegScan &scan);

// A piece ready to be written, or why it cannot be made.
struct PreparedPiece
{
    QString problem;
    // Set when the piece cannot start at its place: where it starts and why.
    QString note;
    PieceKind kind = PieceKind::Exact;
    PieceLayout layout;

    qint64 size() const { return layout.size(); }
};

// The frames of piece `index` of the plan, cut at frames: from the frame
// that holds its start (the first frame for a piece from the start) to the
// one that holds its end, or to the end of the audio for a piece to the end.
// Its problem says why there is none (both places in one frame).
FrameCut planFrames(const MpegScan &scan, const PiecePlan &plan, size_t index);

// The pieces of one plan, each worked out when it is wanted, so that a run
// holds one piece at a time however many it makes. The source's tags are
// read once, at the first piece that carries them, and each piece's are
// made from what was read.
class PieceMaker
{
public:
    // The scan holds every frame (FrameIndex::EveryFrame) and was made
    // from `file`, through which the tags are read too. All three must
    // outlive the maker.
    PieceMaker(const MpegFile &file, const MpegScan &scan, const PiecePlan &plan, PieceKind kind);
    ~PieceMaker();

    // Works out piece `index` of the plan, with its tags or without (all
    // that a check needs: whether it can be made and where it starts; its
    // size then leaves the tags out).
    PreparedPiece prepare(size_t index, bool withTags);

private:
    PieceTags tagsOf(size_t index, const PieceSpan &span);

    const MpegFile &m_file;
    const MpegScan &m_scan;
    const PiecePlan &m_plan;
    PieceKind m_kind;
    std::unique_ptr<SourceTags> m_tags;
};

// Writes a prepared piece with the guarantees of copyRange, reading the
// source through the descriptor it was opened with: the source is never
// written, a write that fails leaves whatever stood under the name whole,
// and a source changed since it was opened gives ReadFailed.
CopyResult writePreparedPiece(const MpegFile &file, const PreparedPiece &piece, const QString &outputPath,
                              OutputFile::Existing existing = OutputFile::Existing::Replace);
