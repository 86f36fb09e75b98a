// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whole processes raced against each other in the same run: each runs once
// untimed (page cache warm, and a check that it works), then N timed rounds
// with the order turned by one each round, the earlier output removed and
// `sync` run before each (not timed). Medians of wall-clock and CPU (user +
// system of the child), and the ratios to the first contender.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>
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

inline double childCpuSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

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

inline bool runOnce(Contender &c, bool timed)
{
    resetOutput(c.output);
    ::sync();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    const double cpuBefore = childCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    p.start(c.program, c.args);
    const bool ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const double wall = double(timer.nsecsElapsed()) / 1e9;
    if (!ok) {
        std::fprintf(stderr, "%s failed (status %d): %s\n", qPrintable(c.label), p.exitCode(),
                     p.readAllStandardError().constData());
        return false;
    }
    if (timed) {
        c.wall.push_back(wall);
        c.cpu.push_back(childCpuSeconds() - cpuBefore);
    }
    return true;
}

inline double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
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
        out << title << '\t' << c.label << '\t' << QString::number(medianOf(c.wall), 'f', 4) << '\t'
            << QString::number(medianOf(c.cpu), 'f', 4) << '\n';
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
        for (size_t i = 0; i < field.size(); ++i) {
            Contender &c = field[(i + size_t(r)) % field.size()];
            if (!runOnce(c, true))
                return false;
            std::printf("  %s %.3f s", qPrintable(c.label), c.wall.back());
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    const double ours = medianOf(field.front().wall);
    const double oursCpu = medianOf(field.front().cpu);
    std::printf("%-40s %12s %12s %14s %14s\n", "medians", "wall", "cpu", "ours/this wall", "ours/this cpu");
    for (const Contender &c : field) {
        std::printf("%-40s %10.3f s %10.3f s %14.2f %14.2f\n", qPrintable(c.label), medianOf(c.wall),
                    medianOf(c.cpu), ours / medianOf(c.wall), medianOf(c.cpu) > 0 ? oursCpu / medianOf(c.cpu) : 0.0);
    }
    recordMedians(title, field);
    return true;
}
