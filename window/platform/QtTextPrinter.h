// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "window/platform/TextPrinter.h"

#include <QStringList>

// The text printer over QPrinter on the default printer of CUPS. The lines
// are kept until the job ends and only then laid out and sent, so a dropped
// job leaves nothing behind in the printing system.
class QtTextPrinter : public TextPrinter
{
public:
    void begin() override;
    void writeLine(const QString &line) override;
    void end() override;
    void abort() override;

private:
    QString m_printerName;
    QStringList m_lines;
    bool m_active = false;
};
