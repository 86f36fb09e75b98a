// SPDX-License-Identifier: GPL-3.0-or-later
// The program with its window: loaded by main when the command line asks
// for a window.

#include "app/WindowModule.h"

#include "app/WindowAssembly.h"
#include "base/AppError.h"
#include "cli/CommandLine.h"
#include "window/platform/QtDialogs.h"
#include "window/platform/QtTextPrinter.h"
#include "window/platform/XdgShell.h"
#include "player/AudioFilePlayer.h"
#include "settings/Paths.h"

#include <QApplication>
#include <QTimer>

const char parvaneWindowBuild[] = PARVANE_BUILD_ID;

int parvaneWindowMain(int argc, char *argv[], const QStringList &files)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kAppTitle);
    const QString programDir = programFolder();

    QtDialogs dialogs;
    XdgShell shell;
    QtTextPrinter printer;

    WindowAssembly assembly({.dialogs = &dialogs,
                             .shell = &shell,
                             .printer = &printer,
                             .sourcePlayer = std::make_unique<AudioFilePlayer>(),
                             .previewPlayer = std::make_unique<AudioFilePlayer>(),
                             .programDir = programDir,
                             .configDir = userConfigDir()});
    dialogs.setParent(&assembly.form());

    TFrmsplit &form = assembly.form();
    form.show();
    // A file handed to the program opens once the window is up, so any
    // message stands over it.
    if (!files.isEmpty())
        QTimer::singleShot(0, &form, [&form, files] { form.runCommand([&] { form.OpenGivenFiles(files); }); });
    return app.exec();
}
