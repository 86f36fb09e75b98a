// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/AppError.h"
#include "window/platform/TextPrinter.h"

#include <QList>
#include <QStringList>

// A printer for tests: keeps every printed job's lines. With failure set,
// starting a job raises it, as a desktop without a default printer does.
class FakeTextPrinter : public TextPrinter
{
public:
    void begin() override
    {
        if (!failure.isEmpty())
            throw AppError(failure);
        m_job.clear();
        m_active = true;
    }
    void writeLine(const QString &line) override
    {
        Q_ASSERT(m_active);
        m_job.append(line);
    }
    void end() override
    {
        Q_ASSERT(m_active);
        m_active = false;
        printed.append(m_job);
    }
    void abort() override
    {
        m_active = false;
        ++aborted;
    }

    bool active() const { return m_active; }

    QList<QStringList> printed; // one entry per job that ended
    int aborted = 0;
    QString failure;

private:
    QStringList m_job;
    bool m_active = false;
};
