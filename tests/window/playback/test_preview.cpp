// SPDX-License-Identifier: GPL-3.0-or-later
// Hearing the new file through the real window: "Play New MP3" in the
// second player while the pointer blinks, "Play With Default Player",
// "Stop Playing New MP3", and the commands on the source that close the
// preview before they act. Where the sound matters the window has the real
// players (SDL's dummy driver, in real time; the disk driver where the test
// listens to what came out).

#include "tests/app/MainWindowHarness.h"

#include <QTest>
#include <QTimer>

#include <cmath>

namespace {

const QString kNoDevice = QStringLiteral("No MCI device open.");

QString fixture(const char *name)
{
    return QStringLiteral(PARVANE_TEST_DATA "/") + QLatin1String(name);
}

QString cannotPlay(const QString &path)
{
    return QStringLiteral("An error occurred trying to play ") + path
           + QStringLiteral(". The file appears to be corrupt or is a format which cannot be played with this "
                            "viewer. Please verify that your file has the correct file extension and matches "
                            "that audio type.");
}

MessageBox errorBox(const QString &text)
{
    return {MessageBox::Icon::Error, QStringLiteral("Error"), text};
}

MessageBox uncaughtBox(const QString &text)
{
    return {MessageBox::Icon::Error, QStringLiteral("MP3 Parvane"), text};
}

// One tick of the blink timer, without waiting a second for it.
void tick(QTimer *timer)
{
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
}

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

    // A window whose source is `copies` times the 1.5-second tone, split by
    // bytes from `start` to `end` (-1: the whole file) into
    // "Split - song.mp3" beside it. The byte panel is left showing, the
    // boxes so far are forgotten. Returns the new file's path.
    QString splitSong(MainWindowHarness &h, int copies = 4, int start = -1, int end = -1)
    {
        TFrmsplit &w = h.create();
        w.RadDefault->setChecked(true);
        const QString source = h.filesFolder() + QStringLiteral("/song.mp3");
        writeBytes(source, readBytes(fixture("cbr.mp3")).repeated(copies));
        h.select(source);
        w.RadByte->click();
        if (start >= 0) {
            w.ScrollEnd->setValue(end);
            w.ScrollStart->setValue(start);
        }
        w.BitBtn1->click();
        const QString output = h.filesFolder() + QStringLiteral("/Split - song.mp3");
        if (!QFile::exists(output) || !w.CmdPmp3->isEnabled())
            qFatal("the split did not happen");
        h.dialogs.boxes.clear();
        return output;
    }

    static void verifyPreviewClosed(TFrmsplit &w)
    {
        QCOMPARE(w.MediaPlayer2->mode(), MediaPlayer::NotReady);
        QVERIFY(w.state().PreviewClosed);
        QVERIFY(!w.Timer3->isActive());
    }

private slots:
    void init() { MainWindowHarness::clearAskStore(); }

    // The source stops where it was, and the new file plays from its
    // beginning in the second player; a second click starts it again.
    void playsTheNewFileWhileTheSourceStops_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("source playing") << false;
        QTest::newRow("source paused") << true;
    }

    void playsTheNewFileWhileTheSourceStops()
    {
        QFETCH(bool, paused);
        MainWindowHarness h;
        h.realPlayers = true;
        const QString output = splitSong(h);
        TFrmsplit &w = *h.window;
        MediaPlayer &source = *w.MediaPlayer1;
        MediaPlayer &preview = *w.MediaPlayer2;

        source.seek(1000);
        source.play();
        QTRY_VERIFY_WITH_TIMEOUT(source.position() > 1100, 10000);
        if (paused)
            source.pauseToggle();

        w.CmdPmp3->click();

        QVERIFY(h.dialogs.boxes.isEmpty());
        QCOMPARE(source.mode(), MediaPlayer::Stopped);
        const qint32 kept = source.position();
        QVERIFY(kept > 1100);
        QCOMPARE(preview.fileName(), output);
        QCOMPARE(preview.mode(), MediaPlayer::Playing);
        QVERIFY(!w.state().PreviewClosed);
        QVERIFY(w.Timer3->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(preview.position() > 300, 10000);
        QCOMPARE(source.position(), kept);
        QCOMPARE(source.mode(), MediaPlayer::Stopped);

        const qint32 heard = preview.position();
        w.CmdPmp3->click();
        QVERIFY(preview.position() < heard);
        QCOMPARE(preview.mode(), MediaPlayer::Playing);
        QVERIFY(w.Timer3->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(preview.position() > 0, 10000);
        QVERIFY(h.dialogs.boxes.isEmpty());
        QCOMPARE(source.position(), kept);

        w.CmdSPlay->click();
        verifyPreviewClosed(w);
        QCOMPARE(source.position(), kept);
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    // The pointer blinks once a second while the preview is open, and stays
    // as the last tick left it when the preview closes.
    void pointerBlinksWhileTheNewFilePlays_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<bool>("shownAfter");
        QTest::newRow("closed after one tick") << 1 << false;
        QTest::newRow("closed after two ticks") << 2 << true;
        QTest::newRow("closed after three ticks") << 3 << false;
    }

    void pointerBlinksWhileTheNewFilePlays()
    {
        QFETCH(int, ticks);
        QFETCH(bool, shownAfter);
        MainWindowHarness h;
        splitSong(h);
        TFrmsplit &w = *h.window;
        QVERIFY(!w.Image3->isHidden());

        w.CmdPmp3->click();
        QCOMPARE(w.Timer3->interval(), 1000);
        QVERIFY(w.Timer3->isActive());
        for (int i = 1; i <= ticks; ++i) {
            tick(w.Timer3);
            QCOMPARE(w.Image3->isHidden(), i % 2 == 1);
        }

        w.CmdSPlay->click();
        QVERIFY(!w.Timer3->isActive());
        QCOMPARE(w.Image3->isHidden(), !shownAfter);
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    // The timer itself drives the blink: the picture goes after a second.
    void pointerBlinksByItself()
    {
        MainWindowHarness h;
        splitSong(h);
        TFrmsplit &w = *h.window;
        w.CmdPmp3->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.Image3->isHidden(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.Image3->isHidden(), 5000);
    }

    // Nothing played: stopping is silent and leaves the preview closed.
    void stopWhenNothingPlays()
    {
        MainWindowHarness h;
        h.realPlayers = true;
        splitSong(h, 1);
        TFrmsplit &w = *h.window;

        w.CmdSPlay->click();

        verifyPreviewClosed(w);
        QVERIFY(h.dialogs.boxes.isEmpty());
        QVERIFY(!w.Image3->isHidden());
    }

    // A new file that is gone or cannot be played: the box names it, and
    // the preview counts as open (blinking) until it is closed.
    void newFileThatCannotPlay_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::newRow("removed") << true;
        QTest::newRow("not audio") << false;
    }

    void newFileThatCannotPlay()
    {
        QFETCH(bool, removed);
        MainWindowHarness h;
        h.realPlayers = true;
        const QString output = splitSong(h, 1);
        TFrmsplit &w = *h.window;
        if (removed)
            QVERIFY(QFile::remove(output));
        else
            writeBytes(output, readBytes(fixture("text.mp3")));

        w.CmdPmp3->click();

        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{errorBox(cannotPlay(output))});
        QCOMPARE(w.MediaPlayer2->mode(), MediaPlayer::NotReady);
        QVERIFY(!w.state().PreviewClosed);
        QVERIFY(w.Timer3->isActive());

        w.CmdSPlay->click();
        verifyPreviewClosed(w);
        QCOMPARE(h.dialogs.boxes.size(), 1);
    }

    // The source player holds nothing (the last source failed to open):
    // either preview command ends at once with the player's error, and
    // nothing changes.
    void sourcePlayerHoldsNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Play New MP3") << "CmdPmp3";
        QTest::newRow("Play With Default Player") << "CmdOmp3";
    }

    void sourcePlayerHoldsNothing()
    {
        QFETCH(QString, button);
        MainWindowHarness h;
        h.realPlayers = true;
        TFrmsplit &w = h.create();
        w.RadDefault->setChecked(true);
        const QString good = h.filesFolder() + QStringLiteral("/song.mp3");
        const QString bad = h.filesFolder() + QStringLiteral("/notes.mp3");
        writeBytes(good, readBytes(fixture("cbr.mp3")));
        writeBytes(bad, readBytes(fixture("text.mp3")));
        h.select(good);
        h.select(bad);
        QCOMPARE(w.MediaPlayer1->mode(), MediaPlayer::NotReady);
        w.RadByte->click();
        w.BitBtn1->click();
        QVERIFY(w.CmdPmp3->isEnabled());
        h.dialogs.boxes.clear();

        h.control<QPushButton>(qPrintable(button))->click();

        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{uncaughtBox(kNoDevice)});
        verifyPreviewClosed(w);
        QVERIFY(h.shell.opened.isEmpty());
        QVERIFY(!w.Image3->isHidden());
    }

    // The desktop's player gets the new file, after the source has stopped
    // and the preview has closed.
    void playWithDefaultPlayer()
    {
        MainWindowHarness h;
        h.realPlayers = true;
        const QString output = splitSong(h);
        TFrmsplit &w = *h.window;
        w.CmdPmp3->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.MediaPlayer2->position() > 0, 10000);
        w.MediaPlayer1->play();

        MediaPlayer::Mode sourceWhenOpened = MediaPlayer::Playing;
        MediaPlayer::Mode previewWhenOpened = MediaPlayer::Playing;
        bool blinkingWhenOpened = true;
        h.shell.whenOpening = [&] {
            sourceWhenOpened = w.MediaPlayer1->mode();
            previewWhenOpened = w.MediaPlayer2->mode();
            blinkingWhenOpened = w.Timer3->isActive();
        };

        w.CmdOmp3->click();

        QCOMPARE(h.shell.opened, QStringList{output});
        QCOMPARE(sourceWhenOpened, MediaPlayer::Stopped);
        QCOMPARE(previewWhenOpened, MediaPlayer::NotReady);
        QVERIFY(!blinkingWhenOpened);
        verifyPreviewClosed(w);
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    void defaultPlayerThatFails()
    {
        MainWindowHarness h;
        const QString output = splitSong(h);
        TFrmsplit &w = *h.window;
        h.shell.result = false;

        w.CmdOmp3->click();

        QCOMPARE(h.shell.opened, QStringList{output});
        const MessageBox information{MessageBox::Icon::Information, QStringLiteral("Information"),
                                     QStringLiteral("The file could not be opened using this button. Open your "
                                                    "file manager and double-click the file to play it.")};
        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{information});
        verifyPreviewClosed(w);
    }

    // Every command that works on the source closes an open preview first;
    // Forward leaves it playing.
    void commandsOnTheSourceCloseThePreview_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("fromByteMode");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Select, dialog cancelled") << "select" << false << true;
        QTest::newRow("Split by Byte Size") << "RadByte" << false << true;
        QTest::newRow("Split by Listening") << "RadListen" << true << true;
        QTest::newRow("start bar") << "ScrollStart" << true << true;
        QTest::newRow("end bar") << "ScrollEnd" << true << true;
        QTest::newRow("Split File Now") << "BitBtn1" << true << true;
        QTest::newRow("Stop") << "CmdStop" << false << true;
        QTest::newRow("Play") << "CmdPlay" << false << true;
        QTest::newRow("Pause") << "CmdPause" << false << true;
        QTest::newRow("Rewind") << "CmdRewind" << false << true;
        QTest::newRow("position bar") << "ScrollBar1" << false << true;
        QTest::newRow("Forward") << "CmdForward" << false << false;
    }

    void commandsOnTheSourceCloseThePreview()
    {
        QFETCH(QString, command);
        QFETCH(bool, fromByteMode);
        QFETCH(bool, closes);
        MainWindowHarness h;
        splitSong(h);
        TFrmsplit &w = *h.window;
        if (!fromByteMode)
            w.RadListen->click();
        w.CmdPmp3->click();
        QCOMPARE(h.previewPlayer->mode(), MediaPlayer::Playing);

        if (command == QLatin1String("select"))
            h.select(QString());
        else if (command == QLatin1String("ScrollBar1"))
            w.ScrollBar1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        else if (command.startsWith(QLatin1String("Scroll")))
            h.control<QScrollBar>(qPrintable(command))->setValue(1000);
        else
            h.control<QAbstractButton>(qPrintable(command))->click();

        if (closes) {
            QVERIFY(!h.previewPlayer->isOpen());
            verifyPreviewClosed(w);
        } else {
            QCOMPARE(h.previewPlayer->mode(), MediaPlayer::Playing);
            QVERIFY(!w.state().PreviewClosed);
            QVERIFY(w.Timer3->isActive());
        }
    }

    // What reaches the output: the new file, not silence, about as long as
    // it is. SDL's disk driver writes the device's sound into a file.
    void theNewFileIsHeard()
    {
        QTemporaryDir dir;
        const QString sound = dir.filePath(QStringLiteral("sound.raw"));
        // The driver is chosen when the shared output is made, so no player
        // of an earlier test may still hold it.
        AudioFilePlayer::joinReleasedThreads();
        const QByteArray oldDriver = qgetenv("SDL_AUDIODRIVER");
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(sound));
        qint32 length = 0;
        {
            MainWindowHarness h;
            h.realPlayers = true;
            // A piece from the middle of the tone, away from its fade-out.
            splitSong(h, 1, 3000, 15000);
            TFrmsplit &w = *h.window;
            w.CmdPmp3->click();
            QCOMPARE(w.MediaPlayer2->mode(), MediaPlayer::Playing);
            length = w.MediaPlayer2->length();
            QTRY_COMPARE_WITH_TIMEOUT(w.MediaPlayer2->mode(), MediaPlayer::Stopped, 30000);
            QVERIFY(h.dialogs.boxes.isEmpty());
        } // the device is closed with the last player, and the file with it
        qputenv("SDL_AUDIODRIVER", oldDriver);
        qunsetenv("SDL_DISKAUDIOFILE");

        // Float stereo at 44.1 kHz. The device writes silence while no
        // player sounds, and a busy machine may leave gaps: count the frames
        // that sound rather than the file's length.
        const QByteArray bytes = readBytes(sound);
        const auto *samples = reinterpret_cast<const float *>(bytes.constData());
        const qsizetype frames = bytes.size() / qsizetype(2 * sizeof(float));
        qsizetype sounding = 0;
        float peak = 0;
        for (qsizetype i = 0; i < frames; ++i) {
            const float loudest = qMax(std::fabs(samples[2 * i]), std::fabs(samples[2 * i + 1]));
            peak = qMax(peak, loudest);
            if (loudest > 0.01f)
                ++sounding;
        }
        const qint64 soundingMs = qint64(sounding) * 1000 / 44100;
        QVERIFY2(length > 500, qPrintable(QString::number(length)));
        QVERIFY2(peak > 0.1f, qPrintable(QString::number(peak)));
        QVERIFY2(soundingMs > length * 7 / 10 && soundingMs < length * 13 / 10,
                 qPrintable(QStringLiteral("%1 ms heard of %2 ms").arg(soundingMs).arg(length)));
    }
};

QTEST_MAIN(TestPreview)
#include "test_preview.moc"
