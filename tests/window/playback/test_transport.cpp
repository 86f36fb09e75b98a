// SPDX-License-Identifier: GPL-3.0-or-later
// The listening transport through the real window: the player buttons, the
// step fields, the position bar and the position timer, with a player the
// test drives, and once with the real player and the silent sound driver.

#include "player/AudioFilePlayer.h"
#include "window/playback/ListeningTransport.h"
#include "tests/app/MainWindowHarness.h"
#include "tests/app/WindowTexts.h"

#include <QDialog>
#include <QFocusEvent>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QTest>

namespace {

const QString kPlayFailed = QStringLiteral(
    "An error occurred trying to play the audio file. The file appears to be corrupt or is a format which cannot "
    "be played with this viewer. Please verify that your file has the correct file extension and matches that "
    "audio type.");
const QString kPauseFailed = QStringLiteral(
    "An error occurred trying to pause the file. The file may be corrupt. Please verify that your files are valid "
    "and are not corrupted.");
constexpr qint32 kLength = 240000;

MessageBox noDeviceBox()
{
    return {MessageBox::Icon::Error, QStringLiteral("MP3 Parvane"), QStringLiteral("No MCI device open.")};
}

// One transport command, through the control a user would use.
void run(TFrmsplit &w, const QString &command)
{
    if (command == QLatin1String("Play"))
        w.CmdPlay->click();
    else if (command == QLatin1String("Pause"))
        w.CmdPause->click();
    else if (command == QLatin1String("Stop"))
        w.CmdStop->click();
    else if (command == QLatin1String("Rewind"))
        w.CmdRewind->click();
    else if (command == QLatin1String("Forward"))
        w.CmdForward->click();
    else if (command == QLatin1String("bar arrow"))
        w.ScrollBar1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else if (command == QLatin1String("bar drag")) { // the thumb taken and moved, not yet let go
        w.ScrollBar1->setSliderDown(true);
        w.ScrollBar1->setSliderPosition(w.ScrollBar1->sliderPosition() + 1000);
    } else
        qFatal("no such command: %s", qPrintable(command));
}

// Where a part of the bar (its thumb, an arrow) is drawn.
QPoint centreOf(QScrollBar *bar, QStyle::SubControl part)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.state |= QStyle::State_Horizontal;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar).center();
}

// The step field's value after the user leaves it.
void leave(QSpinBox *field)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(field, &out);
}

} // namespace

class TestTransport : public QObject
{
    Q_OBJECT

    // A window with a source of 240,000 ms chosen.
    static TFrmsplit &prepare(MainWindowHarness &h)
    {
        TFrmsplit &w = h.create();
        const QString source = h.makeFile(QStringLiteral("song.mp3"), 100000);
        h.sourcePlayer->lengths.insert(source, kLength);
        h.select(source);
        return w;
    }

    // Brings the player into a state: "stopped" (just loaded), "playing",
    // "paused", "at the end" (played out, the timer still on).
    static void reach(MainWindowHarness &h, const QString &state)
    {
        TFrmsplit &w = *h.window;
        if (state == QLatin1String("stopped"))
            return;
        w.CmdPlay->click();
        h.sourcePlayer->advance(state == QLatin1String("at the end") ? kLength + 100 : 10000);
        if (state == QLatin1String("paused"))
            w.CmdPause->click();
    }

private slots:
    void init() { MainWindowHarness::clearAskStore(); }

    // Before a source only RequireSource speaks; Stop says nothing.
    void buttonsBeforeASource_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("asksForASource");
        QTest::newRow("Play") << "Play" << true;
        QTest::newRow("Pause") << "Pause" << true;
        QTest::newRow("Rewind") << "Rewind" << true;
        QTest::newRow("Forward") << "Forward" << true;
        QTest::newRow("Stop") << "Stop" << false;
    }

    void buttonsBeforeASource()
    {
        QFETCH(QString, command);
        QFETCH(bool, asksForASource);
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        run(w, command);
        QCOMPARE(h.dialogs.boxes, asksForASource ? QList<MessageBox>{plainBox(kNeedSource)} : QList<MessageBox>{});
        QVERIFY(!w.Timer2->isActive());
        QVERIFY(h.sourcePlayer->seekTargets.isEmpty());
        QCOMPARE(h.sourcePlayer->mode(), MediaPlayer::NotReady);
    }

    // The bar asks for no source: its seek meets a player with nothing open,
    // and what it did to the timer before stays.
    void barBeforeASource_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("timerOn");
        QTest::newRow("an arrow step") << "bar arrow" << true;
        QTest::newRow("a drag") << "bar drag" << false;
    }

    void barBeforeASource()
    {
        QFETCH(QString, command);
        QFETCH(bool, timerOn);
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        run(w, command);
        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{noDeviceBox()});
        QCOMPARE(w.Timer2->isActive(), timerOn);
        // The timer finds nothing to show and leaves the bar where it went.
        fireTimers(w.Timer2);
        QCOMPARE(h.dialogs.boxes.size(), 1);
        QVERIFY(w.ScrollBar1->value() > 0);
    }

    // The thumb dragged with the mouse while the player holds no file: the
    // first move's seek fails and shows its box, which lets go of the bar.
    // One drag is one box: no command runs for that release inside the box,
    // none after it, and the position timer stays off, as the drag's first
    // move left it.
    void dragWhoseSeekFailsShowsOneBox_data()
    {
        QTest::addColumn<bool>("afterFailedOpen");
        QTest::newRow("before a source") << false;
        QTest::newRow("a source played, then one that did not open") << true;
    }

    void dragWhoseSeekFailsShowsOneBox()
    {
        QFETCH(bool, afterFailedOpen);
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        if (afterFailedOpen) {
            h.select(h.makeFile(QStringLiteral("song.mp3"), 100000));
            w.CmdPlay->click();
            h.sourcePlayer->advance(20000);
            QTRY_COMPARE(w.ScrollBar1->value(), 20000);
            const QString bad = h.makeFile(QStringLiteral("bad.mp3"), 5000);
            h.sourcePlayer->unplayable << bad;
            h.select(bad);
            QCOMPARE(h.dialogs.boxes.size(), 1);
            QVERIFY(w.Timer2->isActive()); // the selection leaves it running
        }
        const QList<MessageBox> before = h.dialogs.boxes;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QScrollBar *bar = w.ScrollBar1;
        const QPoint thumb = centreOf(bar, QStyle::SC_ScrollBarSlider);
        QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
        QVERIFY(bar->isSliderDown());
        QTest::mouseMove(bar, thumb + QPoint(40, 0));
        QCOMPARE(h.dialogs.boxes, before + QList<MessageBox>{noDeviceBox()});
        QVERIFY(!bar->isSliderDown());
        QVERIFY(!w.Timer2->isActive());

        // The hand goes on moving and lets go, as over the box.
        QTest::mouseMove(bar, thumb + QPoint(80, 0));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, thumb + QPoint(80, 0));
        QCoreApplication::processEvents();
        fireTimers(bar);
        fireTimers(w.Timer2);
        QCOMPARE(h.dialogs.boxes, before + QList<MessageBox>{noDeviceBox()});
        QVERIFY(!w.Timer2->isActive());
    }

    // An arrow of the bar held down before a source: its step shows a box,
    // and the bar must not go on stepping under it, each step another box.
    void arrowHeldUnderABoxStepsOnce()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QScrollBar *bar = w.ScrollBar1;
        int showing = 0;
        h.dialogs.whileShowing = [&](const MessageBox &) {
            if (showing > 0)
                return; // a box over a box: counted, not shown again
            ++showing;
            QDialog box(&w);
            box.setModal(true);
            // While it shows, the bar's wait before it repeats runs out,
            // and many repeats.
            QTimer::singleShot(0, &box, [&] {
                for (int i = 0; i < 5; ++i)
                    fireTimers(bar);
                box.accept();
            });
            box.exec();
            --showing;
        };

        const QPoint rightArrow = centreOf(bar, QStyle::SC_ScrollBarAddLine);
        QTest::mousePress(bar, Qt::LeftButton, {}, rightArrow);
        // The button still down after the box.
        for (int i = 0; i < 5; ++i)
            fireTimers(bar);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, rightArrow);

        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{noDeviceBox()});
        QCOMPARE(bar->value(), 5);
    }

    // A box that shows while a step field's arrow is held: the field stops
    // stepping when the box comes (the field does so when its window loses
    // the focus), not when the user lets go over the box.
    void stepArrowHeldUnderABoxStepsOnce()
    {
        MainWindowHarness h;
        TFrmsplit &w = prepare(h);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSpinBox *field = w.SpinEdit2;
        QStyleOptionSpinBox opt;
        opt.initFrom(field);
        opt.subControls = QStyle::SC_All;
        const QPoint up =
            field->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, field).center();
        QDialog box(&w);
        box.setModal(true);
        bool focused = false;
        bool shown = false;
        QTimer::singleShot(0, &box, [&] {
            // Once the box has taken the focus, the field's wait before it
            // repeats runs out, and many repeats.
            QTimer::singleShot(0, &box, [&] {
                focused = QTest::qWaitFor([&] { return QApplication::activeWindow() == &box; });
                for (int i = 0; i < 5; ++i)
                    fireTimers(field);
                box.accept();
            });
            box.exec();
            shown = true;
        });
        QTest::mousePress(field, Qt::LeftButton, {}, up);
        QVERIFY(QTest::qWaitFor([&] { return shown; }));
        QVERIFY(focused);
        // The button still down after the box.
        for (int i = 0; i < 5; ++i)
            fireTimers(field);
        QTest::mouseRelease(field, Qt::LeftButton, {}, up);
        QCOMPARE(field->value(), 1501);
    }

    // Which commands switch the position timer on and off, and where they
    // leave the player.
    void timerAndPlayerAfterEachCommand_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("timerOn");
        QTest::addColumn<int>("mode");
        const int playing = MediaPlayer::Playing, paused = MediaPlayer::Paused, stopped = MediaPlayer::Stopped;
        QTest::newRow("Play") << "stopped" << "Play" << true << playing;
        QTest::newRow("Play at the end") << "at the end" << "Play" << true << playing;
        QTest::newRow("Pause while playing") << "playing" << "Pause" << false << paused;
        QTest::newRow("Pause while paused: resume") << "paused" << "Pause" << true << playing;
        QTest::newRow("Pause while stopped: nothing") << "stopped" << "Pause" << false << stopped;
        QTest::newRow("Pause at the end: nothing") << "at the end" << "Pause" << true << stopped;
        QTest::newRow("Stop while playing") << "playing" << "Stop" << false << stopped;
        QTest::newRow("Stop while paused: stays paused") << "paused" << "Stop" << false << paused;
        QTest::newRow("Rewind while playing") << "playing" << "Rewind" << true << stopped;
        QTest::newRow("Forward while playing") << "playing" << "Forward" << true << stopped;
        QTest::newRow("Rewind while stopped") << "stopped" << "Rewind" << true << stopped;
        QTest::newRow("bar drag while playing") << "playing" << "bar drag" << false << stopped;
        QTest::newRow("bar arrow while playing") << "playing" << "bar arrow" << true << stopped;
    }

    void timerAndPlayerAfterEachCommand()
    {
        QFETCH(QString, state);
        QFETCH(QString, command);
        QFETCH(bool, timerOn);
        QFETCH(int, mode);
        MainWindowHarness h;
        TFrmsplit &w = prepare(h);
        reach(h, state);
        run(w, command);
        QCOMPARE(w.Timer2->isActive(), timerOn);
        QCOMPARE(int(h.sourcePlayer->mode()), mode);
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    // Play at the end starts from the beginning; the display follows.
    void playAtTheEndStartsAgain()
    {
        MainWindowHarness h;
        TFrmsplit &w = prepare(h);
        reach(h, QStringLiteral("at the end"));
        QTRY_COMPARE(w.LblCurrent->text(), QString::number(kLength));
        QCOMPARE(w.ScrollBar1->value(), kLength);
        w.CmdPlay->click();
        h.sourcePlayer->advance(700);
        QTRY_COMPARE(w.LblCurrent->text(), QStringLiteral("700"));
        QCOMPARE(w.ScrollBar1->value(), 700);
    }

    // The step goes to the player as it is: no clamp at 0 or at the length.
    void rewindAndForwardTargets_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("shown");
        QTest::newRow("Rewind past 0") << "Rewind" << 600 << 1500 << -900 << 0;
        QTest::newRow("Forward past the end") << "Forward" << kLength - 1000 << 1500 << kLength + 500 << kLength;
        QTest::newRow("Rewind inside") << "Rewind" << 100000 << 35000 << 65000 << 65000;
        QTest::newRow("Forward inside") << "Forward" << 1000 << 1 << 1001 << 1001;
    }

    void rewindAndForwardTargets()
    {
        QFETCH(QString, command);
        QFETCH(int, position);
        QFETCH(int, step);
        QFETCH(int, target);
        QFETCH(int, shown);
        MainWindowHarness h;
        TFrmsplit &w = prepare(h);
        w.SpinEdit1->setValue(step);
        w.SpinEdit2->setValue(step);
        w.CmdPlay->click();
        h.sourcePlayer->advance(position);
        run(w, command);
        QCOMPARE(h.sourcePlayer->seekTargets, QList<qint32>{target});
        // The player stays where the step left it, and the display shows it.
        QTRY_COMPARE(w.LblCurrent->text(), QString::number(shown));
        QCOMPARE(w.ScrollBar1->value(), shown);
        w.CmdPlay->click();
        h.sourcePlayer->advance(50);
        QTRY_COMPARE(w.LblCurrent->text(), QString::number(qMin(shown + 50, kLength)));
    }

    // Pause twice goes on from the same place, with the display running.
    void pauseTwiceResumes()
    {
        MainWindowHarness h;
        TFrmsplit &w = prepare(h);
        w.CmdPlay->click();
        h.sourcePlayer->advance(5000);
        QTRY_COMPARE(w.LblCurrent->text(), QStringLiteral("5000"));
        w.CmdPause->click();
        h.sourcePlayer->advance(1000); // a paused player does not move
        w.CmdPause->click();
        QCOMPARE(h.sourcePlayer->position(), 5000);
        h.sourcePlayer->advance(1000);
        QTRY_COMPARE(w.LblCurrent->text(), QStringLiteral("6000"));
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    // Which commands close a preview that is playing first; Forward lets it
    // play on.
    void previewGuard_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Play") << "Play" << true;
        QTest::newRow("Pause") << "Pause" << true;
        QTest::newRow("Stop") << "Stop" << true;
        QTest::newRow("Rewind") << "Rewind" << true;
        QTest::newRow("Forward") << "Forward" << false;
        QTest::newRow("bar drag") << "bar drag" << true;
        QTest::newRow("bar arrow") << "bar arrow" << true;
    }

    void previewGuard()
    {
        QFETCH(QString, command);
        QFETCH(bool, closes);
        MainWindowHarness h;
        TFrmsplit &w = prepare(h);
        h.playPreview(h.makeFile(QStringLiteral("Split - song.mp3"), 5000));
        run(w, command);
        QCOMPARE(h.previewPlayer->isOpen(), !closes);
        QCOMPARE(w.state().PreviewClosed, closes);
        QCOMPARE(w.Timer3->isActive(), !closes);
        if (!closes)
            QCOMPARE(h.previewPlayer->mode(), MediaPlayer::Playing);
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    // The player follows the thumb exactly while it is dragged; letting go
    // seeks to where it was let go and starts the timer again.
    void dragFollowsTheThumb()
    {
        MainWindowHarness h;
        TFrmsplit &w = prepare(h);
        w.CmdPlay->click();
        QScrollBar *bar = w.ScrollBar1;
        bar->setSliderDown(true);
        bar->setSliderPosition(1000);
        QCOMPARE(w.LblCurrent->text(), QStringLiteral("1000"));
        bar->setSliderPosition(2000);
        QCOMPARE(w.LblCurrent->text(), QStringLiteral("2000"));
        QVERIFY(!w.Timer2->isActive());
        bar->setSliderDown(false);
        QVERIFY(w.Timer2->isActive());
        QCOMPARE(h.sourcePlayer->seekTargets, (QList<qint32>{1000, 2000, 2000}));
        QCOMPARE(h.sourcePlayer->position(), 2000);
    }

    // The same with the mouse: the thumb dragged and let go, then one click
    // on an arrow, which is one step.
    void mouseOnTheBar()
    {
        MainWindowHarness h;
        TFrmsplit &w = prepare(h);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QScrollBar *bar = w.ScrollBar1;
        const QPoint thumb = centreOf(bar, QStyle::SC_ScrollBarSlider);
        QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
        QVERIFY(bar->isSliderDown());
        QTest::mouseMove(bar, thumb + QPoint(100, 0));
        const qint32 dragged = bar->sliderPosition();
        QVERIFY(dragged > 0);
        QCOMPARE(w.LblCurrent->text(), QString::number(dragged));
        QVERIFY(!w.Timer2->isActive());
        QTest::mouseRelease(bar, Qt::LeftButton, {}, thumb + QPoint(100, 0));
        QVERIFY(w.Timer2->isActive());
        QCOMPARE(h.sourcePlayer->seekTargets, (QList<qint32>{dragged, dragged}));

        QTest::mouseClick(bar, Qt::LeftButton, {}, centreOf(bar, QStyle::SC_ScrollBarAddLine));
        QCOMPARE(h.sourcePlayer->seekTargets.last(), dragged + 5);
        QCOMPARE(h.sourcePlayer->seekTargets.size(), 3);
        QCOMPARE(w.LblCurrent->text(), QString::number(dragged + 5));
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    // The thumb taken but not yet moved: the timer does not move it under
    // the user's hand, and the sound goes on.
    void timerLeavesAHeldThumbAlone()
    {
        MainWindowHarness h;
        TFrmsplit &w = prepare(h);
        w.CmdPlay->click();
        w.ScrollBar1->setSliderDown(true);
        h.sourcePlayer->advance(3000);
        QTRY_COMPARE(w.LblCurrent->text(), QStringLiteral("3000"));
        QCOMPARE(w.ScrollBar1->sliderPosition(), 0);
        QCOMPARE(h.sourcePlayer->mode(), MediaPlayer::Playing);
        QVERIFY(h.sourcePlayer->seekTargets.isEmpty());
    }

    void playAndPauseErrors()
    {
        MainWindowHarness h;
        TFrmsplit &w = prepare(h);
        h.sourcePlayer->failing = QStringList{QStringLiteral("play")};
        w.CmdPlay->click();
        QVERIFY(!w.Timer2->isActive());
        h.sourcePlayer->failing.clear();
        w.CmdPlay->click();
        // A pause that fails leaves no player sounding on.
        h.sourcePlayer->failing = QStringList{QStringLiteral("pause")};
        w.CmdPause->click();
        QCOMPARE(h.sourcePlayer->mode(), MediaPlayer::Stopped);
        const MessageBox error{MessageBox::Icon::Error, QStringLiteral("Error"), kPlayFailed};
        QCOMPARE(h.dialogs.boxes, (QList<MessageBox>{error, {error.icon, error.caption, kPauseFailed}}));
    }

    // The steps: whole numbers 1 to 35000, 1500 at start. The field takes
    // what is typed; left with a value outside, it goes back to the nearer
    // limit; a text that is no number counts as 1. Letters cannot be typed.
    void stepFields_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // what the field shows while it has the focus
        QTest::addColumn<int>("read");      // the step used meanwhile
        QTest::addColumn<int>("value");     // once it has lost the focus
        QTest::newRow("a number") << "250" << "250" << 250 << 250;
        QTest::newRow("the upper limit") << "35000" << "35000" << 35000 << 35000;
        QTest::newRow("beyond the upper limit") << "40000" << "40000" << 35000 << 35000;
        QTest::newRow("far beyond it") << "123456789012345678901234" << "123456789012345678901234" << 35000
                                       << 35000;
        QTest::newRow("below the lower limit") << "-20" << "-20" << 1 << 1;
        QTest::newRow("0") << "0" << "0" << 1 << 1;
        QTest::newRow("empty") << "" << "" << 1 << 1;
        QTest::newRow("a lone sign") << "+" << "+" << 1 << 1;
        QTest::newRow("a lone minus") << "-" << "-" << 1 << 1;
        QTest::newRow("letters refused") << "12a" << "12" << 12 << 12;
    }

    void stepFields()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, read);
        QFETCH(int, value);
        MainWindowHarness h;
        TFrmsplit &w = prepare(h);
        QCOMPARE(w.SpinEdit1->value(), 1500);
        QCOMPARE(w.SpinEdit2->value(), 1500);
        w.SpinEdit1->selectAll();
        QTest::keyClick(w.SpinEdit1, Qt::Key_Delete);
        QTest::keyClicks(w.SpinEdit1, typed);
        QCOMPARE(w.SpinEdit1->text(), shown);
        w.CmdPlay->click();
        h.sourcePlayer->advance(50000);
        w.CmdRewind->click();
        QCOMPARE(h.sourcePlayer->seekTargets.last(), 50000 - read);
        leave(w.SpinEdit1);
        QCOMPARE(w.SpinEdit1->value(), value);
        QCOMPARE(w.SpinEdit1->text(), QString::number(value));
        QCOMPARE(w.SpinEdit2->value(), 1500);
    }

    // A click on Rewind takes the focus from the field, which corrects what
    // was typed before the step is taken; the arrows stay within the limits.
    void rewindTakesTheCorrectedStep_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::newRow("beyond the upper limit") << "40000" << 35000;
        QTest::newRow("below the lower limit") << "-20" << 1;
    }

    void rewindTakesTheCorrectedStep()
    {
        QFETCH(QString, typed);
        QFETCH(int, value);
        MainWindowHarness h;
        TFrmsplit &w = prepare(h);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.CmdPlay->click();
        h.sourcePlayer->advance(50000);
        QSpinBox *field = w.SpinEdit1;
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), typed);

        QTest::mouseClick(w.CmdRewind, Qt::LeftButton);
        QVERIFY(w.CmdRewind->hasFocus());
        QCOMPARE(field->text(), QString::number(value));
        QCOMPARE(field->value(), value);
        QCOMPARE(h.sourcePlayer->seekTargets, QList<qint32>{50000 - value});

        field->stepBy(value == 1 ? -1 : 1);
        QCOMPARE(field->value(), value);
    }

    void stepValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("a lone sign") << "-" << 1;
        QTest::newRow("letters") << "12a" << 1;
        QTest::newRow("a number") << "1500" << 1500;
        QTest::newRow("0") << "0" << 1;
        QTest::newRow("above") << "99999999999" << 35000;
        QTest::newRow("below") << "-99999999999" << 1;
        QTest::newRow("blanks around") << " 250 " << 250;
    }

    void stepValue()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(ListeningTransport::stepValue(text), value);
    }

    // The real player on the silent sound driver: the display runs while it
    // plays and holds while it is paused; marks set while it plays give the
    // file's bytes between the two whole percents.
    void realPlayerPlaysPausesAndSplits()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.createWith(std::make_unique<AudioFilePlayer>(), std::make_unique<AudioFilePlayer>());
        w.RadDefault->setChecked(true);
        // Four copies of a short stream make one of about six seconds, time
        // enough to mark on a busy machine.
        const QString source = h.filesFolder() + QStringLiteral("/tone.mp3");
        const QString frames = QStringLiteral(PARVANE_SOURCE_DIR "/tests/data/cbr_noinfo.mp3");
        writeBytes(source, readBytes(frames).repeated(4));
        h.select(source);
        const qint64 length = w.LblEnd->text().toLongLong();
        QVERIFY(length > 6000);

        w.CmdPlay->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.LblCurrent->text().toInt() > 150, 10000);
        w.CmdPause->click();
        const qint32 held = w.MediaPlayer1->position();
        QVERIFY(held > 150);
        QTest::qWait(200);
        QCOMPARE(w.MediaPlayer1->position(), held);
        QCOMPARE(w.MediaPlayer1->mode(), MediaPlayer::Paused);

        w.CmdPause->click();
        w.CmdStart->click();
        const qint64 start = w.LblPosS->text().toLongLong();
        QVERIFY(start >= held);
        QTRY_VERIFY_WITH_TIMEOUT(w.MediaPlayer1->position() > start + 1200, 10000);
        w.CmdEnd->click();
        const qint64 end = w.LblPosE->text().toLongLong();
        QCOMPARE(w.MediaPlayer1->mode(), MediaPlayer::Stopped);

        // Whole percents, then bytes, half to even; no mark here falls on an
        // exact half, where extended precision could decide otherwise.
        const auto halfEven = [](qint64 n, qint64 d) {
            const qint64 q = n / d, r = n % d;
            return 2 * r > d || (2 * r == d && q % 2 != 0) ? q + 1 : q;
        };
        const QByteArray bytes = readBytes(source);
        const qint64 from = halfEven(halfEven(start * 100, length) * bytes.size(), 100);
        const qint64 to = halfEven(halfEven(end * 100, length) * bytes.size(), 100);
        QVERIFY(to > from);
        QCOMPARE(readBytes(h.filesFolder() + QStringLiteral("/Split - tone.mp3")), bytes.mid(from, to - from));
        QCOMPARE(h.dialogs.boxes.size(), 1); // the success message
    }
};

QTEST_MAIN(TestTransport)
#include "test_transport.moc"
