// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/WindowAssembly.h"
#include "player/AudioFilePlayer.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakePlayer.h"
#include "tests/fakes/FakeShell.h"
#include "tests/fakes/FakeTextPrinter.h"
#include "tests/fakes/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>
#include <QTimerEvent>
#include <memory>

// Every timer that an object has running fires once, now, as the event
// loop would fire it when its time came; the count of them. The test is the
// clock of a control's own timers (an arrow's repeat, a field's spin, the
// position timer) instead of waiting a time against them, which a loaded
// machine stretches.
inline int fireTimers(QObject *object)
{
    int fired = 0;
    const auto timers = QAbstractEventDispatcher::instance(object->thread())->registeredTimers(object);
    for (const QAbstractEventDispatcher::TimerInfo &timer : timers) {
        QTimerEvent event(timer.timerId);
        QCoreApplication::sendEvent(object, &event);
        ++fired;
    }
    return fired;
}

// Builds the real main window with fake dialogs, shell and players, a
// program folder and a configuration folder of its own.
class MainWindowHarness
{
public:
    // Removes the stored "Ask" value, so each test starts like a first run.
    static void clearAskStore()
    {
        QSettings store(QStringLiteral("Halvorin"), QStringLiteral("Parvane"));
        store.clear();
        store.sync();
    }

    MainWindowHarness() = default;

    // Creates the window; programDir and configDir default to fresh folders.
    TFrmsplit &create(const QString &programDir = QString(), const QString &configDir = QString())
    {
        if (realPlayers)
            return createWith(std::make_unique<AudioFilePlayer>(), std::make_unique<AudioFilePlayer>(), programDir,
                              configDir);
        return createWith(std::make_unique<FakePlayer>(), std::make_unique<FakePlayer>(), programDir, configDir);
    }

    // Creates the window with the given players (the real ones, say);
    // sourcePlayer and previewPlayer point to those that are fakes.
    TFrmsplit &createWith(std::unique_ptr<MediaPlayer> source, std::unique_ptr<MediaPlayer> preview,
                          const QString &programDir = QString(), const QString &configDir = QString())
    {
        sourcePlayer = dynamic_cast<FakePlayer *>(source.get());
        previewPlayer = dynamic_cast<FakePlayer *>(preview.get());
        // The window goes before the new one is built, as a second run would.
        window = nullptr;
        assembled.reset();
        assembled = std::make_unique<WindowAssembly>(FormServices{
            .dialogs = &dialogs,
            .shell = otherShell ? otherShell : &shell,
            .printer = &printer,
            .sourcePlayer = std::move(source),
            .previewPlayer = std::move(preview),
            .programDir = programDir.isEmpty() ? programFolder() : programDir,
            .configDir = configDir.isEmpty() ? configFolder() : configDir});
        window = &assembled->form();
        return *window;
    }

    QString programFolder() const { return m_program.path(); }
    QString configFolder() const { return m_config.path(); }
    QString filesFolder() const { return m_files.path(); }
    QString windowIni() const { return m_program.filePath(QStringLiteral("VE_2.ini")); }
    QString historyIni() const { return m_config.filePath(QStringLiteral("zo3rez.ini")); }

    // Writes a file of size bytes (a repeating pattern) among the user's files.
    QString makeFile(const QString &name, qint64 size)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(path));
        QByteArray block(8192, 0);
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 31 + 7) & 0xff);
        for (qint64 left = size; left > 0; left -= block.size())
            file.write(block.constData(), qMin<qint64>(left, block.size()));
        return path;
    }

    // Chooses a file through the real "Select" button.
    void select(const QString &path)
    {
        dialogs.openAnswers.enqueue(path);
        window->Cmdselect->click();
    }

    // As while the new file plays: the preview player open on path and
    // playing, the blink timer running. The window's record says the
    // preview is open unless told otherwise.
    void playPreview(const QString &path, bool recorded = true)
    {
        previewPlayer->setFileName(path);
        previewPlayer->open();
        previewPlayer->play();
        window->state().PreviewClosed = !recorded;
        window->Timer3->start();
    }

    template <typename T>
    T *control(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }

    FakeDialogs dialogs;
    FakeShell shell;
    // Set before create: the window gets the program's own players (sound
    // through SDL's driver of the test) instead of the fakes, and
    // sourcePlayer and previewPlayer stay null (as with createWith).
    bool realPlayers = false;
    Shell *otherShell = nullptr; // when set, the window uses it instead of the fake
    FakeTextPrinter printer;
    FakePlayer *sourcePlayer = nullptr;
    FakePlayer *previewPlayer = nullptr;
    std::unique_ptr<WindowAssembly> assembled;
    TFrmsplit *window = nullptr;

private:
    QTemporaryDir m_program;
    QTemporaryDir m_config;
    QTemporaryDir m_files;
};
