// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// What the command line says, and how: every text goes out as nameBytes
// gives it, so a name that was given as bytes that are not UTF-8 is printed
// as those bytes.

// The exit status of the work without a window.
enum ExitStatus { Done = 0, Failed = 1, BadUsage = 2 };

// Standard output, as the work makes it: text or bytes already made (a
// song list's lines, the names' own bytes). It goes out as it is made, so
// that a script sees the messages in order with what the work printed
// before.
void printOut(const QByteArray &bytes);
void printOut(const QString &text);

// Standard error, behind the program's name ("mp3parvane: ").
void printError(const QString &text);

// A line on standard error; returns Failed: the work failed.
int fail(const QString &text);

// A line on standard error and where to find the options; returns
// BadUsage: an option or a value is wrong, and nothing was done.
int badUsage(const QString &text);

// The report of what was made: on standard output, unless the work itself
// went there, which then carries the work's bytes and nothing else (the
// report goes to standard error, as it is, without the program's name).
void report(const QString &text, const QString &outputPath);

// What a cut says it made: "Made NAME (N bytes)" for a file, "Written to
// NAME (N bytes)" for a device, a pipe or a descriptor, which keep nothing
// as a file.
QString madeText(const QString &outputPath, qint64 bytes);

// The refusal to print the report into a file the work reads (standard
// output redirected into the source: ">> song.mp3"); returns Failed.
int reportIntoReadFile(const QString &name);

// The refusal of --no-overwrite to replace the file at path; returns Failed.
int keptExisting(const QString &path);

// What is said once of a source of layer I or II: that its frames stand
// alone, so that its piece (onePiece) or its pieces are cut at frames.
QString framesStandAloneText(const QString &sourcePath, int layer, bool onePiece);
