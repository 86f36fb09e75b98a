// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Messages.h"

#include "cli/StandardOutput.h"
#include "base/OutputFile.h"
#include "base/Text.h"
#include "piece/FrameCut.h"

#include <cstdio>

// Sends the command line's texts to one of two streams: results through writeStandardOutput,
// errors to stderr. Text is turned into bytes by nameBytes as it leaves, so callers compose in
// QString. fail and badUsage print and hand back the exit status in one step, so a command can end
// with "return fail(...)"; reportIntoReadFile and keptExisting build on fail in the same way.
// madeText and framesStandAloneText build strings, line end included, and leave the printing to
// the caller.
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
    // No line end is added here: callers bring their own.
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

QString madeText(const QString &outputPath, qint64 bytes)
{
    // Both values go in with one arg call, so a "%2" within a file's name is not filled with the
    // size.
    return (OutputFile::writesThrough(outputPath) ? QStringLiteral("Written to %1 (%2 bytes)\n")
                                                  : QStringLiteral("Made %1 (%2 bytes)\n"))
        .arg(outputPath, QString::number(bytes));
}

int reportIntoReadFile(const QString &name)
{
    return fail(QStringLiteral("standard output goes to %1, so the report would be written into it; send it "
                               "elsewhere, or give --quiet; nothing was written")
                    .arg(name));
}

int keptExisting(const QString &path)
{
    return fail(QStringLiteral("%1 already exists, and --no-overwrite keeps what exists; nothing was written").arg(path));
}

QString framesStandAloneText(const QString &sourcePath, int layer, bool onePiece)
{
    return QStringLiteral("%1 is MPEG layer %2 audio, whose frames stand alone (no bit reservoir, no LAME tag), so "
                          "%3\n")
        .arg(sourcePath, layerName(layer),
             onePiece ? QStringLiteral("it is cut at frames: from the frame that holds FROM to the frame that "
                                       "holds TO")
                      : QStringLiteral("its pieces are cut at frames: each from the frame that holds its start to "
                                       "the frame that holds its end"));
}
