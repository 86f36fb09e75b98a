// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// A place in a track as a script writes it: a play time (held in
// microseconds, the finest unit it can be written in), or a count of
// samples from the start.
struct TrackTime
{
    enum class Unit { Microseconds, Samples };
    qint64 value = 0;
    Unit unit = Unit::Microseconds;
    // Counted back from the end of the audio ("end-10s"): the place lies
    // this far before the end.
    bool fromEnd = false;

    // The sample that is playing at this place at the given rate: the one
    // whose span holds the instant (a time is rounded down to a sample).
    // Of a place from the end, the distance from it.
    qint64 toSamples(long rate) const;
    // The sample at this place in audio of `length` samples: for a place
    // from the end, the length less the distance, never before the start.
    qint64 toSamples(long rate, qint64 length) const;
    // For messages: "1500 ms", "1000.5 ms", "66150 samples", "1500 ms
    // before the end".
    QString text() const;
    // The time in whole milliseconds (rounded down); of a count of samples,
    // the count.
    qint64 milliseconds() const { return unit == Unit::Microseconds ? value / 1000 : value; }
};

// The suffix of a count of samples ("44100smp"), chosen so that nobody
// takes it for seconds.
inline constexpr char kSamplesSuffix[] = "smp";

// A place as people type it: a bare whole number is milliseconds ("90500";
// unlike ffmpeg, where it is seconds); with a unit, as ffmpeg reads a
// duration: seconds, milliseconds or microseconds with "s", "ms" or "us" and
// an optional fraction of any number of digits ("30s", "2.5s", "1.0005s",
// "90500ms", "1500us"); [h:]mm:ss[.fff...] ("1:30.5", "1:02:03.250"); or
// samples with "smp" behind them ("44100smp"). Minutes are two digits or
// fewer below 60 when hours are given, any count otherwise; seconds are two
// digits below 60. A fraction finer than a microsecond is dropped, as ffmpeg
// drops it. Nothing when the text is none of these.
std::optional<TrackTime> parseTrackTime(const QString &text);

// A place as parseTrackTime takes it, or one counted back from the end of
// the audio: "end-" and such a place ("end-10s", "end-1:00"), or "end"
// alone for the end itself.
std::optional<TrackTime> parsePlace(const QString &text);

// FROM-TO: two such places joined by a dash, FROM before TO when both are in
// the same unit (a time and a count of samples are compared once the rate
// is known: see isBackwards). Nothing when the text is not of this form; `empty` is set when it
// is but TO is not later than FROM.
// Either place may be one from the end (parsePlace: "end-30s-end"). Or
// FROM+LENGTH, as ffmpeg's -ss and -t (a bare number is milliseconds here): TO is LENGTH after FROM ("1:00+30s");
// where both are in one unit and FROM is counted from the start, TO is
// worked out here, else once the length is known (`toIsLength`).
struct TrackRange
{
    TrackTime from;
    TrackTime to;
    bool toIsLength = false; // `to` is the piece's length, not a place

    // Whether the places can only be found in the audio once its rate and
    // length are known.
    bool needsLength() const { return from.fromEnd || to.fromEnd || toIsLength; }
    // The places as counts of samples, in audio of `length` samples at
    // `rate`.
    TrackRange inSamples(long rate, qint64 length) const;
};
std::optional<TrackRange> parseTrackRange(const QString &text, bool *empty = nullptr);

// The words for a range whose TO comes before its FROM, once the rate has
// turned both into samples (44100smp-500 at 44.1 kHz: 1 s to 0.5 s).
QString backwardsRangeText(const TrackTime &from, const TrackTime &to, long rate);
