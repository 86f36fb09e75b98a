// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// A track list: the places and titles of a recording's tracks as people
// copy them from a video's description or an album's notes, one a line
// ("0:00 Intro", "3:15 - Second Song", "[12:30] Fourth", "Fifth 17:45"),
// or an Audacity label file ("start<TAB>end<TAB>label", in seconds).

constexpr qint64 kMicrosecondsPerSecond = 1000000;

struct ListedTrack
{
    qint64 start = 0;  // in microseconds from the start of the recording
    QString title;     // empty when the line gives none
    QString timeText;  // the time as the line writes it, for messages
    int line = 0;      // its line, counted from 1

    // The sample playing at the start, at the given rate (rounded down).
    qint64 startSample(long rate) const { return start * rate / kMicrosecondsPerSecond; }
    // A region's end: an Audacity label whose end lies after its start.
    // Nothing for a point, whose track runs to the next one's start.
    std::optional<qint64> end;
    qint64 endSample(long rate) const { return end.value_or(0) * rate / kMicrosecondsPerSecond; }
};

struct TrackList
{
    QList<ListedTrack> tracks;
    bool labels = false; // read as an Audacity label file
    // The lines above the first one with a time (a header such as
    // "Tracklist:"), skipped; counted from 1.
    QList<int> skippedLines;
};

// How a list's times are read: where each track starts, or how long each
// lasts (as album notes give them), one after another from the start.
enum class TimesAre { Starts, Lengths };

struct TrackListResult
{
    TrackList list;
    // Empty when the list was read; otherwise what is wrong, starting
    // "line N: " when one line is to blame.
    QString problem;
    // A list read as Latin-1 that looks like another encoding: its name
    // (see likelyEncoding); empty otherwise.
    QString looksLike;
};

// Reads a list from its bytes (UTF-8, UTF-16 or UTF-32 after a byte-order
// mark, else UTF-8 when valid, else Windows-1252; CR LF, LF or CR). Blank
// lines and lines starting with "#" are skipped, and so are the lines above
// the first that holds a time (a header). The file is a label file when
// that line is one: start and end in seconds (any count of decimals, a dot
// or a comma before them) with a tab after each, then the title; a label
// whose end lies after its start is a region; Audacity's lines of
// frequencies (starting "\") are skipped there. Otherwise each line holds a
// time, [h:]mm:ss[.f...], first (after a number of the line: "1. 19:20
// Title") or last (before a note in parentheses or brackets, which stays in
// the title), in brackets or parentheses or bare, with a dash, colon or bar
// between it and the title. A title that starts with the line's own place
// among the tracks ("1. Title" on the first) leaves that number out. A line
// that holds no time, a bad time, or times that do not rise are errors
// naming their line; read as lengths, each time is a track's length.
// An encoding named (see isTextEncoding) is used when the list has no
// byte-order mark.
TrackListResult parseTrackList(const QByteArray &bytes, const QByteArray &encoding = {},
                               TimesAre times = TimesAre::Starts);

// The same from a file; one larger than 1 MiB, or one that holds NUL
// bytes, is taken for another kind of file.
TrackListResult readTrackList(const QString &path, const QByteArray &encoding = {},
                              TimesAre times = TimesAre::Starts);

// The lines a list skipped above its first time, as a sentence ("line 1,
// above the first line with a time, was skipped"); empty for none.
QString skippedLinesText(const TrackList &list);

// A time in microseconds as a list line writes it: [h:]mm:ss, with the
// fraction of a second when there is one ("1:02:03", "3:15.5").
QString trackListTimeText(qint64 microseconds);
