// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// Small text rules that several parts of the program share, so that each
// has one meaning everywhere.

// A file name in a folder: joined by one "/" unless the folder already ends
// in one ("/" and "Tempfile.txt" give "/Tempfile.txt"); an empty folder
// gives the name alone.
QString joinPath(const QString &folder, const QString &name);

// The text without blanks and control characters (every code up to and
// including the space) at either end; others, such as a no-break space,
// are kept. The bytes version trims the same ASCII bytes, so it never cuts
// into a multi-byte character.
QString trimBlanks(QStringView text);
QByteArray trimBlanks(QByteArrayView text);

// The text laid out in lines of at most `width` characters, for a
// terminal: each line of it broken between words, a word longer than a
// line left whole on its own; the blanks at a break are dropped.
QString wrapWords(QStringView text, qsizetype width);

// The system's text for an errno value, as the C library words it.
QString systemErrorText(int error);

// "a, b and c", or the first ten and how many more ("a, b, ... j and 5
// more"): names in a message.
QString listOfNames(const QStringList &names);

// Names as the system holds them: bytes, most often UTF-8 but not always (a
// disk written by an older system holds Latin-1 names such as "caf\xe9.mp3").
// fromNameBytes keeps every byte: UTF-8 becomes its characters, and each
// byte that is not part of UTF-8 becomes one of the 128 codes U+DC80 to
// U+DCFF (lone low surrogates, which no UTF-8 text decodes to). nameBytes
// turns those codes back into their bytes and the rest into UTF-8, so
// nameBytes(fromNameBytes(b)) is b for every b. For a name in UTF-8 both are
// QFile's own encodeName and decodeName; text with such codes is for the
// system calls of this program alone (Qt's file classes would change them).
QString fromNameBytes(QByteArrayView bytes);
QByteArray nameBytes(QStringView text);

// Whether the text holds bytes kept by fromNameBytes, that is, a name that
// is not UTF-8.
bool holdsNameBytes(QStringView text);

// The text for a person to read: each kept byte shown as \xNN (caf\xE9.mp3).
QString readableName(QStringView text);
