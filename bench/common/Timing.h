// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Timing work in the benchmarks, one way for all of them: the wall clock
// and the CPU time of a piece of work, the order of the contenders in each
// round (turned by one a round, so that none always goes first), and the
// median and the best of the times.

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

#include <sys/resource.h>

// User plus system time of this process (RUSAGE_SELF) or of its children
// that have been waited for (RUSAGE_CHILDREN): the work a run costs, less
// disturbed than the wall clock by other programs sharing the machine.
inline double cpuSeconds(int who)
{
    rusage usage = {};
    getrusage(who, &usage);
    const auto toSeconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

// The wall-clock seconds that `work` takes.
inline double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The wall-clock and CPU seconds of one run; -1 for a run that failed.
struct Timing
{
    double wall = -1;
    double cpu = -1;
};

// Times `work`, with the CPU of this process or of its children (`who` as
// for cpuSeconds); a run whose work returns false gives Timing().
inline Timing timed(int who, const std::function<bool()> &work)
{
    const double cpuBefore = cpuSeconds(who);
    bool done = false;
    const double wall = seconds([&] { done = work(); });
    if (!done)
        return Timing();
    return {wall, cpuSeconds(who) - cpuBefore};
}

// The order in which `count` contenders run in round `round` (from 0): the
// first goes first in round 0, the second in round 1, and so on.
inline std::vector<size_t> turnOrder(int round, size_t count)
{
    std::vector<size_t> order;
    for (size_t i = 0; i < count; ++i)
        order.push_back((i + size_t(round)) % count);
    return order;
}

// The median of the times: the middle one, or the mean of the middle two;
// 0 when there are none.
inline double median(std::vector<double> times)
{
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

// The shortest and the longest of the times (0 when there are none).
inline double fastest(const std::vector<double> &times)
{
    return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}

inline double slowest(const std::vector<double> &times)
{
    return times.empty() ? 0 : *std::max_element(times.begin(), times.end());
}
