// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A small text file a user wrote or downloaded (a cue sheet, a track list):
// its bytes read whole, its encoding, its lines.

// Whether a text encoding of that name is known ("windows-1251",
// "Shift_JIS", "GBK", "KOI8-R", ...: the names ICU takes).
bool isTextEncoding(const QByteArray &name);

// The text: UTF-8 or UTF-16 after their byte-order mark, otherwise in the
// encoding named, when one is (see isTextEncoding), otherwise UTF-8 when
// the bytes are valid UTF-8, else Latin-1.
QString decodedText(const QByteArray &bytes, const QByteArray &encoding = {});

// For a text that is not valid UTF-8: the one of a few common encodings of
// other scripts it looks like (windows-1251 for Cyrillic, Shift_JIS,
// EUC-KR, GBK, or windows-1252 when it holds the characters in which that
// differs from Latin-1), or empty when it looks like none of them. A guess
// from the letters each would give, never certain.
QString likelyEncoding(const QByteArray &bytes);

struct TextLines
{
    // Its lines (ending in CR LF, LF or CR), as decodedText reads them.
    QStringList lines;
    // Read as Latin-1: neither UTF-8 nor in an encoding given.
    bool readAsLatin1 = false;
    // A text read as Latin-1 (neither UTF-8 nor given an encoding) whose
    // bytes look like another encoding: its name; empty otherwise.
    QString looksLike;
    // Set, and no lines, when it holds NUL bytes outside UTF-16: "this is
    // not a KIND: it holds binary data".
    QString problem;
};
TextLines textLines(const QByteArray &bytes, const QByteArray &encoding, const QString &kind);

// Reads a small text file whole into bytes: empty when it was read, else
// why not ("this is not a KIND: it is larger than 1 MiB" beyond that).
QString readSmallTextFile(const QString &path, QByteArray *bytes, const QString &kind);

// A problem of one line: "line N: TEXT".
QString lineProblem(int line, const QString &text);
