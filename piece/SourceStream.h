// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The source as a stream that a sample-exact piece can be placed in: its
// format, its frames and what a gapless decoder plays of them. Used inside
// piece/ only.

#include "mpeg/MpegHeader.h"
#include "mpeg/MpegScan.h"
#include "piece/SourceFrames.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// What the LAME tag's 12 bits of delay can say.
constexpr qint64 kMaxDelay = 4095;

// The source as a layer III stream of one format: its frames and what a
// gapless decoder plays of them.
struct SourceStream
{
    QString problem;
    MpegHeader first;
    qint64 frames = 0;
    int samplesPerFrame = 0;
    std::optional<InfoTag> info;
    GaplessRange played;
    // In a stream joined from two of different formats, the frame where
    // the second begins and its header; the stream above is the first.
    qint64 formatChange = -1;
    MpegHeader changedTo;
};

// The stream of the scan's frames; its problem says why no sample-exact
// piece can be placed in it.
SourceStream openStream(const MpegScan &scan, SourceFrames &frames);

// How many whole frames follow the last one a piece keeps when what a
// gapless decoder drops at the end (the padding, less its own delay) lies
// behind the piece's end.
qint64 framesOfPadding(const std::optional<InfoTag> &info, qint64 samplesPerFrame);
