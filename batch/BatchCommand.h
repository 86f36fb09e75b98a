#pragma once

#include <QString>
#include <optional>

// The command line's work without a window: --split-bytes, --split-time,
// --length and --song-list (see batchHelpText, or run mp3parvane --help).
//
// Called first thing in main, before any application object exists. When
// the arguments ask for none of these, returns nothing and touches nothing:
// the window starts. Otherwise it makes a QCoreApplication (no display is
// needed), does the work and returns the exit status: 0 done (what was made
// is printed), 1 the work failed (a message on standard error), 2 a bad
// option or value (a message on standard error, nothing done).
std::optional<int> runBatchIfRequested(int argc, char **argv);

// Flushes standard output and returns status, or 1 in place of a success
// when what was printed could not be written (a message says so).
int finishStandardOutput(int status);

// The options above, for the program's --help.
QString batchHelpText();
