#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

struct MpegScan;

// Cutting an MP3 file at frame boundaries by play time. No widget, no
// decoding: the times are placed with the frame walk's offsets.

// A play time as written on the command line: whole milliseconds ("90500")
// or [h:]mm:ss[.fff] ("1:30.5", "1:02:03.250"). Minutes are two digits or
// fewer below 60 when hours are given, any count otherwise; seconds are two
// digits below 60; the fraction has one to three digits. Nothing when the
// text is none of these.
std::optional<qint64> parseTimeMs(const QString &text);

// The bytes of one piece of the source: from start up to end (not included).
struct FrameCut
{
    qint64 start = 0;
    qint64 end = 0;
    // Why no piece can be cut; empty when start and end hold it.
    QString problem;
};

// The piece from the first byte of the frame that plays at fromMs up to the
// first byte of the frame that plays at toMs; when toMs is at or past the
// length, up to the end of the audio (the tags at the end stay out). A piece
// from the first frame starts at byte 0, so whatever comes before the audio
// (an ID3v2 tag) comes along, as in a cut by bytes. The scan must hold every
// frame's offset (FrameIndex::EveryFrame). Times must not be negative and
// fromMs must be below toMs.
FrameCut cutAtFrames(const MpegScan &scan, qint64 fromMs, qint64 toMs);
