// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

// A line on standard error that says how far long work has come: what it
// is doing, the percent done, and the time left. Drawn only when standard
// error is a terminal (a script that reads it, or a log file, gets none of
// it) and the user did not ask for quiet; redrawn at most ten times a
// second, in place.
class ProgressLine
{
public:
    explicit ProgressLine(bool wanted);
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // Starts timing a new stretch of work.
    void start(const QString &what);
    // done of total: the percent, and the time left at the pace so far.
    // `detail` follows the percent ("3 of 20 pieces").
    void show(qint64 done, qint64 total, const QString &detail = QString());
    // Takes the line away, so that other output can be printed; the next
    // show draws it again.
    void clear();

    bool isShown() const { return m_drawn; }

private:
    void draw(const QString &text);

    bool m_on;
    bool m_drawn = false;
    QString m_what;
    QElapsedTimer m_started;
    QElapsedTimer m_lastDraw;
};

// "1:05" or "1:02:03".
QString durationText(qint64 seconds);
