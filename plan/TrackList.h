// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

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
};

struct TrackList
{
    QList<ListedTrack> tracks;
    bool labels = false; // read as an Audacity label file
};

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

// Reads a list from its bytes (UTF-8 or UTF-16 after a byte-order mark,
// else UTF-8 when valid, else Latin-1; CR LF, LF or CR). Blank lines and
// lines starting with "#" are skipped. The file is a label file when its
// first line that counts is one: start and end in seconds with a tab after
// each, then the title; Audacity's lines of frequencies (starting "\") are
// skipped there. Otherwise each line holds a time, [h:]mm:ss[.f...], first
// or last, in brackets or parentheses or bare, with a dash, colon or bar
// between it and the title. A line that holds no time, a bad time, or
// times that do not rise are errors naming their line.
// An encoding named (see isTextEncoding) is used when the list has no
// byte-order mark.
TrackListResult parseTrackList(const QByteArray &bytes, const QByteArray &encoding = {});

// The same from a file; one larger than 1 MiB, or one that holds NUL
// bytes, is taken for another kind of file.
TrackListResult readTrackList(const QString &path, const QByteArray &encoding = {});

// A time in microseconds as a list line writes it: [h:]mm:ss, with the
// fraction of a second when there is one ("1:02:03", "3:15.5").
QString trackListTimeText(qint64 microseconds);
