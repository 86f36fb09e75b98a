// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the pictures of the about window and of the help page (rendered by
// Qt's own HTML viewer) for docs/: run under a real X server.
//
//   xvfb-run -a -s "-screen 0 1024x1000x24" build/test/tests/info/parvane_info_screenshots docs

#include "window/info/AboutWindow.h"

#include <QApplication>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

static void snap(QWidget &widget, const QString &path)
{
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        qFatal("%s was never shown", qPrintable(path));
    QTest::qWait(300);
    if (!widget.grab().save(path))
        qFatal("cannot save %s", qPrintable(path));
    widget.hide();
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    TFrmabout2 about;
    snap(about, outDir + QStringLiteral("/about.png"));

    // The page beside the built program, with its pictures as installed.
    QTextBrowser page;
    page.setWindowTitle(QStringLiteral("MP3 Parvane help"));
    page.resize(820, 960);
    page.setSource(QUrl::fromLocalFile(QStringLiteral(PARVANE_PROGRAM_DIR "/help.html")));
    snap(page, outDir + QStringLiteral("/help-page.png"));
    return 0;
}
