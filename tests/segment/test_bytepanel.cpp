// Splitting by bytes through the real window: the two bars, "Split File
// Now", naming in both modes, and what the user sees afterwards.

#include "tests/app/MainWindowHarness.h"
#include "tests/app/WindowTexts.h"

#include <QFileInfo>
#include <QTest>
#include <QTimer>

namespace {

// The whole text is compared, in askModeNamesTheFile() as a complete box and in
// outputThatIsTheSourceIsRefused() as the first box's text, so any change to the window's wording
// must be repeated here.
const QString kTrialHint = QStringLiteral(
    "Trial Hint: You have chosen the option to enter your new MP3 split file name and location. You will now "
    "enter that information in the next window. (You can also choose to have it automatically default to a name "
    "and location by using the split options at the bottom of the main window).");
const QString kStartAfterEnd = QStringLiteral(
    "Your starting position cannot be greater then the ending position! Use the scrollbar to adjust the ending "
    "position to a higher number, or lower the starting number with the other scrollbar.");

} // namespace

// Each test builds its own harness and window, drives the real widgets, and then checks the
// recorded message boxes, the files on disk, the history file and the labels. Ranges are
// half-open: start 1000 and end 1100 give the 100 bytes from offset 1000 up to, but not including,
// 1100.
class TestBytePanel : public QObject
{
    Q_OBJECT

    // A window with a source of `size` bytes chosen and the byte panel shown.
    QString prepare(MainWindowHarness &h, qint64 size, bool askMode = false)
    {
        // create() must come before any use of h.window, which the tests dereference as soon as
        // prepare() returns.
        TFrmsplit &w = h.create();
        (askMode ? w.RadAsk : w.RadDefault)->setChecked(true);
        const QString source = h.makeFile(QStringLiteral("song.mp3"), size);
        h.select(source);
        // click() is used because setChecked() would emit toggled() but not clicked().
        w.RadByte->click();
        return source;
    }

    static QByteArray bytes(const QString &path, qint64 from, qint64 count)
    {
        // mid() returns fewer bytes when the range runs past the end of the data, so callers must
        // pass a range that lies inside the source.
        return readBytes(path).mid(from, count);
    }

private slots:
    // Qt Test calls init() before every test function and again before every data row, so the
    // store is also cleared between rows of one test.
    void init() { MainWindowHarness::clearAskStore(); }

    // The bars set the labels; the size follows; an end before the start
    // shows 0.
    void barsSetTheRange()
    {
        MainWindowHarness h;
        prepare(h, 100000);
        TFrmsplit &w = *h.window;

        w.ScrollStart->setValue(1000);
        QCOMPARE(w.LblByteStart->text(), QStringLiteral("1000"));
        // The end bar has not been moved yet, so the end counts as the file size: 100000 - 1000 =
        // 99000.
        QCOMPARE(w.LblRealByte->text(), QStringLiteral("99000"));
        // One step takes the end from 0 to 1. From then on the bar's own value counts instead of
        // the file size, and 1 - 1000 is shown as 0 rather than as a negative number.
        w.ScrollEnd->triggerAction(QAbstractSlider::SliderSingleStepAdd); // the thumb was still at 0
        QCOMPARE(w.LblByteEnd->text(), QStringLiteral("1"));
        QCOMPARE(w.LblRealByte->text(), QStringLiteral("0"));
        w.ScrollEnd->setValue(1100);
        QCOMPARE(w.LblRealByte->text(), QStringLiteral("100"));
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    void barsNeedASource()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        w.RadByte->click();
        w.ScrollStart->setValue(10);
        w.BitBtn1->click();
        // Two boxes are expected, one for moving the bar and one for the split button. Choosing
        // the byte option without a source adds none.
        QCOMPARE(h.dialogs.boxes, (QList<MessageBox>{plainBox(kNeedSource), plainBox(kNeedSource)}));
        QVERIFY(w.LblByteStart->text().isEmpty());
        QVERIFY(w.LblRealByte->text().isEmpty());
    }

    // Every range gives exactly its bytes, cut at the end of the source.
    void splitCopiesExactlyTheRange_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // -1 is a marker for the test body, not a position: the bars are left alone and the whole
        // file is expected.
        QTest::newRow("untouched bars: the whole file") << -1 << -1;
        QTest::newRow("shorter than a block, inside") << 1000 << 1100;
        QTest::newRow("shorter than a block, to the end") << 99900 << 100000;
        // The odd start of 5 keeps the blocks from lining up with the file's own offsets, while
        // the length is still exactly 2 * 8192 = 16384 bytes.
        QTest::newRow("exactly two blocks") << 5 << 5 + 2 * 8192;
        QTest::newRow("a block and one byte") << 0 << 8193;
        QTest::newRow("the last byte") << 99999 << 100000;
    }

    void splitCopiesExactlyTheRange()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        MainWindowHarness h;
        const QString source = prepare(h, 100000);
        TFrmsplit &w = *h.window;
        if (start >= 0) {
            // setValue() silently clamps to the bar's maximum, so the rows ending at 100000 also
            // prove that the bar reaches the file size; a maximum of 99999 would leave the output
            // one byte short.
            w.ScrollEnd->setValue(end);
            w.ScrollStart->setValue(start);
        } else {
            // The expected range replaces the markers here, because the checks below calculate
            // with start and end.
            start = 0;
            end = 100000;
        }

        w.BitBtn1->click();

        const QString output = h.filesFolder() + QStringLiteral("/Split - song.mp3");
        QCOMPARE(readBytes(output), bytes(source, start, end - start));
        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{plainBox(successText(output))});
        QCOMPARE(w.state().OutputPath, output);
        QCOMPARE(w.LblName->text(), QStringLiteral("Split - song.mp3"));
        QCOMPARE(w.LblPath->text(), h.filesFolder() + QLatin1Char('/'));
        QCOMPARE(w.LblNewByte->text(), QString::number(end - start));
        // The line end in the search text keeps Number=1 from also matching Number=10.
        QVERIFY(readBytes(h.historyIni()).contains("Number=1\r\n"));

        // The new-file area shows, the pointer stands beside it.
        for (QPushButton *button : {w.CmdPmp3, w.CmdOmp3, w.CmdSPlay})
            QVERIFY(button->isEnabled());
        // isHidden() reports only the widget's own hidden state, whereas isVisible() would also be
        // false whenever the parent window is not on screen.
        for (QLabel *label : {w.Label5, w.Label6, w.Label7, w.LblNewByte, w.LblName, w.LblPath})
            QVERIFY(!label->isHidden());
        QVERIFY(!w.Image3->isHidden());
        QVERIFY(!w.Image3->pixmap().isNull());
        QVERIFY(w.Image2->isHidden());
        QVERIFY(w.Image4->isHidden());
        QVERIFY(!w.Lblending->isHidden());
    }

    void startNotBelowEndIsRefused_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // Equal positions would give an empty range, so they are refused just like a start above
        // the end.
        QTest::newRow("equal") << 500 << 500;
        QTest::newRow("start above end") << 600 << 500;
    }

    void startNotBelowEndIsRefused()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        MainWindowHarness h;
        prepare(h, 10000);
        TFrmsplit &w = *h.window;
        w.ScrollEnd->setValue(end);
        w.ScrollStart->setValue(start);
        QCOMPARE(w.LblRealByte->text(), QStringLiteral("0"));
        w.BitBtn1->click();
        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{plainBox(kStartAfterEnd)});
        QVERIFY(!QFile::exists(h.filesFolder() + QStringLiteral("/Split - song.mp3")));
        // A refused split leaves the history count at 0.
        QVERIFY(readBytes(h.historyIni()).contains("Number=0\r\n"));
    }

    void splittingTwiceReplacesTheFile()
    {
        MainWindowHarness h;
        const QString source = prepare(h, 50000);
        TFrmsplit &w = *h.window;
        w.BitBtn1->click();
        w.ScrollEnd->setValue(300);
        w.ScrollStart->setValue(200);
        w.BitBtn1->click();
        // The first split wrote 50000 bytes and the second writes 100. The full comparison would
        // fail if the remaining 49900 old bytes were left in the file.
        QCOMPARE(readBytes(h.filesFolder() + QStringLiteral("/Split - song.mp3")), bytes(source, 200, 100));
        // The history counts splits, not distinct output files.
        QVERIFY(readBytes(h.historyIni()).contains("Number=2\r\n"));
        QCOMPARE(h.dialogs.boxes.size(), 2);
    }

    void askModeNamesTheFile_data()
    {
        QTest::addColumn<QString>("answer"); // relative to the files folder; empty: cancel
        QTest::addColumn<QString>("expected");
        QTest::newRow("no extension") << "part" << "part.mp3";
        // The extension is appended, not exchanged, unless the name already ends in mp3 in either
        // case.
        QTest::newRow("other extension") << "part.wav" << "part.wav.mp3";
        QTest::newRow("MP3 in capitals") << "part.MP3" << "part.MP3";
        // The dot in the folder name must not be taken for the start of an extension.
        QTest::newRow("dot in the folder") << "out.old/part" << "out.old/part.mp3";
        QTest::newRow("cancelled: default name") << "" << "Split - song.mp3";
    }

    void askModeNamesTheFile()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        MainWindowHarness h;
        const QString source = prepare(h, 20000, true);
        // The folder has to exist before the split, since creating a file does not create its
        // parent folder.
        QDir(h.filesFolder()).mkdir(QStringLiteral("out.old"));
        // The answer is queued before the click because the save dialog is answered during it. A
        // null string stands for cancelling, after which the split still runs under the default
        // name.
        h.dialogs.saveAnswers.enqueue(answer.isEmpty() ? QString() : h.filesFolder() + QLatin1Char('/') + answer);

        h.window->BitBtn1->click();

        const QString output = h.filesFolder() + QLatin1Char('/') + expected;
        QCOMPARE(readBytes(output), readBytes(source));
        QCOMPARE(h.dialogs.boxes, (QList<MessageBox>{plainBox(kTrialHint), plainBox(successText(output))}));
    }

    // The source is never written, whatever name the output is given.
    void outputThatIsTheSourceIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("same name") << "same";
        QTest::newRow("another spelling") << "spelling";
        QTest::newRow("symbolic link") << "symlink";
        QTest::newRow("hard link") << "hardlink";
    }

    void outputThatIsTheSourceIsRefused()
    {
        QFETCH(QString, kind);
        MainWindowHarness h;
        const QString source = prepare(h, 30000, true);
        const QByteArray before = readBytes(source);
        // The time is kept as well as the bytes, to catch a rewrite that puts back identical
        // contents.
        const QDateTime modified = QFileInfo(source).lastModified();
        TFrmsplit &w = *h.window;
        // With an end of 9000 for a 30000-byte source, a copy onto itself would visibly change the
        // file.
        w.ScrollEnd->setValue(9000);

        QString answer = source;
        const QString dir = h.filesFolder();
        if (kind == QLatin1String("spelling"))
            answer = dir + QStringLiteral("/./") + QStringLiteral("song.mp3");
        else if (kind == QLatin1String("symlink")) {
            answer = dir + QStringLiteral("/link.mp3");
            QVERIFY(QFile::link(source, answer));
        } else if (kind == QLatin1String("hardlink")) {
            answer = dir + QStringLiteral("/hard.mp3");
            // A hard link is a second directory entry for the same file, so resolving paths cannot
            // reveal it as a symbolic link's target can be revealed; the files themselves must be
            // compared. link() returns 0 on success.
            QCOMPARE(::link(QFile::encodeName(source).constData(), QFile::encodeName(answer).constData()), 0);
        }
        h.dialogs.saveAnswers.enqueue(answer);

        w.BitBtn1->click();

        QCOMPARE(readBytes(source), before);
        QCOMPARE(QFileInfo(source).lastModified(), modified);
        QCOMPARE(h.dialogs.boxes.size(), 2);
        QCOMPARE(h.dialogs.boxes[0].text, kTrialHint);
        QCOMPARE(h.dialogs.boxes[1].icon, MessageBox::Icon::Error);
        QVERIFY(h.dialogs.boxes[1].text.contains(QStringLiteral("never altered")));
        QVERIFY(readBytes(h.historyIni()).contains("Number=0\r\n"));
        QVERIFY(!w.CmdPmp3->isEnabled());
        QVERIFY(w.state().CopyFailed);
    }

    // A full disk is a failure: reported with the system's words, no
    // success, no count, no new-file area.
    void fullDiskIsAFailure()
    {
        MainWindowHarness h;
        prepare(h, 30000, true);
        TFrmsplit &w = *h.window;
        const QString full = h.filesFolder() + QStringLiteral("/full.mp3");
        // On Linux /dev/full can be opened, but writes to it fail with ENOSPC, so the error arises
        // during the copy. The link's name already ends in .mp3, so nothing is appended to it.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), full));
        h.dialogs.saveAnswers.enqueue(full);

        w.BitBtn1->click();

        QCOMPARE(h.dialogs.boxes.size(), 2);
        const MessageBox &report = h.dialogs.boxes[1];
        QCOMPARE(report.caption, QStringLiteral("MP3 Parvane"));
        QCOMPARE(report.icon, MessageBox::Icon::Error);
        // The message names the path the user chose, not the device behind the link.
        QVERIFY2(report.text.startsWith(QStringLiteral("Unable to write to ") + full), qPrintable(report.text));
        QVERIFY2(report.text.contains(QStringLiteral("No space left on device")), qPrintable(report.text));
        QVERIFY(readBytes(h.historyIni()).contains("Number=0\r\n"));
        QVERIFY(!w.CmdPmp3->isEnabled());
        QVERIFY(w.LblName->text().isEmpty());
    }

    void movingABarClosesThePreview()
    {
        MainWindowHarness h;
        const QString source = prepare(h, 30000);
        TFrmsplit &w = *h.window;
        // The running preview is set up by hand: player open, flag false, timer active. Without
        // this the checks at the end could pass even if moving the bar did nothing.
        h.previewPlayer->setFileName(source);
        h.previewPlayer->open();
        h.previewPlayer->play();
        w.state().PreviewClosed = false;
        w.Timer3->start();

        w.ScrollEnd->setValue(100);

        QVERIFY(!h.previewPlayer->isOpen());
        QVERIFY(w.state().PreviewClosed);
        QVERIFY(!w.Timer3->isActive());
    }
};

// QTEST_MAIN supplies main() and runs the private slots as tests. Because the Q_OBJECT class is
// defined in a .cpp file, its moc output has to be included after it.
QTEST_MAIN(TestBytePanel)
#include "test_bytepanel.moc"
