// SPDX-License-Identifier: GPL-3.0-or-later
// The text rules every part of the program shares: one trim for text and
// for a name's bytes, one join of a folder and a file name, names that are
// not UTF-8 carried through text and back.

#include "base/Text.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cerrno>

// Pins down the shared text helpers mostly by tables: a slot ending in _data fills the rows, and
// Qt Test runs the slot of the same name once for each row, which fetches its columns and
// compares. Columns are fetched by name and type, so a change to a table must be matched in its
// slot. Several slots bear the names of the global functions they test and hide them inside the
// class; the leading :: reaches the function, where a bare name would find the slot. The random
// names and the system error texts run without a table.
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
        // The trim stops at DEL (0x7f): the CR and LF after it go, while DEL itself stays.
        QTest::newRow("control characters") << QStringLiteral("\x01\x1f" "Quill\x7f\r\n") << QStringLiteral("Quill\x7f");
        QTest::newRow("inner blanks stay") << "  Marrow  Tide " << "Marrow  Tide";
        QTest::newRow("only blanks") << " \t\n " << "";
        QTest::newRow("empty") << "" << "";
        // QString::trimmed() would strip U+00A0, so it cannot stand in for this trim.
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

    void wrapWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("wrapped");

        // The width is inclusive: these 14 characters fill a line of 14, and at 13 the last word
        // moves down.
        QTest::newRow("fits") << "copy the bytes" << 14 << "copy the bytes";
        QTest::newRow("broken between words") << "copy the bytes of SOURCE" << 14 << "copy the bytes\nof SOURCE";
        QTest::newRow("a word one too long for the line") << "copy the bytes" << 13 << "copy the\nbytes";
        // The middle word has 20 characters for a width of 8; it gets a line of its own and is
        // never split.
        QTest::newRow("a word longer than a line") << "see {artist}/{album}/{n} here" << 8
                                                   << "see\n{artist}/{album}/{n}\nhere";
        // "one two" is exactly 7 wide once its run of three blanks counts as one.
        QTest::newRow("blanks at a break dropped") << "one   two  three" << 7 << "one two\nthree";
        QTest::newRow("lines kept") << "one two\nthree\n\nfour" << 40 << "one two\nthree\n\nfour";
        QTest::newRow("empty") << "" << 10 << "";
    }

    void wrapWords()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, wrapped);
        QCOMPARE(::wrapWords(text, width), wrapped);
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
        // An empty folder adds no slash, since "/zo3rez.ini" would name a file in the root.
        QTest::newRow("no folder") << "" << "zo3rez.ini" << "zo3rez.ini";
    }

    void joinPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(::joinPath(folder, name), path);
    }

    void nameBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text"); // what fromNameBytes makes of them
        QTest::addColumn<QString>("shown");

        // A byte that is not part of valid UTF-8 is carried as a lone low surrogate, 0xE9 as
        // U+DCE9. Valid UTF-8 never decodes to one, so the way back is unambiguous.
        const auto kept = [](int byte) { return QString(QChar(char16_t(0xDC00 + byte))); };
        QTest::newRow("ASCII") << QByteArray("song.mp3") << "song.mp3" << "song.mp3";
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xe2\x80\x93 \xf0\x9f\x8e\xb5.mp3")
                               << QStringLiteral("caf\u00e9 \u2013 \U0001F3B5.mp3")
                               << QStringLiteral("caf\u00e9 \u2013 \U0001F3B5.mp3");
        QTest::newRow("Latin-1") << QByteArray("caf\xe9.mp3") << "caf" + kept(0xe9) + ".mp3" << "caf\\xE9.mp3";
        QTest::newRow("a stray continuation byte") << QByteArray("a\x80") << "a" + kept(0x80) << "a\\x80";
        QTest::newRow("a sequence cut off") << QByteArray("\xe2\x80") << kept(0xe2) + kept(0x80) << "\\xE2\\x80";
        // Decoded loosely, C0 AF gives 0x2F, a slash: the name would gain a separator and come
        // back as one byte.
        QTest::newRow("an overlong slash") << QByteArray("\xc0\xaf") << kept(0xc0) + kept(0xaf) << "\\xC0\\xAF";
        // These bytes would decode to U+DC80, the very mark for a kept 0x80, and return as one
        // byte instead of three.
        QTest::newRow("an encoded surrogate") << QByteArray("\xed\xb2\x80") << kept(0xed) + kept(0xb2) + kept(0x80)
                                              << "\\xED\\xB2\\x80";
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80")
                                       << kept(0xf4) + kept(0x90) + kept(0x80) + kept(0x80)
                                       << "\\xF4\\x90\\x80\\x80";
        // U+10080 is D800 DC80 in UTF-16. Only the high half before it tells this DC80 from a kept
        // 0x80, so the way back must look at pairs.
        QTest::newRow("a character whose low half looks like a kept byte")
            << QByteArray("\xf0\x90\x82\x80") << QStringLiteral("\U00010080") << QStringLiteral("\U00010080");
        QTest::newRow("empty") << QByteArray() << "" << "";
    }

    // Every name's bytes come back from the text made of them; a name in
    // UTF-8 is the text QFile makes of it.
    void nameBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // Both directions are held against the table, so errors that cancel out in a round trip
        // still show.
        QCOMPARE(fromNameBytes(bytes), text);
        QCOMPARE(::nameBytes(text), bytes);
        QCOMPARE(readableName(text), shown);
        // Malformed input decodes to U+FFFD, which encodes to other bytes, so only valid UTF-8
        // survives this round trip.
        const bool utf8 = QString::fromUtf8(bytes).toUtf8() == bytes;
        QCOMPARE(holdsNameBytes(text), !utf8);
        if (utf8)
            QCOMPARE(text, QFile::decodeName(bytes));
    }

    void nameBytesOfRandomNames()
    {
        // The fixed seed gives the same names on every run, so a failure can be repeated.
        QRandomGenerator random(18);
        for (int round = 0; round < 20000; ++round) {
            // Lengths run from 0 to 11, the empty name included.
            QByteArray bytes(int(random.bounded(12)), '\0');
            for (char &c : bytes)
                c = char(random.bounded(256));
            QCOMPARE(::nameBytes(fromNameBytes(bytes)), bytes);
        }
    }

    void systemErrorText()
    {
        // Only presence and difference are checked, which leaves the wording free.
        QVERIFY(!::systemErrorText(ENOENT).isEmpty());
        QVERIFY(::systemErrorText(ENOENT) != ::systemErrorText(EACCES));
    }
};

QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
