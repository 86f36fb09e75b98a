// SPDX-License-Identifier: GPL-3.0-or-later
// The other way to keep the program and its window in step, measured
// against the module the program loads: the window as an executable of its
// own, which a Qt-Core-only launcher starts (exec) once it has read the
// command line. Built as two programs: window_launcher, which does what the
// program's main does before it loads the window, then execs
// window_program, which runs the same window code as the module.

#include "app/WindowModule.h"
#include "cli/BatchCommand.h"
#include "cli/CommandLine.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
#ifdef PARVANE_WINDOW_LAUNCHER
    if (const std::optional<int> status = runBatchIfRequested(argc, argv))
        return *status;
#endif
    QStringList files;
    if (const std::optional<int> status = answerWithoutWindow(argc, argv, files))
        return *status;
#ifdef PARVANE_WINDOW_LAUNCHER
    const QByteArray window = (programFolder() + QStringLiteral("/window_program")).toLocal8Bit();
    execv(window.constData(), argv);
    std::perror(window.constData());
    return 1;
#else
    return parvaneWindowMain(argc, argv, files);
#endif
}
