// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the README's pictures of the main window: run under a real X server
// (xvfb-run), it drives the real window with a real player through the
// states a user passes and saves what the screen shows.
//
//   xvfb-run -a -s "-screen 0 640x720x24" build/test/tests/app/parvane_screenshots docs

#include "app/WindowAssembly.h"
#include "player/AudioFilePlayer.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakeShell.h"
#include "tests/fakes/FakeTextPrinter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

static void snap(TFrmsplit &window, const QString &path)
{
    QTest::qWait(300);
    const QPixmap shot = window.screen()->grabWindow(0, window.x(), window.y(), window.width(), window.height());
    if (!shot.save(path))
        qFatal("cannot save %s", qPrintable(path));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The pictures need no sound: without a sound card the players still play.
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy"); // plays in real time, into nothing
    QDir(home.path()).mkpath(QStringLiteral("Music"));
    const QString song = home.filePath(QStringLiteral("Music/Evening Song.mp3"));
    QFile::copy(QStringLiteral(PARVANE_SOURCE_DIR "/tests/data/cbr.mp3"), song);

    FakeDialogs dialogs;
    FakeShell shell;
    FakeTextPrinter printer;
    WindowAssembly assembled({.dialogs = &dialogs,
                          .shell = &shell,
                          .printer = &printer,
                          .sourcePlayer = std::make_unique<AudioFilePlayer>(),
                          .previewPlayer = std::make_unique<AudioFilePlayer>(),
                          .programDir = home.path(),
                          .configDir = home.filePath(QStringLiteral("config"))});
    TFrmsplit &window = assembled.form();
    window.RadDefault->setChecked(true);
    window.show();
    window.move(0, 0);
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the window was never shown");

    snap(window, outDir + QStringLiteral("/main-start.png"));

    dialogs.openAnswers.enqueue(song);
    window.Cmdselect->click();
    snap(window, outDir + QStringLiteral("/main-selected.png"));

    window.RadByte->click();
    window.ScrollStart->setValue(2400);
    window.ScrollEnd->setValue(16000);
    snap(window, outDir + QStringLiteral("/byte-panel.png"));

    window.BitBtn1->click();
    snap(window, outDir + QStringLiteral("/after-split.png"));

    // The new file plays; the pointer beside the buttons blinks, and is
    // taken when the blink has hidden it (after-split.png shows it).
    window.CmdPmp3->click();
    if (!QTest::qWaitFor([&] { return window.Image3->isHidden(); }, 3000))
        qFatal("the pointer never blinked");
    snap(window, outDir + QStringLiteral("/preview-playing.png"));
    // Listening to a longer song: its frames repeated make one valid stream
    // of about a minute.
    const QString longSong = home.filePath(QStringLiteral("Music/Night Drive.mp3"));
    QFile frames(QStringLiteral(PARVANE_SOURCE_DIR "/tests/data/cbr_noinfo.mp3"));
    QFile longFile(longSong);
    if (!frames.open(QIODevice::ReadOnly) || !longFile.open(QIODevice::WriteOnly))
        qFatal("cannot make %s", qPrintable(longSong));
    const QByteArray stream = frames.readAll();
    for (int i = 0; i < 40; ++i)
        longFile.write(stream);
    longFile.close();
    window.RadListen->click();
    dialogs.openAnswers.enqueue(longSong);
    window.Cmdselect->click();
    window.CmdPlay->click();
    QTest::qWait(1500);
    window.CmdStart->click();
    QTest::qWait(2200);
    snap(window, outDir + QStringLiteral("/listening.png"));

    for (const MessageBox &box : dialogs.boxes)
        qInfo("box: %s", qPrintable(box.text));
    return 0;
}
