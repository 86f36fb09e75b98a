// The reference for start_time.sh: a bare Qt window of the size of the
// program's main window, shown as soon as the application exists.

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(502, 609);
    window.show();
    return app.exec();
}
