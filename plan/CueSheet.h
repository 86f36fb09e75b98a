// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// A cue sheet: the tracks of one recording, each from its INDEX 01, with
// the titles and performers the sheet gives.

// Cue sheet times count CD frames: 75 to a second.
constexpr qint64 kCueFramesPerSecond = 75;

struct CueTrack
{
    int number = 0;       // as the TRACK line gives it
    qint64 start = 0;     // INDEX 01, in CD frames
    QString title;        // empty when the track has none
    QString performer;
    int line = 0;         // the TRACK line, counted from 1

    // The sample at the start, at the given rate (rounded down).
    qint64 startSample(long rate) const { return start * rate / kCueFramesPerSecond; }
};

struct CueSheet
{
    QString title;        // the album's: TITLE before the first TRACK
    QString performer;    // the album's: PERFORMER before the first TRACK
    // The FILE line's name as the bytes written (a sheet in Latin-1 names
    // its file in Latin-1: those bytes, see fromNameBytes); empty without one.
    QString file;
    int fileLine = 0;     // the FILE line, counted from 1
    QList<CueTrack> tracks;
};

// What reading a sheet gives: the sheet, or why it is not one.
struct CueSheetResult
{
    CueSheet sheet;
    // Empty when the sheet was read; otherwise what is wrong, starting
    // "line N: " when one line is to blame.
    QString problem;
    // A sheet read as Latin-1 (neither UTF-8 nor given an encoding) whose
    // bytes look like another encoding: its name; empty otherwise.
    QString looksLike;
};

// Whether a text encoding of that name is known ("windows-1251",
// "Shift_JIS", "GBK", "KOI8-R", ...: the names ICU takes).
bool isTextEncoding(const QByteArray &name);

// The sheet's text: UTF-8 or UTF-16 after their byte-order mark, otherwise
// in the encoding named, when one is (see isTextEncoding), otherwise UTF-8
// when the bytes are valid UTF-8, else Latin-1.
QString cueSheetText(const QByteArray &bytes, const QByteArray &encoding = {});

// For a text that is not valid UTF-8: the one of a few common encodings of
// other scripts it looks like (windows-1251 for Cyrillic, Shift_JIS,
// EUC-KR, GBK, or windows-1252 when it holds the characters in which that
// differs from Latin-1), or empty when it looks like none of them. A guess
// from the letters each would give, never certain.
QString likelyEncoding(const QByteArray &bytes);

// Reads a sheet from its bytes. Lines may end in CR LF, LF or CR. Known
// commands other than FILE, TRACK, INDEX, TITLE and PERFORMER (REM, FLAGS,
// ISRC, PREGAP, CD-TEXT fields, ...) are passed over; anything else, a bad
// time, a track or an index out of order, a track without INDEX 01, or a
// second FILE is an error naming its line.
CueSheetResult parseCueSheet(const QByteArray &bytes, const QByteArray &encoding = {});

// The same from a file. A sheet larger than 1 MiB, or one that holds NUL
// bytes, is taken for another kind of file.
CueSheetResult readCueSheet(const QString &path, const QByteArray &encoding = {});

// Reads a small text file (a sheet, a track list) whole into bytes: empty
// when it was read, else why not ("it is larger than 1 MiB" beyond that).
QString readSmallTextFile(const QString &path, QByteArray *bytes);

// A time in CD frames as a sheet writes it: mm:ss:ff.
QString cueTimeText(qint64 frames);

// The sheet as text that parseCueSheet reads back as the same sheet: UTF-8,
// CR LF, the album's PERFORMER and TITLE (when given), FILE "name" MP3, and
// each track's TRACK nn AUDIO, TITLE, PERFORMER (when given) and INDEX 01.
// Line breaks in a value become blanks.
QByteArray cueSheetBytes(const CueSheet &sheet);

// A sample as a sheet's time: CD frames, to the nearest.
qint64 cueFramesOf(qint64 sample, long rate);
