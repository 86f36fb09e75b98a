// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <span>

// What the program was asked on its command line: to start its window
// (with the files handed to it, if any), or to print something and end.
struct CommandLine
{
    bool ends = false;   // print, then end without a window
    int exitCode = 0;
    QString output;      // for standard output
    QString error;       // for standard error
    QStringList files;   // files handed to the program, to open as the source
};

// An option of the program itself, beside those of the work without a
// window: its one-letter name, its name, and what --help, the manual page
// and the help page say of it.
struct ProgramOption
{
    const char *shortName;
    const char *name;
    const char *help;
};
std::span<const ProgramOption> programOptions();

// What --help, the manual page and the help page say of the file the
// window opens.
inline constexpr char kFileArgumentHelp[] = "An MP3 file to open as the source.";

// Reads the program's arguments (the first one names the program): --help
// and --version print and end; an option it does not know ends with a
// message and status 2; the rest are files. programDir is the program's
// folder, whose help page --help names. Every option of the program is set
// up here, in one place.
CommandLine parseCommandLine(const QStringList &arguments, const QString &programDir);

// The program's own folder, also when it was started through a link.
QString programFolder();

// The command line of a program that would start its window: when it asks
// for no window (--help, --version, an option it does not know), prints the
// answer and returns the exit status; otherwise returns nothing and sets
// files to the files to open.
std::optional<int> answerWithoutWindow(int argc, char *argv[], QStringList &files);
