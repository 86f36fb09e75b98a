#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// A place in a track as a script writes it: a play time, or a count of
// samples from the start.
struct TrackTime
{
    enum class Unit { Milliseconds, Samples };
    qint64 value = 0;
    Unit unit = Unit::Milliseconds;

    // The sample that is playing at this place at the given rate: the one
    // whose span holds the instant (a time is rounded down to a sample).
    qint64 toSamples(long rate) const;
    // For messages: "1500 ms" or "66150 samples".
    QString text() const;
};

// Whole milliseconds ("90500"), [h:]mm:ss[.fff] ("1:30.5", "1:02:03.250"),
// or samples with an "s" behind them ("44100s"). Minutes are two digits or
// fewer below 60 when hours are given, any count otherwise; seconds are two
// digits below 60; the fraction has one to three digits. Nothing when the
// text is none of these.
std::optional<TrackTime> parseTrackTime(const QString &text);

// FROM-TO: two such places joined by a dash, FROM before TO when both are in
// the same unit (places in different units are compared once the rate is
// known). Nothing when the text is not of this form; `empty` is set when it
// is but TO is not later than FROM.
struct TrackRange
{
    TrackTime from;
    TrackTime to;
};
std::optional<TrackRange> parseTrackRange(const QString &text, bool *empty = nullptr);
