// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

// The command line's work without a window: --split-bytes, --split-time,
// the modes that cut many pieces (SplitCommand), --length and --song-list (see batchHelpText, or run mp3parvane --help).
//
// Called first thing in main, before any application object exists. When
// the arguments ask for none of these, returns nothing and touches nothing:
// the window starts. Otherwise it makes a QCoreApplication (no display is
// needed), does the work and returns the exit status: 0 done (what was made
// is printed), 1 the work failed (a message on standard error), 2 a bad
// option or value (a message on standard error, nothing done).
std::optional<int> runBatchIfRequested(int argc, char **argv);

// Writes to standard output, keeping the reason of the first write that
// fails for finishStandardOutput.
void writeStandardOutput(QByteArrayView bytes);

// Flushes standard output and returns status, or 1 in place of a success
// when what was printed could not be written (a message says so).
int finishStandardOutput(int status);

// The options above, for the program's --help.
QString batchHelpText();

// One option of the work without a window.
struct BatchOption
{
    enum class Role {
        Work,         // asks for a kind of work
        WorkOnSource, // asks for a kind of work on one SOURCE file
        WorkOnSourceIfGiven, // the same, where the work can also find its SOURCE itself
        Modifier,     // changes the work of the options named in worksWith
    };
    const char *name;      // without the leading "--"
    const char *valueName; // the value it takes, as --help names it; nullptr for a switch
    Role role;
    const char *worksWith; // a modifier's works, their names separated by blanks
    const char *excludes;  // an option that cannot be used together with this one, or nullptr
    const char *help;      // its lines in --help, "\n" between them
};

// Every option of the work without a window, in the order --help lists
// them: the one table from which the options are parsed, --help is written,
// and a command line is told apart from one for the window.
std::span<const BatchOption> batchOptions();

// Whether the arguments (the first one names the program) ask for work
// without a window: one of them, before any "--", is an option of the table
// ("--NAME" or "--NAME=VALUE"). Everything else goes to the window.
bool requestsBatch(const QStringList &arguments);
