// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whole processes raced against each other in the same run: each runs once
// untimed (page cache warm, and a check that it works), then N timed rounds
// with the order turned by one each round, the earlier output removed and
// `sync` run before each (not timed). Medians of wall-clock and CPU (user +
// system of the child), and the ratios to the first contender.

#include "Timing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct Contender
{
    QString label;
    QString program;
    QStringList args;
    QString output; // removed before each run (a file or a folder); made again as a folder when it ends in "/"
    std::vector<double> wall;
    std::vector<double> cpu;
};

inline void resetOutput(const QString &path)
{
    if (path.isEmpty())
        return;
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
    if (path.endsWith(QLatin1Char('/')))
        QDir().mkpath(path);
}

// One run of the contender; its times are kept when `kept`.
inline bool runOnce(Contender &c, bool kept)
{
    resetOutput(c.output);
    ::sync();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    const Timing timing = timed(RUSAGE_CHILDREN, [&] {
        p.start(c.program, c.args);
        return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    });
    if (timing.wall < 0) {
        std::fprintf(stderr, "%s failed (status %d): %s\n", qPrintable(c.label), p.exitCode(),
                     p.readAllStandardError().constData());
        return false;
    }
    if (kept) {
        c.wall.push_back(timing.wall);
        c.cpu.push_back(timing.cpu);
    }
    return true;
}

// With PARVANE_BENCH_TABLE naming a file, every contender's medians are
// added to it as a line "race<TAB>contender<TAB>wall<TAB>cpu", for
// scripts/bench to put the figures and their ratios in one table.
inline void recordMedians(const char *title, const std::vector<Contender> &field)
{
    const QString path = qEnvironmentVariable("PARVANE_BENCH_TABLE");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&file);
    for (const Contender &c : field) {
        out << title << '\t' << c.label << '\t' << QString::number(median(c.wall), 'f', 4) << '\t'
            << QString::number(median(c.cpu), 'f', 4) << '\n';
    }
}

// A line on standard error saying which race runs and how far it is, for
// whoever watches scripts/bench (standard output goes to its log).
inline void sayProgress(const char *title, const QString &step)
{
    std::fprintf(stderr, "  %s: %s\n", title, qPrintable(step));
    std::fflush(stderr);
}

// The peak resident memory of one run of a program, in KiB (ru_maxrss of
// that child alone), with its standard output thrown away; -1 when it
// fails.
inline long peakMemoryKiB(const QString &program, const QStringList &args)
{
    std::vector<QByteArray> bytes;
    bytes.push_back(program.toLocal8Bit());
    for (const QString &a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage = {};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// A figure of our own that no contender races (a peak memory): added to
// the medians' file as a line "race<TAB>what<TAB>value<TAB>0".
inline void recordFigure(const char *title, const char *what, double value)
{
    const QString path = qEnvironmentVariable("PARVANE_BENCH_TABLE");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        file.write(QByteArray(title) + '\t' + what + '\t' + QByteArray::number(value, 'f', 1) + "\t0\n");
}

// The first contender is ours; "ours/this" above 1 means ours is slower.
inline bool race(const char *title, std::vector<Contender> &field, int rounds)
{
    std::printf("\n== %s\n", title);
    sayProgress(title, QStringLiteral("a first run of each of %1").arg(field.size()));
    for (Contender &c : field) {
        if (!runOnce(c, false))
            return false;
    }
    for (int r = 0; r < rounds; ++r) {
        sayProgress(title, QStringLiteral("round %1 of %2").arg(r + 1).arg(rounds));
        std::printf("round %d:", r + 1);
        for (const size_t i : turnOrder(r, field.size())) {
            Contender &c = field[i];
            if (!runOnce(c, true))
                return false;
            std::printf("  %s %.3f s", qPrintable(c.label), c.wall.back());
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    const double ours = median(field.front().wall);
    const double oursCpu = median(field.front().cpu);
    std::printf("%-40s %12s %12s %14s %14s\n", "medians", "wall", "cpu", "ours/this wall", "ours/this cpu");
    for (const Contender &c : field) {
        std::printf("%-40s %10.3f s %10.3f s %14.2f %14.2f\n", qPrintable(c.label), median(c.wall),
                    median(c.cpu), ours / median(c.wall), median(c.cpu) > 0 ? oursCpu / median(c.cpu) : 0.0);
    }
    recordMedians(title, field);
    return true;
}
