// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

// The command line's work without a window: --split-bytes, --split-time
// (CutCommand), the modes that cut many pieces (SplitCommand), --length
// (LengthCommand) and --song-list (SongListCommand); the options are those of
// BatchOptions (see batchHelpText, or run mp3parvane --help).
//
// Called first thing in main, before any application object exists. When
// the arguments ask for none of these, returns nothing and touches nothing:
// the window starts. Otherwise it makes a QCoreApplication (no display is
// needed), reads and checks the options, does the work and returns the exit
// status: 0 done (what was made is printed), 1 the work failed (a message on
// standard error), 2 a bad option or value (a message on standard error,
// nothing done).
std::optional<int> runBatchIfRequested(int argc, char **argv);
