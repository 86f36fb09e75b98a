// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Plain text on the desktop's default printer, one line after another: each
// line is one printed line in a plain font from the left edge of the
// printable area, a line wider than the page goes on in the next printed
// line, and a new page begins when one is full. A job with no line prints
// one blank page.
class TextPrinter
{
public:
    virtual ~TextPrinter() = default;

    // Starts a job on the default printer. An AppError with a text for the
    // user when there is no default printer or the job cannot start.
    virtual void begin() = 0;
    virtual void writeLine(const QString &line) = 0;
    // Ends the job, which prints it. An AppError when it cannot be printed.
    virtual void end() = 0;
    // Drops a begun job: nothing of it is printed.
    virtual void abort() = 0;
};
