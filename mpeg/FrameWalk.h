// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mpeg/MpegScan.h"

#include <QtGlobal>

class FileWindow;
struct AudioSpan;

// The walk over a well-formed file: its frames read header by header, back
// to back from the start of the audio to its end, without the decoder.

// A place where the walk may stop: `framesWalkedAhead` frames past the one
// that holds sample `played` of what a gapless decoder plays (in
// milliseconds when inMilliseconds). None: the walk goes to the end.
struct WalkStop
{
    qint64 played = -1;
    bool inMilliseconds = false;
    qint64 framesWalkedAhead = 0;
};

// Walks the frames of the audio span into the scan: true when it vouches
// for the file. Otherwise `resume` is where the search for junk may start:
// where the walk stopped when the frames before make a run, else the start
// of the audio.
bool walkFrames(FileWindow &window, const AudioSpan &span, MpegScan &scan, qint64 &resume, FrameIndex index,
                const WalkStop &stop = {});
