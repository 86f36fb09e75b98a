#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MP3 Parvane"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("MP3 Parvane"));
    window.resize(502, 609);
    window.show();
    return app.exec();
}
