// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mpeg/MpegScan.h"
#include "piece/PieceTags.h"
#include "piece/SegmentFiles.h"
#include "piece/TrackTime.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// A piece of an MP3 file that a gapless decoder (libmpg123 with
// MPG123_GAPLESS, ffmpeg) plays as exactly the samples asked for, made
// without decoding or re-encoding: whole frames of the source behind a fresh
// Info frame whose LAME tag says how many samples to drop at the start
// (delay) and at the end (padding).
//
// A layer III frame may begin its main data in the frames before it (the bit
// reservoir), and what a frame decodes to depends on the granules before it
// (the overlap of the transform and the synthesis filter). So the piece keeps,
// before the frame that holds FROM, the frames that settle the decoder (one
// in MPEG 1, which has two granules a frame; two in MPEG 2 and 2.5), and in
// front of them frames of silence that carry the bytes these and the later
// frames borrow from frames left out. All of these play as noise or silence
// and are dropped by the delay, which the tag gives in 12 bits: at most 4095
// samples, which these few frames always fit in.
//
// Near the start of the source the piece keeps the source's frames from its
// first on instead. A file that lacks the bytes its own first frames borrow
// (one cut from another) can be reproduced only that way; where FROM lies
// further in than the delay can reach, or within the decoder's delay of such
// a file, the piece starts at the nearest sample that can be made exact, and
// `note` says so. In a stream joined from two of different formats a piece
// of the first is exact (a gapless decoder drops the first one's delay), and
// one that reaches the change has no sample-exact form; nor has a stream of
// another layer.
struct ExactPiece
{
    // Why no piece can be made; empty when the fields below hold one.
    QString problem;
    // The layer of the source's frames (1, 2 or 3) once its first frame is
    // read, 0 before: a source of layer I or II has a problem, and is cut
    // at frames instead (framesStandAlone).
    int layer = 0;
    // Set when the piece does not start at FROM: where it starts and why.
    QString note;

    long rate = 0;
    // The piece as samples of what a gapless decoder plays of the whole
    // source: from `from` up to `to` (not included).
    qint64 from = 0;
    qint64 to = 0;

    // The piece's bytes, in order: the Info frame (its music CRC still 0),
    // frames made here (the carriers of borrowed bytes, or a frame of
    // silence when the piece starts within the decoder's delay of a source
    // without a LAME tag), then the source's frames.
    QByteArray infoFrame;
    QByteArray leadIn;
    std::vector<ByteRange> audio;
    // The frames and bytes behind the Info frame, those made here included.
    quint32 frames = 0;
    qint64 audioBytes = 0;
    int delay = 0;
    int padding = 0;
    // Frames before the one that holds FROM (made here or kept), and whether
    // the piece plays to the end of the source (it ends with the source's
    // last frame, or TO lies in what the last frames hold of padding alone,
    // and those are left out).
    int framesBefore = 0;
    bool toTheEnd = false;

    qint64 length() const { return to - from; }
};

// The piece of the source from FROM up to TO, both places in what a gapless
// decoder plays; a TO at or past the end is the end. The scan, of the same
// file, must hold every frame's position (FrameIndex::EveryFrame). Reads the
// frame headers it needs from the file; a file that cannot be read gives a
// problem.
ExactPiece planExactPiece(const MpegFile &file, const MpegScan &scan, const TrackTime &from, const TrackTime &to);

// The piece from FROM up to TO made into a new file at outputPath, with
// `front` (an ID3v2 tag) before it and `back` (an ID3v1 tag) behind it when
// it reaches the end: the bytes planExactPiece and writePiece make. When the
// walk vouches for the source up to a little past FROM, its frames from there
// on are read only once, checked, counted and copied in one pass (for a long
// piece this reads the file once, as a copy does); otherwise, and when
// anything is not as the walk expects, the whole file is scanned first.
// `framesWalkedAhead` is how far past FROM the walk goes before the copy
// takes over (tests make it small).
struct ExactCut
{
    ExactPiece piece; // the problem, when there is one, and nothing written
    CopyResult result;
    bool inOnePass = false; // the frames behind FROM were read only for the copy
};
ExactCut cutExactPiece(const QString &sourcePath, const QString &outputPath, const TrackTime &from,
                       const TrackTime &to, const QByteArray &front, const QByteArray &back,
                       qint64 framesWalkedAhead = 32);
// The same from a source already open: every byte of the piece is read
// through its descriptor, and a source changed since it was opened gives
// ReadFailed rather than a piece.
ExactCut cutExactPiece(const MpegFile &file, const QString &outputPath, const TrackTime &from, const TrackTime &to,
                       const QByteArray &front, const QByteArray &back, qint64 framesWalkedAhead = 32,
                       OutputFile::Existing existing = OutputFile::Existing::Replace);
// The same with the source's tags made for the piece: the ID3v2 tag with
// `edits` over it and the chapters of the piece's span (from where it
// really starts to TO), and the APE and ID3v1 tags behind a piece that
// plays to the end; no tags at all without edits.
ExactCut cutExactPiece(const MpegFile &file, const QString &outputPath, const TrackTime &from, const TrackTime &to,
                       const std::optional<PieceTagEdits> &edits, qint64 framesWalkedAhead = 32,
                       OutputFile::Existing existing = OutputFile::Existing::Replace);
