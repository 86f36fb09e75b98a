// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// The program with its window lives in a module of its own, beside the
// program, which loads it only when the command line asks for a window: the
// command line's work, --help and --version then run without the window's
// libraries.

#define PARVANE_EXPORT extern "C" __attribute__((visibility("default")))

// The build the module belongs to. The program refuses a module whose build
// is not its own: the two share C++ types, so a module left over from
// another build could crash the program rather than fail cleanly.
PARVANE_EXPORT const char parvaneWindowBuild[];

// Runs the window, with files (already read from the command line) to open
// as the source, and returns the program's exit status.
PARVANE_EXPORT int parvaneWindowMain(int argc, char *argv[], const QStringList &files);

// The module's file name, beside the program.
#define PARVANE_WINDOW_MODULE "mp3parvane-window.so"
