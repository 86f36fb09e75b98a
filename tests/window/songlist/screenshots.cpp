// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the README's pictures of song lists: run under a real X server
// (xvfb-run) as root, it fills a folder, opens the song list window of the
// real main window, writes the text file and shows it, and prints the list
// to a CUPS scheduler of its own, whose document pdftoppm turns into a
// picture of the first page.
//
//   xvfb-run -a -s "-screen 0 640x720x24" env ASAN_OPTIONS=detect_leaks=0
//       build/test/tests/songlist/parvane_songlist_screenshots docs
//
// (one command line; libcups keeps a few allocations to the end, which the
// leak check would report).

#include "app/WindowAssembly.h"
#include "window/platform/QtTextPrinter.h"
#include "window/songlist/SongListWindow.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakePlayer.h"
#include "tests/fakes/FakeShell.h"
#include "tests/fakes/TestFiles.h"
#include "tests/window/songlist/PrivateCups.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

static void snap(QWidget &window, const QString &path)
{
    window.show();
    window.move(0, 0);
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the window was never shown");
    QTest::qWait(300);
    // The window as drawn on the screen, without the frame.
    if (!window.grab().save(path))
        qFatal("cannot save %s", qPrintable(path));
}

int main(int argc, char *argv[])
{
    PrivateCups cups; // before anything asks for printers
    QApplication app(argc, argv);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    const QString music = home.filePath(QStringLiteral("Music"));
    QDir().mkpath(music);
    for (const char *name : {"Tallowmere - Kentucky Rain.mp3", "Tallowmere - Harbour Lights.mp3",
                             "Marrow - Tide.mp3", "Marrow - Salt and Iron.mp3", "Quill - Dawn.mp3", "Quill - Rain.mp3",
                             "\xc3\x89lodie Brun - Le Caf\xc3\xa9.mp3", "intro.mp3", "O'Leary - Don't Wait.mp3",
                             "cover.jpg"})
        writeBytes(music + QLatin1Char('/') + QString::fromUtf8(name), {});

    FakeDialogs dialogs;
    FakeShell shell;
    QtTextPrinter printer;
    WindowAssembly assembled({.dialogs = &dialogs,
                          .shell = &shell,
                          .printer = &printer,
                          .sourcePlayer = std::make_unique<FakePlayer>(),
                          .previewPlayer = std::make_unique<FakePlayer>(),
                          .programDir = home.path(),
                          .configDir = home.filePath(QStringLiteral("config"))});
    TFrmPrint &list = assembled.songListWindow();

    dialogs.folderAnswers.enqueue(music);
    list.BitBtn2->click();
    snap(list, outDir + QStringLiteral("/songlist-window.png"));

    list.CmdOpen->click();
    QPlainTextEdit text;
    text.setWindowTitle(QStringLiteral("Tempfile.txt"));
    text.setPlainText(QString::fromUtf8(readBytes(music + QStringLiteral("/Tempfile.txt"))));
    text.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    text.resize(360, 420);
    snap(text, outDir + QStringLiteral("/songlist-text.png"));
    text.hide();

    if (const QString why = PrivateCups::whyNot(); !why.isEmpty()) {
        qWarning("no printed page: %s", qPrintable(why));
    } else {
        QString error;
        if (!cups.start(error) || !cups.makeQueueDefault())
            qFatal("%s", qPrintable(error));
        list.CmdPrint->click();
        const QString pdf = cups.waitForDocument();
        if (pdf.isEmpty() || !PrivateCups::run({QStringLiteral("pdftoppm"), QStringLiteral("-png"), QStringLiteral("-r"),
                                                QStringLiteral("60"), QStringLiteral("-singlefile"), pdf,
                                                outDir + QStringLiteral("/songlist-printed")}))
            qFatal("the printed page could not be rendered");
    }

    for (const MessageBox &box : dialogs.boxes)
        qInfo("box: %s", qPrintable(box.text));
    return 0;
}
