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

// The text: UTF-8, UTF-16 or UTF-32 after their byte-order mark, otherwise
// in the encoding named, when one is (see isTextEncoding), otherwise UTF-8
// when the bytes are valid UTF-8, else Windows-1252 (what is called
// "Latin-1" is read so, as web browsers do: its 0x80-0x9F are quotes,
// dashes and the euro sign in practice, never control characters).
QString decodedText(const QByteArray &bytes, const QByteArray &encoding = {});

// Bytes as Windows-1252, every byte one character (the five it leaves free
// as in Latin-1), and back (a character it has no byte for as "?").
QString windows1252Text(const QByteArray &bytes);
QByteArray windows1252Bytes(const QString &text);

// For a text that is not valid UTF-8: the encoding uchardet takes it for,
// when that is another than Windows-1252, Latin-1 or ASCII (windows-1251,
// Shift_JIS, GB18030, EUC-KR, KOI8-R, ...: a name isTextEncoding knows),
// else empty. A guess, never certain.
QString likelyEncoding(const QByteArray &bytes);

struct TextLines
{
    // Its lines (ending in CR LF, LF or CR), as decodedText reads them.
    QStringList lines;
    // Read as Windows-1252 ("Latin-1"): neither UTF-8 nor in an encoding
    // given, nor after a byte-order mark.
    bool readAsLatin1 = false;
    // A text read as Windows-1252 whose bytes look like another encoding
    // (see likelyEncoding): its name; empty otherwise.
    QString looksLike;
    // Set, and no lines, when it holds NUL bytes outside UTF-16 and UTF-32
    // (after a byte-order mark, or named): "this is not a KIND: it holds
    // binary data", with the encoding to give when it looks like one.
    QString problem;
};
TextLines textLines(const QByteArray &bytes, const QByteArray &encoding, const QString &kind);

// Reads a small text file whole into bytes: empty when it was read, else
// why not ("this is not a KIND: it is larger than 1 MiB" beyond that).
QString readSmallTextFile(const QString &path, QByteArray *bytes, const QString &kind);

// A problem of one line: "line N: TEXT".
QString lineProblem(int line, const QString &text);
