// MP3 Parvane: cuts a piece out of an MP3 file, byte for byte.

#include "app/usplit2.h"
#include "platform/AppError.h"
#include "platform/QtDialogs.h"
#include "platform/XdgShell.h"
#include "playback/AudioFilePlayer.h"
#include "settings/Paths.h"

#include <QApplication>

int main(int argc, char *argv[])
{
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

    TFrmsplit mainWindow(std::move(services));
    dialogs.setParent(&mainWindow);

    // The song list window is created here, hidden, once per run.

    mainWindow.show();
    return app.exec();
}
