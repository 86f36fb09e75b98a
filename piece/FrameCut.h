// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "piece/TrackTime.h"

#include <QString>
#include <QtGlobal>

struct MpegScan;

// Cutting an MP3 file at frame boundaries by play time (--split-time
// --whole-frames). No widget, no decoding: the places are put on frames with
// the frame walk's offsets, and the bytes are copied as they stand.

// The bytes of one piece of the source: from start up to end (not included).
struct FrameCut
{
    qint64 start = 0;
    qint64 end = 0;
    // Why no piece can be cut; empty when start and end hold it.
    QString problem;
};

// The piece from the first byte of the frame that plays at FROM up to the
// first byte of the frame that plays at TO; when TO is at or past the
// length, up to the end of the audio (the tags at the end stay out). A piece
// from the first frame starts at byte 0, so whatever comes before the audio
// (an ID3v2 tag) comes along, as in a cut by bytes. The places count every
// sample the frames hold (the encoder's delay and padding included, as the
// frames stand). The scan must hold every frame's offset
// (FrameIndex::EveryFrame).
FrameCut cutAtFrames(const MpegScan &scan, const TrackTime &from, const TrackTime &to);
