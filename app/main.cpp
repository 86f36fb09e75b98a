// MP3 Parvane: cuts a piece out of an MP3 file, byte for byte.

#include "app/MainWindow.h"
#include "batch/BatchCommand.h"
#include "platform/AppError.h"
#include "platform/QtDialogs.h"
#include "platform/XdgShell.h"
#include "playback/AudioFilePlayer.h"
#include "settings/Paths.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The command line's work needs no window: it runs before any display
    // is opened.
    if (const std::optional<int> status = runBatchIfRequested(argc, argv))
        return *status;

    QApplication app(argc, argv);
    QApplication::setApplicationName(kAppTitle);

    QtDialogs dialogs;
    XdgShell shell;

    MainWindowServices services;
    services.dialogs = &dialogs;
    services.shell = &shell;
    services.sourcePlayer = std::make_unique<AudioFilePlayer>();
    services.previewPlayer = std::make_unique<AudioFilePlayer>();
    services.programDir = QCoreApplication::applicationDirPath();
    services.configDir = userConfigDir();

    MainWindow mainWindow(std::move(services));
    dialogs.setParent(&mainWindow.form());

    mainWindow.form().show();
    return app.exec();
}
