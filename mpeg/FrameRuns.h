// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mpeg/FileWindow.h"
#include "mpeg/MpegHeader.h"
#include "mpeg/MpegStream.h"

#include <QtGlobal>

#include <optional>
#include <vector>

struct AudioSpan;
struct MpegScan;

// Runs of frames, and the junk between them. libmpg123 resyncs over junk a
// byte at a time and, in a large enough stretch of it, finds and plays
// frames that are not there: the scan finds the stretches that hold no run
// of frames, so that the decoder is not shown the large ones.

// Frames of one format back to back that are taken for audio: in random
// bytes, even four such frames in a row are far rarer than one in a terabyte.
inline constexpr int kRunFrames = 4;

// The frame at pos, when a frame header is there and the frame ends by end.
// Inline: the walk asks it of every frame.
inline std::optional<MpegHeader> frameAt(FileWindow &window, qint64 pos, qint64 end)
{
    const uchar *bytes = window.at(pos, 4);
    if (!bytes)
        return std::nullopt;
    std::optional<MpegHeader> header = parseMpegHeader(bytes);
    if (header && pos + header->size > end)
        return std::nullopt;
    return header;
}

// Whether a run of kRunFrames frames of one format starts at pos.
bool runAt(FileWindow &window, qint64 pos, qint64 end);
// The first position from `from` on where a run starts; end when none does.
qint64 nextRun(FileWindow &window, qint64 from, qint64 end);
// The stretches of [start, end) that lie outside runs of frames: junk, and
// frames too few in a row to be told from junk.
std::vector<ByteRange> findGaps(FileWindow &window, qint64 start, qint64 end);

// Sets scan.skipped to what the decoder is not shown of the audio span: the
// ID3v2 headers that claim too much, and the gaps from `resume` on when
// they hold more junk than the decoder resyncs through quickly. False when
// the span holds not one run of frames among much junk: not MPEG audio.
bool skipJunk(FileWindow &window, const AudioSpan &span, qint64 resume, MpegScan &scan);
