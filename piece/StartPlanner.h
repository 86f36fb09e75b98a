// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a sample-exact piece can start in one frame of the source: the frames
// that settle the decoder, the carrier frames in front of them that hold
// the bytes they borrow (the bit reservoir), or the source's frames from
// its first on. Used inside piece/ only.

#include "piece/SourceFrames.h"
#include "piece/SourceStream.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// A way to start a piece in one frame of the source: how the piece is made
// in front of that frame, and the samples of the frame (counted in what the
// source's frames decode to) it can start at exactly.
//
// Normally the piece keeps the frames that settle the decoder and puts in
// front of them frames of silence that carry the bytes those and the later
// frames borrow (makeCarrierFrame), however far back the reservoir reaches.
// Near the start of the source, and where the source itself lacks the
// borrowed bytes (a file that was cut from another), the piece keeps the
// source's frames from its first on, which decode as the source's do.
//
// Two habits of libmpg123 bound the frames in front of the one that holds
// FROM. It decodes only the four frames before the first frame it plays
// (MPG123_PREFRAMES) and merely reads those before: so at most four. And its
// synthesis filter keeps a ring of sixteen 32-sample slots, and the rounding
// of its sums depends on where the ring stands: its AVX filter sums four
// slots at a time (eight for one channel), its SSE and plain filters in other
// groupings. The piece decodes exactly as the source does where the frames in
// front move the ring as far as the source's frames before FROM do, modulo
// 16 slots; elsewhere the samples are in the same places and may differ by
// one step of rounding. An MPEG 1 frame moves the ring 36 slots, an MPEG 2
// frame 18: so of the counts in front that fit, the one that lines the ring
// up best is taken (modulo 16, else 8, else 4), which for the AVX filter is
// exact everywhere but in a quarter to a half of the frames of MPEG 2 mono.
struct StartWay
{
    bool fromFirstFrame = false;
    qint64 firstFrame = 0; // the first of the source's frames kept
    QByteArray leadIn;     // frames made here, in front of it
    qint64 leadInFrames = 0;
    // The frames in front of the one it starts in, made or kept.
    qint64 framesInFront = 0;
    // The samples it can start at exactly, from the earliest to the latest
    // (counted in what the source's frames decode to, the encoder's delay
    // included); none when the latest lies below the earliest.
    qint64 earliestStart = 0;
    qint64 latestStart = -1;
    bool empty() const { return latestStart < earliestStart; }
};

// The ways to start a piece in one frame of the source, the frames it
// reads kept in its window; a frame it cannot read makes it `failed`.
class StartPlanner
{
public:
    StartPlanner(SourceFrames &frames, SourceBytes &in, const SourceStream &stream, qint64 endFrame, bool partial)
        : m_frames(frames), m_in(in), m_stream(stream), m_endFrame(endFrame), m_partial(partial)
    {
    }

    bool failed() const { return m_failed; }
    int error() const { return m_error; }

    // How to start in frame `startFrame`, at `wanted` (a sample of that
    // frame) when that can be made exact: of the ways that reach it, the one
    // that lines the synthesis ring up best, then the one with fewer frames
    // in front. When none reaches it, the one that reaches nearest.
    StartWay startIn(qint64 startFrame, qint64 wanted);

private:
    // Whether the source's first frame borrows nothing from before it.
    bool firstFrameBorrowsNothing();

    std::optional<SourceFrame> frame(qint64 j);

    // The bytes that frames from `first` on borrow from the frames before
    // it: the last bytes of those frames' main data. Nothing when the source
    // does not hold them all.
    std::optional<QByteArray> borrowedBefore(qint64 first);

    // `count` frames of silence that carry `borrowed` at the end of their
    // main data, each handing on what the ones before it carry. The bytes go
    // at the end: a decoder keeps what a frame leaves of its main data from
    // the end back (ffmpeg keeps the last 512 bytes, as many as any frame
    // borrows). The bitrate of the frame that follows them when they hold
    // enough at it (a steady bitrate stays steady), else the lowest at which
    // they do.
    bool makeCarriers(const QByteArray &borrowed, qint64 count, StartWay &s);

    SourceFrames &m_frames;
    SourceBytes &m_in;
    const SourceStream &m_stream;
    qint64 m_endFrame;
    bool m_partial;
    bool m_failed = false;
    int m_error = 0;
};
