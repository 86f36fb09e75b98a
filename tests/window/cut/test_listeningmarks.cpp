// SPDX-License-Identifier: GPL-3.0-or-later
// Splitting by listening through the real window: "Set Start Position" and
// "Set End Position" with a player the test places, the file they make
// checked byte for byte against the source.

#include "tests/app/MainWindowHarness.h"
#include "tests/app/WindowTexts.h"

#include <QTest>

namespace {

const QString kNoStart = QStringLiteral(
    "This button tells you where you want to \"end\" the split MP3 file. You have not selected a start position "
    "for splitting, use the start button to identify where to \"begin\" splitting the MP3 file, and then use this "
    "end button to pick an ending position.");
const QString kEndNotAfterStart = QStringLiteral(
    "The \"end\" position must be larger then the \"start\" position. Whenever you click the end position button, "
    "your new MP3 is automatically created. Select your start position first, then always choose the end "
    "position after your start position is set");
const QString kNothingToCopy = QStringLiteral(
    "An error occurred while creating your new file, you may have set the end position before the start "
    "position, or you attempted to create such a small amount of data that the MP3 could not be created. Try "
    "again but set your end point a little further away as it needs a minimum size to create an MP3 this small, "
    "or try using the \"Split by Byte\" option.");

constexpr qint32 kLength = 240000;
constexpr qint64 kSize = 4800000;

} // namespace

class TestListeningMarks : public QObject
{
    Q_OBJECT

    // A window with a source of kSize bytes and kLength ms chosen, saving
    // beside the source.
    static QString prepare(MainWindowHarness &h, qint32 length = kLength)
    {
        TFrmsplit &w = h.create();
        w.RadDefault->setChecked(true);
        const QString source = h.makeFile(QStringLiteral("song.mp3"), kSize);
        h.sourcePlayer->lengths.insert(source, length);
        h.select(source);
        return source;
    }

    // The source plays and has reached the position.
    static void playTo(MainWindowHarness &h, qint32 position)
    {
        if (h.sourcePlayer->mode() != MediaPlayer::Playing)
            h.window->CmdPlay->click();
        h.sourcePlayer->setPosition(position);
    }

    static void mark(MainWindowHarness &h, qint32 start, qint32 end)
    {
        playTo(h, start);
        h.window->CmdStart->click();
        playTo(h, end);
        h.window->CmdEnd->click();
    }

    QString output(const MainWindowHarness &h) const { return h.filesFolder() + QStringLiteral("/Split - song.mp3"); }

private slots:
    void init() { MainWindowHarness::clearAskStore(); }

    void marksNeedASource()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        w.CmdStart->click();
        w.CmdEnd->click();
        QCOMPARE(h.dialogs.boxes, (QList<MessageBox>{plainBox(kNeedSource), plainBox(kNeedSource)}));
        QVERIFY(w.LblPosS->text().isEmpty());
        QVERIFY(w.Lblstarting->isHidden());
    }

    // The start is where the player stands; the sound goes on, and the area
    // of an earlier new file goes away.
    void startRecordsThePosition()
    {
        MainWindowHarness h;
        prepare(h);
        TFrmsplit &w = *h.window;
        w.RadByte->click();
        w.BitBtn1->click(); // an earlier split shows the new-file area
        w.RadListen->click();
        QVERIFY(w.CmdPmp3->isEnabled());
        h.playPreview(output(h));

        playTo(h, 30700);
        w.CmdStart->click();

        QCOMPARE(w.LblPosS->text(), QStringLiteral("30700"));
        QVERIFY(!w.Lblstarting->isHidden());
        QCOMPARE(h.sourcePlayer->mode(), MediaPlayer::Playing);
        QVERIFY(!h.previewPlayer->isOpen());
        QVERIFY(!w.CmdPmp3->isEnabled());
        QVERIFY(w.LblName->isHidden());
        // The end's caption, shown by the earlier split, stays.
        QVERIFY(w.LblPosE->text().isEmpty());
        QVERIFY(!w.Lblending->isHidden());
    }

    // The worked example: 13 % and 40 % of 4,800,000 bytes.
    void splitByListening()
    {
        MainWindowHarness h;
        const QString source = prepare(h);
        TFrmsplit &w = *h.window;
        mark(h, 30700, 95100);

        QCOMPARE(readBytes(output(h)), readBytes(source).mid(624000, 1296000));
        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{plainBox(successText(output(h)))});
        const MainState &state = w.state();
        QCOMPARE(state.StartPercent, 13);
        QCOMPARE(state.EndPercent, 40);
        QCOMPARE(state.SegmentStart, 624000);
        QCOMPARE(state.SegmentLength, 1296000);
        QCOMPARE(w.LblPosS->text(), QStringLiteral("30700"));
        QCOMPARE(w.LblPosE->text(), QStringLiteral("95100"));
        QVERIFY(!w.Lblending->isHidden());
        QVERIFY(w.CmdPmp3->isEnabled());
        // Listening stopped before the file was made.
        QCOMPARE(h.sourcePlayer->mode(), MediaPlayer::Stopped);
        QVERIFY(!w.Timer2->isActive());
        QVERIFY(readBytes(h.historyIni()).contains("Number=1\r\n"));
    }

    // The same start serves again: the second end replaces the first file.
    void twoEndsAfterOneStart()
    {
        MainWindowHarness h;
        const QString source = prepare(h);
        TFrmsplit &w = *h.window;
        mark(h, 30700, 95100);
        playTo(h, 120000); // 50 %
        w.CmdEnd->click();
        QCOMPARE(readBytes(output(h)), readBytes(source).mid(624000, 2400000 - 624000));
        QCOMPARE(h.dialogs.boxes.size(), 2);
        QVERIFY(readBytes(h.historyIni()).contains("Number=2\r\n"));
    }

    void endWithoutAStart()
    {
        MainWindowHarness h;
        prepare(h);
        playTo(h, 5000);
        h.window->CmdEnd->click();
        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{plainBox(kNoStart)});
        QVERIFY(h.window->LblPosE->text().isEmpty());
    }

    // A new source blanks the start: the end asks for one again.
    void newSourceBlanksTheStart()
    {
        MainWindowHarness h;
        const QString source = prepare(h);
        playTo(h, 5000);
        h.window->CmdStart->click();
        h.select(source);
        QVERIFY(h.window->LblPosS->text().isEmpty());
        playTo(h, 9000);
        h.window->CmdEnd->click();
        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{plainBox(kNoStart)});
    }

    void endNotAfterTheStart_data()
    {
        QTest::addColumn<int>("end");
        QTest::newRow("at the start") << 30700;
        QTest::newRow("rewound before the start") << 10000;
    }

    void endNotAfterTheStart()
    {
        QFETCH(int, end);
        MainWindowHarness h;
        prepare(h);
        mark(h, 30700, end);
        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{plainBox(kEndNotAfterStart)});
        QVERIFY(h.window->LblPosE->text().isEmpty());
        QCOMPARE(h.sourcePlayer->mode(), MediaPlayer::Playing);
        QVERIFY(!QFile::exists(output(h)));
    }

    // Marks that fall in the same whole percent hold no byte: nothing is
    // made or counted, and both marks stay for another end further on.
    void marksInOnePercentMakeNothing_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("10.2 % and 10.4 %") << 24480 << 24960;
        QTest::newRow("both round to 100 %") << 239000 << kLength;
        QTest::newRow("both round to 0 %") << 100 << 1000;
    }

    void marksInOnePercentMakeNothing()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        MainWindowHarness h;
        prepare(h);
        TFrmsplit &w = *h.window;
        mark(h, start, end);
        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{plainBox(kNothingToCopy)});
        QVERIFY(!QFile::exists(output(h)));
        QVERIFY(readBytes(h.historyIni()).contains("Number=0\r\n"));
        QCOMPARE(w.LblPosS->text(), QString::number(start));
        QCOMPARE(w.LblPosE->text(), QString::number(end));
        QVERIFY(!w.CmdPmp3->isEnabled());
        QVERIFY(w.Lblending->isHidden());
        QCOMPARE(h.sourcePlayer->mode(), MediaPlayer::Playing);
    }

    // A player that reports no length cannot place the marks in the file.
    void noLengthMakesNothing()
    {
        MainWindowHarness h;
        prepare(h, 0);
        mark(h, 100, 500);
        QCOMPARE(h.dialogs.boxes.size(), 1);
        QCOMPARE(h.dialogs.boxes[0].icon, MessageBox::Icon::Error);
        QVERIFY(h.dialogs.boxes[0].text.contains(QStringLiteral("Nothing was created")));
        QVERIFY(!QFile::exists(output(h)));
        QVERIFY(readBytes(h.historyIni()).contains("Number=0\r\n"));
    }

    // A source chosen again whose file had gone by then: the split cannot
    // read it, and says so; nothing is made.
    void vanishedSourceCannotBeRead()
    {
        MainWindowHarness h;
        prepare(h);
        TFrmsplit &w = *h.window;
        playTo(h, 24000);
        w.CmdStart->click();
        h.select(h.filesFolder() + QStringLiteral("/gone.mp3"));
        QCOMPARE(h.dialogs.boxes.size(), 1); // the size cannot be read
        playTo(h, 120000);
        w.CmdEnd->click();
        QCOMPARE(h.dialogs.boxes.size(), 2);
        QCOMPARE(h.dialogs.boxes[1], plainBox(kCannotRead));
        QCOMPARE(QDir(h.filesFolder()).entryList(QDir::Files), QStringList{QStringLiteral("song.mp3")});
    }

    // A selection that stops before the player loads the new file leaves
    // the earlier file playing (or none) while the window already names the
    // new one. Marks taken on what plays must never cut the file named:
    // both marks refuse, nothing is made, and the start stays as it was.
    void marksBelongToThePlayingFile_data()
    {
        QTest::addColumn<QString>("door");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("2 GiB or more, marks inside the first 2 GiB") << "large" << 24000 << 48000;
        QTest::newRow("2 GiB or more, marks beyond the first 2 GiB") << "large" << 192000 << 216000;
        QTest::newRow("history file not writable") << "history" << 24000 << 48000;
        QTest::newRow("player cannot open it") << "unplayable" << 24000 << 48000;
    }

    void marksBelongToThePlayingFile()
    {
        QFETCH(QString, door);
        QFETCH(int, start);
        QFETCH(int, end);
        MainWindowHarness h;
        prepare(h);
        TFrmsplit &w = *h.window;
        playTo(h, start);
        w.CmdStart->click();

        QString other = h.filesFolder() + QStringLiteral("/other.mp3");
        if (door == QLatin1String("large")) {
            other = h.filesFolder() + QStringLiteral("/large.mp3");
            QFile file(other);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(3000000000LL)); // sparse
        } else {
            h.makeFile(QStringLiteral("other.mp3"), 1000000);
            h.sourcePlayer->lengths.insert(other, kLength);
            if (door == QLatin1String("history")) {
                QVERIFY(QFile::remove(h.historyIni()));
                QVERIFY(QDir().mkdir(h.historyIni())); // a folder where the file should be
            } else {
                h.sourcePlayer->unplayable << other;
            }
        }
        const QStringList filesBefore = QDir(h.filesFolder()).entryList(QDir::Files);
        h.select(other);
        QCOMPARE(h.dialogs.boxes.size(), 1); // why the selection stopped
        QCOMPARE(w.state().SourcePath, other);

        const MessageBox refused{MessageBox::Icon::Error, QStringLiteral("Error"),
                                 QStringLiteral("The MP3 shown as selected (%1) is not the one loaded for "
                                                "listening, because its selection did not finish. No position was "
                                                "marked and nothing was created. Please select the MP3 file again.")
                                     .arg(other)};
        h.sourcePlayer->setPosition(end); // the earlier file plays on, or none
        w.CmdEnd->click();
        QCOMPARE(h.dialogs.boxes.size(), 2);
        QCOMPARE(h.dialogs.boxes[1], refused);
        QVERIFY(w.LblPosE->text().isEmpty());
        QCOMPARE(QDir(h.filesFolder()).entryList(QDir::Files), filesBefore);
        QCOMPARE(w.state().SegmentLength, 0);

        w.CmdStart->click();
        QCOMPARE(h.dialogs.boxes.size(), 3);
        QCOMPARE(h.dialogs.boxes[2], refused);
        QCOMPARE(w.LblPosS->text(), QString::number(start));

        // Once a selection finishes, the marks work again, on that file.
        if (door == QLatin1String("large"))
            return;
        if (door == QLatin1String("history")) {
            QVERIFY(QDir().rmdir(h.historyIni()));
            writeBytes(h.historyIni(), "[Stat]\r\nNumber=0\r\n");
        } else {
            h.sourcePlayer->unplayable.clear();
        }
        h.select(other);
        QCOMPARE(h.dialogs.boxes.size(), 3);
        mark(h, 24000, 48000);
        QCOMPARE(readBytes(h.filesFolder() + QStringLiteral("/Split - other.mp3")),
                 readBytes(other).mid(100000, 100000));
    }
};

QTEST_MAIN(TestListeningMarks)
#include "test_listeningmarks.moc"
