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

// The first contender is ours; "ours/this" above 1 means ours is slower.
inline bool race(const char *title, std::vector<Contender> &field, int rounds)
{
    std::printf("\n== %s\n", title);
    for (Contender &c : field) {
        if (!runOnce(c, false))
            return false;
    }
    for (int r = 0; r < rounds; ++r) {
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
