// The program with its window: loaded by main when the command line asks
// for no work without a window.

#include "batch/CommandLine.h"
#include "app/WindowAssembly.h"
#include "app/WindowModule.h"
#include "batch/BatchCommand.h"
#include "base/AppError.h"
#include "platform/QtDialogs.h"
#include "platform/QtTextPrinter.h"
#include "platform/XdgShell.h"
#include "player/AudioFilePlayer.h"
#include "settings/Paths.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

int parvaneWindowMain(int argc, char *argv[])
{
    // The command line is read before any window exists, so --help and
    // --version work where there is no desktop.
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

    QApplication app(argc, argv);
    QApplication::setApplicationName(kAppTitle);

    QtDialogs dialogs;
    XdgShell shell;
    QtTextPrinter printer;

    WindowAssembly mainWindow({.dialogs = &dialogs,
                           .shell = &shell,
                           .printer = &printer,
                           .sourcePlayer = std::make_unique<AudioFilePlayer>(),
                           .previewPlayer = std::make_unique<AudioFilePlayer>(),
                           .programDir = programDir,
                           .configDir = userConfigDir()});
    dialogs.setParent(&mainWindow.form());

    TFrmsplit &form = mainWindow.form();
    form.show();
    // A file handed to the program opens once the window is up, so any
    // message stands over it.
    if (!command.files.isEmpty())
        QTimer::singleShot(0, &form, [&form, files = command.files] {
            form.runCommand([&] { form.OpenGivenFiles(files); });
        });
    return app.exec();
}
