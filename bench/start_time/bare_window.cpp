// SPDX-License-Identifier: GPL-3.0-or-later
// The reference for start_time.sh: a bare Qt window of the size of the
// program's main window, shown as soon as the application exists. With
// --text it shows one line of text as well, so the start includes what any
// window with text pays once: reading the desktop's font configuration.

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(502, 609);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0)
        (new QLabel(QStringLiteral("Select an MP3 file to split"), &window))->move(10, 10);
    window.show();
    return app.exec();
}
