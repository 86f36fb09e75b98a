#pragma once

#include "cutting/SegmentFiles.h"
#include "player/MpegScan.h"
#include "splitting/PiecePlan.h"

#include <QString>
#include <QtGlobal>

// The one place where a planned piece of a recording becomes a file, for
// the modes that cut many pieces.
//
// For now a piece is the whole MPEG frames that play from its start to its
// end, as --split-time cuts them (cutAtFrames): consecutive pieces share
// their boundary frame, so they join back into the source's frames exactly,
// but each boundary lies on a frame, up to one frame (26 ms at 44.1 kHz)
// from the time asked for, and no tag is written.

// The timeline the plans count in: the rate and the samples of the source.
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
    qint64 start = 0; // the bytes of the source it is made of
    qint64 end = 0;

    qint64 size() const { return end - start; }
};

// Works out piece `index` of the plan. The scan holds every frame
// (FrameIndex::EveryFrame); rate and length are those the plan counts in.
PreparedPiece preparePiece(const QString &sourcePath, const MpegScan &scan, const PiecePlan &plan, size_t index,
                           long rate, qint64 length);

// Writes a prepared piece with the guarantees of copyRange: the source is
// never written, and a write that fails leaves no piece that looks whole.
CopyResult writePreparedPiece(const QString &sourcePath, const PreparedPiece &piece, const QString &outputPath);
