// The other way to keep the program and its window in step, measured
// against the module the program loads: the window as an executable of its
// own, which a Qt-Core-only launcher starts (exec) once it has read the
// command line. Built as two programs: window_launcher, which does what the
// program's main does before it loads the window, then execs
// window_program, which runs the same window code as the module.

#include "app/WindowModule.h"
#include "batch/BatchCommand.h"
#include "batch/CommandLine.h"

#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
#ifdef PARVANE_WINDOW_LAUNCHER
    if (const std::optional<int> status = runBatchIfRequested(argc, argv))
        return *status;
#endif
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString programDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const CommandLine command = parseCommandLine(arguments, programDir);
    if (command.ends) {
        std::fputs(command.output.toLocal8Bit().constData(), stdout);
        std::fputs(command.error.toLocal8Bit().constData(), stderr);
        return finishStandardOutput(command.exitCode);
    }
#ifdef PARVANE_WINDOW_LAUNCHER
    const QByteArray window = (programDir + QStringLiteral("/window_program")).toLocal8Bit();
    execv(window.constData(), argv);
    std::perror(window.constData());
    return 1;
#else
    return parvaneWindowMain(argc, argv, command.files);
#endif
}
