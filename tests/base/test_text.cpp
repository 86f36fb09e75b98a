// The text rules every part of the program shares: one trim for text and
// for a name's bytes, one join of a folder and a file name.

#include "base/Text.h"

#include <QTest>

#include <cerrno>

class TestText : public QObject
{
    Q_OBJECT

private slots:
    void trimBlanks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");

        QTest::newRow("nothing to trim") << "Quill" << "Quill";
        QTest::newRow("blanks and tabs") << " \t Quill \t " << "Quill";
        QTest::newRow("control characters") << QStringLiteral("\x01\x1f" "Quill\x7f\r\n") << QStringLiteral("Quill\x7f");
        QTest::newRow("inner blanks stay") << "  Marrow  Tide " << "Marrow  Tide";
        QTest::newRow("only blanks") << " \t\n " << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no-break space stays") << QStringLiteral("\u00a0Quill\u00a0") << QStringLiteral("\u00a0Quill\u00a0");
        QTest::newRow("letters beyond ASCII") << QStringLiteral(" Żółw ") << QStringLiteral("Żółw");
    }

    // The text and its UTF-8 bytes are trimmed alike.
    void trimBlanks()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(::trimBlanks(text), trimmed);
        QCOMPARE(::trimBlanks(QByteArrayView(text.toUtf8())), trimmed.toUtf8());
    }

    void joinPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");

        QTest::newRow("folder") << "/home/ann/Music" << "Tempfile.txt" << "/home/ann/Music/Tempfile.txt";
        QTest::newRow("folder with a slash") << "/opt/parvane/" << "help.html" << "/opt/parvane/help.html";
        QTest::newRow("root") << "/" << "VE_2.ini" << "/VE_2.ini";
        QTest::newRow("relative") << "music" << "a.mp3" << "music/a.mp3";
        QTest::newRow("no folder") << "" << "zo3rez.ini" << "zo3rez.ini";
    }

    void joinPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(::joinPath(folder, name), path);
    }

    void systemErrorText()
    {
        QVERIFY(!::systemErrorText(ENOENT).isEmpty());
        QVERIFY(::systemErrorText(ENOENT) != ::systemErrorText(EACCES));
    }
};

QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
