// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Messages.h"

#include "cli/StandardOutput.h"
#include "base/Text.h"

#include <cstdio>

void printOut(const QByteArray &bytes)
{
    writeStandardOutput(bytes);
}

void printOut(const QString &text)
{
    writeStandardOutput(nameBytes(text));
}

void printError(const QString &text)
{
    std::fputs(nameBytes(QStringLiteral("mp3parvane: ") + text).constData(), stderr);
}

int fail(const QString &text)
{
    printError(text + QLatin1Char('\n'));
    return Failed;
}

int badUsage(const QString &text)
{
    printError(text + QStringLiteral("\nTry 'mp3parvane --help' for more information.\n"));
    return BadUsage;
}

void report(const QString &text, const QString &outputPath)
{
    if (isStandardOutput(outputPath))
        std::fputs(nameBytes(text).constData(), stderr);
    else
        printOut(text);
}

int keptExisting(const QString &path)
{
    return fail(QStringLiteral("%1 already exists, and --no-overwrite keeps what exists; nothing was written").arg(path));
}
