// SPDX-License-Identifier: GPL-3.0-or-later
// Splitting by bytes through the real window: the two bars, "Split File
// Now", naming in both modes, and what the user sees afterwards.

#include "tests/app/MainWindowHarness.h"
#include "tests/app/WindowTexts.h"
#include "tests/fakes/FailingSource.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>

namespace {

const QString kTrialHint = QStringLiteral(
    "Trial Hint: You have chosen the option to enter your new MP3 split file name and location. You will now "
    "enter that information in the next window. (You can also choose to have it automatically default to a name "
    "and location by using the split options at the bottom of the main window).");
const QString kStartAfterEnd = QStringLiteral(
    "Your starting position cannot be greater then the ending position! Use the scrollbar to adjust the ending "
    "position to a higher number, or lower the starting number with the other scrollbar.");

} // namespace

class TestBytePanel : public QObject
{
    Q_OBJECT

    // A window with a source of `size` bytes chosen and the byte panel shown.
    QString prepare(MainWindowHarness &h, qint64 size, bool askMode = false)
    {
        TFrmsplit &w = h.create();
        (askMode ? w.RadAsk : w.RadDefault)->setChecked(true);
        const QString source = h.makeFile(QStringLiteral("song.mp3"), size);
        h.select(source);
        w.RadByte->click();
        return source;
    }

    static QByteArray bytes(const QString &path, qint64 from, qint64 count)
    {
        return readBytes(path).mid(from, count);
    }

private slots:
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
        QCOMPARE(w.LblRealByte->text(), QStringLiteral("99000"));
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
        QCOMPARE(h.dialogs.boxes, (QList<MessageBox>{plainBox(kNeedSource), plainBox(kNeedSource)}));
        QVERIFY(w.LblByteStart->text().isEmpty());
        QVERIFY(w.LblRealByte->text().isEmpty());
    }

    // Every range gives exactly its bytes, cut at the end of the source.
    void splitCopiesExactlyTheRange_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("untouched bars: the whole file") << -1 << -1;
        QTest::newRow("shorter than a block, inside") << 1000 << 1100;
        QTest::newRow("shorter than a block, to the end") << 99900 << 100000;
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
            w.ScrollEnd->setValue(end);
            w.ScrollStart->setValue(start);
        } else {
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
        QVERIFY(readBytes(h.historyIni()).contains("Number=1\r\n"));

        // The new-file area shows, the pointer stands beside it.
        for (QPushButton *button : {w.CmdPmp3, w.CmdOmp3, w.CmdSPlay})
            QVERIFY(button->isEnabled());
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
        QCOMPARE(readBytes(h.filesFolder() + QStringLiteral("/Split - song.mp3")), bytes(source, 200, 100));
        QVERIFY(readBytes(h.historyIni()).contains("Number=2\r\n"));
        QCOMPARE(h.dialogs.boxes.size(), 2);
        // The new-file area stays shown and names the new file.
        for (QPushButton *button : {w.CmdPmp3, w.CmdOmp3, w.CmdSPlay})
            QVERIFY(button->isEnabled());
        for (QLabel *label : {w.Label5, w.Label6, w.Label7, w.LblNewByte, w.LblName, w.LblPath})
            QVERIFY(!label->isHidden());
        QCOMPARE(w.LblNewByte->text(), QStringLiteral("100"));
    }

    void askModeNamesTheFile_data()
    {
        QTest::addColumn<QString>("answer"); // relative to the files folder; empty: cancel
        QTest::addColumn<QString>("expected");
        QTest::newRow("no extension") << "part" << "part.mp3";
        QTest::newRow("other extension") << "part.wav" << "part.wav.mp3";
        QTest::newRow("MP3 in capitals") << "part.MP3" << "part.MP3";
        QTest::newRow("dot in the folder") << "out.old/part" << "out.old/part.mp3";
        QTest::newRow("cancelled: default name") << "" << "Split - song.mp3";
    }

    void askModeNamesTheFile()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        MainWindowHarness h;
        const QString source = prepare(h, 20000, true);
        QDir(h.filesFolder()).mkdir(QStringLiteral("out.old"));
        h.dialogs.saveAnswers.enqueue(answer.isEmpty() ? QString() : h.filesFolder() + QLatin1Char('/') + answer);

        h.window->BitBtn1->click();

        const QString output = h.filesFolder() + QLatin1Char('/') + expected;
        QCOMPARE(readBytes(output), readBytes(source));
        QCOMPARE(h.dialogs.boxes, (QList<MessageBox>{plainBox(kTrialHint), plainBox(successText(output))}));
        // The dialog is pointed at the source's folder (it offers the last
        // confirmed name once there is one).
        QCOMPARE(h.dialogs.saveRequests, QStringList{h.filesFolder() + QLatin1Char('/')});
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
        const QDateTime modified = QFileInfo(source).lastModified();
        TFrmsplit &w = *h.window;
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
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), full));
        h.dialogs.saveAnswers.enqueue(full);

        w.BitBtn1->click();

        QCOMPARE(h.dialogs.boxes.size(), 2);
        const MessageBox &report = h.dialogs.boxes[1];
        QCOMPARE(report.caption, QStringLiteral("MP3 Parvane"));
        QCOMPARE(report.icon, MessageBox::Icon::Error);
        QVERIFY2(report.text.startsWith(QStringLiteral("Unable to write to ") + full), qPrintable(report.text));
        QVERIFY2(report.text.contains(QStringLiteral("No space left on device")), qPrintable(report.text));
        QVERIFY(readBytes(h.historyIni()).contains("Number=0\r\n"));
        QVERIFY(!w.CmdPmp3->isEnabled());
        QVERIFY(w.LblName->text().isEmpty());
    }

    // One press on a bar's arrow before a source is chosen: one box, one
    // step of the thumb, and nothing more while the button stays down or
    // after it: the box must not leave the arrow repeating behind it.
    void onePressBeforeASourceGivesOneBox()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        w.RadByte->click();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QPoint rightArrow(w.ScrollStart->width() - 3, w.ScrollStart->height() / 2);

        QTest::mousePress(w.ScrollStart, Qt::LeftButton, Qt::NoModifier, rightArrow);
        // Held past the arrow's wait before it repeats, and several repeats.
        for (int i = 0; i < 5; ++i)
            fireTimers(w.ScrollStart);
        QTest::mouseRelease(w.ScrollStart, Qt::LeftButton, Qt::NoModifier, rightArrow);
        QCoreApplication::processEvents();
        fireTimers(w.ScrollStart);

        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{plainBox(kNeedSource)});
        QCOMPARE(w.ScrollStart->value(), 1);
        QVERIFY(w.LblByteStart->text().isEmpty());

        // The bar still answers the next press as usual.
        QTest::mouseClick(w.ScrollStart, Qt::LeftButton, Qt::NoModifier, rightArrow);
        QCOMPARE(h.dialogs.boxes.size(), 2);
        QCOMPARE(w.ScrollStart->value(), 2);
    }

    // The keyboard alone chooses a range: Tab and a click reach the bars,
    // and the arrow, page, Home and End keys move them.
    void barsAnswerTheKeyboard()
    {
        MainWindowHarness h;
        prepare(h, 100000);
        TFrmsplit &w = *h.window;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));

        w.BitBtn1->setFocus();
        QTest::keyClick(&w, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), w.ScrollEnd);
        QTest::keyClick(&w, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), w.ScrollStart);
        QTest::keyClick(&w, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.ScrollEnd);

        // Left, up and Page Up towards the start; the other way the rest.
        QTest::keyClick(w.ScrollEnd, Qt::Key_End);
        QCOMPARE(w.LblByteEnd->text(), QStringLiteral("100000"));
        QTest::keyClick(w.ScrollEnd, Qt::Key_PageUp);
        QCOMPARE(w.LblByteEnd->text(), QStringLiteral("99900"));
        QTest::keyClick(w.ScrollEnd, Qt::Key_Left);
        QCOMPARE(w.LblByteEnd->text(), QStringLiteral("99899"));
        QTest::keyClick(w.ScrollEnd, Qt::Key_Up);
        QCOMPARE(w.LblByteEnd->text(), QStringLiteral("99898"));
        QTest::keyClick(w.ScrollEnd, Qt::Key_Down);
        QCOMPARE(w.LblByteEnd->text(), QStringLiteral("99899"));

        // A click on the bar gives it the focus too.
        QTest::mouseClick(w.ScrollStart, Qt::LeftButton, Qt::NoModifier, QPoint(w.ScrollStart->width() - 3, 8));
        QCOMPARE(QApplication::focusWidget(), w.ScrollStart);
        QTest::keyClick(w.ScrollStart, Qt::Key_PageDown);
        QTest::keyClick(w.ScrollStart, Qt::Key_Right);
        QCOMPARE(w.LblByteStart->text(), QStringLiteral("102"));
        QTest::keyClick(w.ScrollStart, Qt::Key_Home);
        QCOMPARE(w.LblByteStart->text(), QStringLiteral("0"));
        QCOMPARE(w.LblRealByte->text(), QStringLiteral("99899"));
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    // The page step of 100 bytes moves the bars; it does not size their
    // thumbs, which stay small before a source and for small files.
    void thumbsHaveAnOrdinarySize_data()
    {
        QTest::addColumn<qint64>("size"); // -1: no source yet
        QTest::newRow("no source") << qint64(-1);
        QTest::newRow("200 bytes") << qint64(200);
        QTest::newRow("large file") << qint64(5000000);
    }

    void thumbsHaveAnOrdinarySize()
    {
        QFETCH(qint64, size);
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        if (size >= 0)
            h.select(h.makeFile(QStringLiteral("song.mp3"), size));
        for (QScrollBar *bar : {w.ScrollStart, w.ScrollEnd}) {
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = Qt::Horizontal;
            option.state |= QStyle::State_Horizontal;
            option.minimum = bar->minimum();
            option.maximum = bar->maximum();
            option.sliderPosition = bar->sliderPosition();
            option.sliderValue = bar->value();
            option.singleStep = bar->singleStep();
            option.pageStep = bar->pageStep();
            const QRect groove =
                bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
            const QRect thumb =
                bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
            QVERIFY2(thumb.width() > 0 && thumb.width() * 8 <= groove.width(),
                     qPrintable(QStringLiteral("%1: thumb %2 of %3 px")
                                    .arg(bar->objectName())
                                    .arg(thumb.width())
                                    .arg(groove.width())));
            QCOMPARE(bar->pageStep(), 100);
        }
    }

    // A source that is gone by the time of the split: the box of a source
    // that cannot be read, nothing made, nothing counted.
    void sourceGoneAtSplitTime()
    {
        MainWindowHarness h;
        const QString source = prepare(h, 30000);
        TFrmsplit &w = *h.window;
        QVERIFY(QFile::remove(source));

        w.BitBtn1->click();

        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{plainBox(kCannotRead)});
        QVERIFY(w.state().CopyFailed);
        QVERIFY(!QFile::exists(h.filesFolder() + QStringLiteral("/Split - song.mp3")));
        QVERIFY(readBytes(h.historyIni()).contains("Number=0\r\n"));
        QVERIFY(w.LblName->text().isEmpty());
        QVERIFY(!w.CmdPmp3->isEnabled());
    }

    // A source that has become a FIFO by the time of the split is refused at
    // once, with the box of a source that cannot be read, instead of the
    // window waiting for a writer that never comes.
    void sourceThatIsAFifoIsRefused()
    {
        MainWindowHarness h;
        const QString source = prepare(h, 30000);
        TFrmsplit &w = *h.window;
        QVERIFY(QFile::remove(source));
        QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0644), 0);

        w.BitBtn1->click();

        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{plainBox(kCannotRead)});
        QVERIFY(w.state().CopyFailed);
        QVERIFY(!QFile::exists(h.filesFolder() + QStringLiteral("/Split - song.mp3")));
        QVERIFY(readBytes(h.historyIni()).contains("Number=0\r\n"));
    }

    // A read that fails in the middle of the copy is an error of its own:
    // reported with the system's words, not as a source that cannot be
    // opened; no success, no count, no new-file area.
    void readFailingMidCopyIsReported()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        w.RadDefault->setChecked(true);
        FailingSource source;
        h.select(source.path());
        w.RadByte->click();
        w.RadAsk->setChecked(true);
        const QString output = h.filesFolder() + QStringLiteral("/part.mp3");
        h.dialogs.saveAnswers.enqueue(output);
        w.LblByteStart->setText(QString::number(source.start()));
        w.LblByteEnd->setText(QString::number(source.start() + 4 * 8192));

        w.BitBtn1->click();

        QCOMPARE(h.dialogs.boxes,
                 (QList<MessageBox>{plainBox(kTrialHint),
                                    {MessageBox::Icon::Error, QStringLiteral("MP3 Parvane"),
                                     QStringLiteral("Unable to read from /proc/self/mem: %1.")
                                         .arg(QString::fromLocal8Bit(std::strerror(EIO)))}}));
        QVERIFY(!QFile::exists(output));
        QVERIFY(readBytes(h.historyIni()).contains("Number=0\r\n"));
        QVERIFY(w.LblName->text().isEmpty());
        QVERIFY(!w.CmdPmp3->isEnabled());
    }

    // A split count that cannot be written is reported; the new file is
    // complete and named, but no success follows.
    void splitCountThatCannotBeWrittenIsReported()
    {
        MainWindowHarness h;
        const QString source = prepare(h, 30000);
        TFrmsplit &w = *h.window;
        QVERIFY(QFile::remove(h.historyIni()));
        QVERIFY(QDir().mkdir(h.historyIni())); // a folder where the file should be

        w.BitBtn1->click();

        QCOMPARE(h.dialogs.boxes,
                 (QList<MessageBox>{{MessageBox::Icon::Error, QStringLiteral("MP3 Parvane"),
                                     QStringLiteral("Unable to write to %1.").arg(h.historyIni())}}));
        const QString output = h.filesFolder() + QStringLiteral("/Split - song.mp3");
        QCOMPARE(readBytes(output), readBytes(source));
        QCOMPARE(w.LblName->text(), QStringLiteral("Split - song.mp3"));
        QCOMPARE(w.LblNewByte->text(), QStringLiteral("30000"));
        QVERIFY(!w.CmdPmp3->isEnabled());
        QVERIFY(w.Image3->isHidden());
    }

    // "Split File Now" closes the preview whatever the record says: the
    // preview must not hold the file that is about to be replaced.
    void splitClosesThePreviewUnconditionally()
    {
        MainWindowHarness h;
        const QString source = prepare(h, 30000);
        TFrmsplit &w = *h.window;
        h.playPreview(source, false);

        w.BitBtn1->click();

        QVERIFY(!h.previewPlayer->isOpen());
        QVERIFY(!w.Timer3->isActive());
        QVERIFY(QFile::exists(h.filesFolder() + QStringLiteral("/Split - song.mp3")));
    }

    void movingABarClosesThePreview()
    {
        MainWindowHarness h;
        const QString source = prepare(h, 30000);
        TFrmsplit &w = *h.window;
        h.playPreview(source);

        w.ScrollEnd->setValue(100);

        QVERIFY(!h.previewPlayer->isOpen());
        QVERIFY(w.state().PreviewClosed);
        QVERIFY(!w.Timer3->isActive());
    }

    // A selection that stops before the byte bars are set (a source of
    // 2 GiB or more, a file that had gone) leaves the earlier file's range
    // on them while the window already names the new file: "Split File
    // Now" never cuts that range out of the new file.
    void rangeBelongsToTheFileOfTheBars_data()
    {
        QTest::addColumn<QString>("door");
        QTest::newRow("2 GiB or more") << "large";
        QTest::newRow("a file that had gone") << "gone";
    }

    void rangeBelongsToTheFileOfTheBars()
    {
        QFETCH(QString, door);
        MainWindowHarness h;
        prepare(h, 1000);
        TFrmsplit &w = *h.window;
        w.ScrollStart->setValue(100);
        w.ScrollEnd->setValue(300);

        QString other = h.filesFolder() + QStringLiteral("/gone.mp3");
        if (door == QLatin1String("large")) {
            other = h.filesFolder() + QStringLiteral("/large.mp3");
            QFile file(other);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(3000000000LL)); // sparse
        }
        h.select(other);
        QCOMPARE(h.dialogs.boxes.size(), 1); // why the selection stopped
        QCOMPARE(w.state().SourcePath, other);
        const QStringList filesBefore = QDir(h.filesFolder()).entryList(QDir::Files);

        w.BitBtn1->click();
        QCOMPARE(h.dialogs.boxes.size(), 2);
        if (door == QLatin1String("gone")) {
            QCOMPARE(h.dialogs.boxes[1], plainBox(kCannotRead));
        } else {
            QCOMPARE(h.dialogs.boxes[1],
                     (MessageBox{MessageBox::Icon::Error, QStringLiteral("Error"),
                                 QStringLiteral("The MP3 shown as selected (%1) is not the one the byte bars were set "
                                                "for, because its selection did not finish. Nothing was created. "
                                                "Please select the MP3 file again.")
                                     .arg(other)}));
        }
        QCOMPARE(QDir(h.filesFolder()).entryList(QDir::Files), filesBefore);

        // Once a selection finishes, the bars cut that file.
        const QString song = h.filesFolder() + QStringLiteral("/song.mp3");
        h.select(song);
        w.ScrollStart->setValue(150);
        w.ScrollEnd->setValue(350);
        w.BitBtn1->click();
        QCOMPARE(h.dialogs.boxes.size(), 3);
        QCOMPARE(h.dialogs.boxes[2], plainBox(successText(h.filesFolder() + QStringLiteral("/Split - song.mp3"))));
        QCOMPARE(readBytes(h.filesFolder() + QStringLiteral("/Split - song.mp3")), bytes(song, 150, 200));
    }
};

QTEST_MAIN(TestBytePanel)
#include "test_bytepanel.moc"
