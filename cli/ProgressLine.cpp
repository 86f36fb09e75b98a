// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ProgressLine.h"

#include <cstdio>

#include <unistd.h>

// Keeps one line on standard error up to date by writing over it in place. start names the work
// and resets both timers, show works out the percent and the time left and hands the text to draw,
// and clear wipes it. m_on is settled here and silences show; m_drawn tells whether a line stands
// on the screen, so clear, which the destructor also calls, writes nothing when none does.
ProgressLine::ProgressLine(bool wanted)
    : m_on(wanted && ::isatty(STDERR_FILENO) == 1)
{
}

ProgressLine::~ProgressLine()
{
    clear();
}

void ProgressLine::start(const QString &what)
{
    m_what = what;
    m_started.start();
    m_lastDraw.invalidate();
}

void ProgressLine::show(qint64 done, qint64 total, const QString &detail)
{
    if (!m_on)
        return;
    const bool finished = total > 0 && done >= total;
    // The timer is invalid after start, so the first call draws at once; a finished count is drawn
    // however soon it comes.
    if (m_lastDraw.isValid() && m_lastDraw.elapsed() < 100 && !finished)
        return;
    m_lastDraw.start();
    const qint64 percent = total > 0 ? qBound(qint64(0), done * 100 / total, qint64(100)) : 0;
    QString text = QStringLiteral("%1: %2%").arg(m_what).arg(percent);
    if (!detail.isEmpty())
        text += QStringLiteral(", ") + detail;
    // The pace of the first moments says little: no guess before a second.
    const qint64 elapsed = m_started.isValid() ? m_started.elapsed() : 0;
    // Rounded up to whole seconds: 25 of 100 done in 2000 ms leaves 6000 ms, shown as "0:06 left".
    if (done > 0 && total > done && elapsed >= 1000)
        text += QStringLiteral(", %1 left").arg(durationText((elapsed * (total - done) / done + 999) / 1000));
    draw(text);
}

void ProgressLine::clear()
{
    if (!m_drawn)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_drawn = false;
}

void ProgressLine::draw(const QString &text)
{
    // Back to the start of the line, the text, and the rest of the old line
    // cleared.
    std::fputs(qPrintable(QStringLiteral("\r") + text + QStringLiteral("\033[K")), stderr);
    std::fflush(stderr);
    m_drawn = true;
}

QString durationText(qint64 seconds)
{
    if (seconds >= 3600) {
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
