// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/fakes/TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <csignal>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// The real program run as a process in a folder of its own, for the tests
// of the command line (which name the program as PARVANE_BINARY).

// A file of tests/data.
inline QString fixture(const QString &name)
{
    return QStringLiteral(PARVANE_TEST_DATA "/") + name;
}

// What a run of the program left.
struct Outcome
{
    int status = -1; // -1: the program crashed, was killed or did not finish
    QByteArray out;
    QByteArray err;
    QByteArray terminal; // what it wrote to the terminal, when it had one
};

// How a run is set up beyond its arguments.
struct RunSetup
{
    QString stdoutFile;        // standard output goes to this file instead of the test
    bool appendStdout = false; // stdoutFile is opened to append, as ">>" opens it
    rlim_t fileSizeLimit = 0;  // when set, the largest file the program may write
    QString program;           // the program to run; the one built here when empty
    bool terminal = false;     // standard error is a terminal (a pseudo-terminal the test reads)
    QString stdinFile;         // standard input comes from this file (none when empty)
    rlim_t openFilesLimit = 0; // when set, how many files the program may hold open at once
};

// A place for one test's files, and the program run in it. The program gets
// no display (a window would fail to start) and a configuration folder of
// its own, which it must leave empty: the command line keeps no settings.
class Workspace
{
public:
    Workspace() { QDir(m_dir.path()).mkdir(QStringLiteral("config")); }
    // By the names' bytes: a test leaves names that are not UTF-8 too.
    ~Workspace() { removeTree(m_dir.path()); }

    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;

    QString path(const QString &name = QString()) const { return m_dir.path() + QLatin1Char('/') + name; }

    QByteArray pathBytes(const QByteArray &name) const { return QFile::encodeName(m_dir.path()) + '/' + name; }

    // Copies a fixture in under the given name and returns its bytes.
    QByteArray add(const QString &fixtureName, const QString &as)
    {
        const QByteArray bytes = readBytes(fixture(fixtureName));
        writeBytes(path(as), bytes);
        return bytes;
    }

    // Every file and folder in the workspace and in its folders, the
    // configuration folder left out, to see that a run made or removed
    // nothing it should not have.
    QStringList names() const
    {
        QStringList list;
        QDir dir(m_dir.path());
        for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                 QDir::Name)) {
            if (name == u"config")
                continue;
            list << name;
            if (QFileInfo(path(name)).isDir()) {
                for (const QString &inner : QDir(path(name)).entryList(QDir::AllEntries | QDir::Hidden
                                                                       | QDir::NoDotAndDotDot, QDir::Name))
                    list << name + QLatin1Char('/') + inner;
            }
        }
        return list;
    }

    bool configUntouched() const
    {
        return QDir(path(QStringLiteral("config"))).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Starts the program and leaves it running; the caller waits for it.
    QProcess *start(const QStringList &arguments, const RunSetup &setup = {}) const
    {
        return launch(arguments, setup, -1);
    }

    Outcome run(const QStringList &arguments, const RunSetup &setup = {}) const
    {
        int master = -1;
        int terminalSide = -1;
        if (setup.terminal) {
            master = ::posix_openpt(O_RDWR | O_NOCTTY);
            if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
                qFatal("no pseudo-terminal");
            terminalSide = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
            ::fcntl(master, F_SETFL, O_NONBLOCK);
        }
        std::unique_ptr<QProcess> process(launch(arguments, setup, terminalSide));
        Outcome outcome;
        const auto readTerminal = [&] {
            char buffer[4096];
            for (ssize_t got; master >= 0 && (got = ::read(master, buffer, sizeof buffer)) > 0;)
                outcome.terminal.append(buffer, got);
        };
        if (master >= 0) {
            // The terminal is read while the program runs, so that it never
            // waits for room to write.
            QElapsedTimer clock;
            clock.start();
            while (!process->waitForFinished(20) && clock.elapsed() < 120000)
                readTerminal();
        } else {
            process->waitForFinished(120000);
        }
        if (process->state() == QProcess::NotRunning && process->exitStatus() == QProcess::NormalExit)
            outcome.status = process->exitCode();
        outcome.out = process->readAllStandardOutput();
        outcome.err = process->readAllStandardError();
        if (master >= 0) {
            ::close(terminalSide);
            readTerminal();
            ::close(master);
        }
        return outcome;
    }

    // A run whose arguments are bytes, which need not be UTF-8 (QProcess
    // passes only UTF-8): a shell makes each one from octal escapes.
    Outcome runBytes(const QList<QByteArray> &arguments, const RunSetup &setup = {}) const
    {
        QString script = QStringLiteral("exec \"$0\"");
        for (const QByteArray &argument : arguments) {
            script += QStringLiteral(" \"$(printf '");
            for (const char c : argument)
                script += QStringLiteral("\\%1").arg(uint(uchar(c)), 3, 8, QLatin1Char('0'));
            script += QStringLiteral("')\"");
        }
        RunSetup viaShell = setup;
        viaShell.program = QStringLiteral("/bin/sh");
        return run({QStringLiteral("-c"), script,
                    setup.program.isEmpty() ? QStringLiteral(PARVANE_BINARY) : setup.program},
                   viaShell);
    }

private:
    QProcess *launch(const QStringList &arguments, const RunSetup &setup, int terminalSide) const
    {
        auto *process = new QProcess;
        process->setWorkingDirectory(m_dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        process->setProcessEnvironment(env);
        if (!setup.stdoutFile.isEmpty())
            process->setStandardOutputFile(setup.stdoutFile,
                                           setup.appendStdout ? QIODevice::Append : QIODevice::Truncate);
        if (!setup.stdinFile.isEmpty())
            process->setStandardInputFile(setup.stdinFile);
        const rlim_t limit = setup.fileSizeLimit;
        const rlim_t openFiles = setup.openFilesLimit;
        process->setChildProcessModifier([limit, openFiles, terminalSide] {
            if (openFiles > 0) {
                rlimit value = {openFiles, openFiles};
                setrlimit(RLIMIT_NOFILE, &value);
            }
            if (limit > 0) {
                // Only in the child: a write past the limit then fails the
                // way a full disk does (the signal it would raise is
                // ignored).
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit value = {limit, limit};
                setrlimit(RLIMIT_FSIZE, &value);
            }
            if (terminalSide >= 0)
                ::dup2(terminalSide, STDERR_FILENO);
        });
        process->start(setup.program.isEmpty() ? QStringLiteral(PARVANE_BINARY) : setup.program, arguments);
        return process;
    }

    QTemporaryDir m_dir;
};
