// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The planning of a sample-exact piece: where it starts (the way chosen,
// the frames kept), where it ends, and once its frames are known the delay,
// the padding and the Info frame. Used inside piece/ only.

#include "mpeg/MpegHeader.h"
#include "mpeg/MpegScan.h"
#include "piece/ExactPiece.h"
#include "piece/SourceFrames.h"
#include "piece/SourceStream.h"
#include "piece/StartPlanner.h"
#include "piece/TrackTime.h"

#include <QtGlobal>

#include <optional>
#include <vector>

// Where a piece starts, planned from the frames before FROM: all that the
// frames from the first kept one on do not decide.
struct PlannedStart
{
    SourceStream stream;
    StartWay chosen;
    // Samples counted in what the source's frames decode to, the encoder's
    // delay included: the first played, and the one after the last played.
    qint64 start = 0;
    qint64 decodedTo = 0;
    qint64 fromFrame = 0; // the frame that holds FROM (the start may lie in another)
    qint64 endFrame = 0;  // the frame after the last kept
    MpegHeader first;    // of the first kept frame of the source
    // The scan stopped before the frames the planning wanted: only the
    // whole scan can say.
    bool needsWholeScan = false;
};

// Plans the start of the piece from FROM up to TO into `piece` (from, to,
// note, problem); nothing when there is a problem or the scan is too short.
std::optional<PlannedStart> planStart(const MpegScan &scan, SourceBytes &in,
                                      SourceFrames &frames, const TrackTime &fromPlace, const TrackTime &toPlace,
                                      ExactPiece &piece);

// The kept frames of the source: where each starts in the stream the
// decoder reads, and where the last one ends.
struct KeptFrames
{
    std::vector<qint64> starts;
    qint64 end = 0;
};

// The rest of the piece once its frames are known: counts, delay and
// padding, and the Info frame (its music CRC still 0).
void finishPiece(ExactPiece &piece, const PlannedStart &plan, const KeptFrames &kept, qint64 endFrame);
