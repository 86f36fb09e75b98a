// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The modes that cut a recording into many pieces at once: --split-at,
// --split-every, --split-parts, --split-cue, --split-list, --split-chapters
// and --split-silence, with the options they
// share (see batchHelpText).

// What the command line asked for, its values as written.
struct SplitRequest
{
    QString mode;   // the option's name: "split-at", "split-every", "split-parts", "split-cue", "split-list", "split-chapters" or "split-silence"
    QString value;  // its value: the times, the length, the count, the sheet, the list; empty for
                    // split-chapters and split-silence
    QStringList positional;
    std::optional<QString> outputDir;
    std::optional<QString> name;
    std::optional<QString> minSilence;
    std::optional<QString> threshold;
    std::optional<QString> minLength;
    std::optional<QString> snap;
    bool dryRun = false;
    bool noOverwrite = false; // no existing file is replaced: the run refuses before it writes
    bool quiet = false;
    bool wholeFrames = false; // cut at whole frames
    bool tags = true;         // the source's tags, with each piece's own over them
    bool trimSilence = false; // each piece without the quiet at its start and end
    QStringList tagValues;    // --tag NAME=VALUE, each as given
    std::optional<QString> cueEncoding; // the sheet's or the list's encoding, by name
    std::optional<QString> writeCue;    // a cue sheet of the pieces to write
    bool keepLeadIn = false;  // what lies before the first track a piece of its own, number 0
    bool listLengths = false; // a track list's times are the tracks' lengths
};

// Whether the option names one of these modes.
bool isSplitMode(const QString &option);

// Does the work and returns the exit status: 0 done, 1 the work failed, 2 a
// bad value. Messages go to standard error; what was made (or, with
// --dry-run, what would be) to standard output.
int runSplit(const SplitRequest &request);
