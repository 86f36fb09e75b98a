// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mpeg/MpegStream.h"

#include <QtGlobal>

#include <vector>

class FileWindow;

// Where the audio of a file lies: behind the ID3v2 tags at the front (and a
// VBRI header frame) and before the tags at the end (ID3v1, APEv2, Lyrics3
// v2).
struct AudioSpan
{
    qint64 start = 0;
    qint64 end = 0;
    // The tags could be told apart from the audio: each tag at the front is
    // well-formed and ends within the audio, and those at the end hold
    // nothing the decoder would take for frames.
    bool vouched = true;
    // What in front of the audio the decoder is not shown: headers of ID3v2
    // tags that claim more than the file holds, and a VBRI header frame.
    std::vector<ByteRange> hiddenInFront;
};

AudioSpan findAudioSpan(FileWindow &window, qint64 fileSize);
