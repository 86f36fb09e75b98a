// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "piece/PieceFile.h"
#include "piece/TrackTime.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct MpegFile;
struct MpegScan;

// Cutting an MP3 file at frame boundaries by play time (--split-time
// --whole-frames, and every cut by time of layer I and II audio). No widget,
// no decoding: the places are put on frames with the frame walk's offsets,
// and the bytes are copied as they stand.

// The bytes of one piece of the source: from start up to end (not included).
struct FrameCut
{
    qint64 start = 0;
    qint64 end = 0;
    // The scan's frames it holds: from firstFrame up to endFrame (not
    // included).
    qint64 firstFrame = 0;
    qint64 endFrame = 0;
    // Where it starts and ends counted in every sample the frames hold (the
    // samples of the frames before firstFrame, and of those up to
    // endFrame), at `rate`.
    qint64 fromSample = 0;
    qint64 toSample = 0;
    long rate = 0;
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

// The piece of whole frames that FROM and TO of a command line ask for, as
// cutAtFrames cuts it, held to the length that --length gives (what a
// gapless decoder plays of the source): TO at or past it is the end of the
// audio, the last frame included (and with it the source's padding), and
// FROM there is past the end.
FrameCut cutPlacesAtFrames(const MpegScan &scan, const TrackTime &from, const TrackTime &to);

// The piece of whole frames as it is written: the frames of the cut as
// they stand, behind an Info frame of their own (made by makeInfoFrame)
// that counts them, so that every reader takes the piece's length from the
// piece rather than from the source's Info frame (which a piece from the
// start would otherwise carry) or from a guess by its first frame's
// bitrate. A piece from the start keeps whatever stands in front of the
// source's Info frame (an ID3v2 tag) as it is, and leaves that frame out.
// A stream of another layer than III has no Info frame, nor has one whose
// format changes within the piece: those are the bytes of the cut alone.
struct WholeFramePiece
{
    QString problem; // the source could not be read
    PieceLayout layout;
};
WholeFramePiece wholeFramePiece(const MpegFile &file, const MpegScan &scan, const FrameCut &cut);

// The layer of the scan's first frame (1, 2 or 3); 0 when it cannot be read.
int firstFrameLayer(const MpegFile &file, const MpegScan &scan);

// Whether the frames of a layer stand alone. A layer I or II frame holds
// all of its own bytes (there is no bit reservoir) and carries no LAME tag
// that could name an encoder's delay, so a cut by time of such a stream is
// made at frames: the frames that hold FROM up to the one that holds TO,
// as they stand, every sample they hold counted.
constexpr bool framesStandAlone(int layer)
{
    return layer == 1 || layer == 2;
}

// "I", "II" or "III".
QString layerName(int layer);

// A piece of a stream whose frames stand alone, as a cut by time makes it:
// the frames of the cut (less the stretches the scan skipped, as the
// decoder reads them), `front` (the piece's own ID3v2 tag, or nothing) in
// place of whatever stands before the first frame, and `backAtEnd` (its APE
// and ID3v1 tags) behind it when it reaches the end of the audio. No Info
// frame: these layers have none.
PieceLayout standAloneFramePiece(const MpegScan &scan, qint64 fileSize, const FrameCut &cut, const QByteArray &front,
                                 const QByteArray &backAtEnd);
