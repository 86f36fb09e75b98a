// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/LengthCommand.h"

#include "cli/Messages.h"
#include "cli/SourceFile.h"
#include "mpeg/MpegScan.h"

// Opens and scans one file, then prints the bare number and a line end, or leaves through fail
// with nothing on standard output.
int printLength(const QString &path)
{
    QString problem;
    const MpegFile source = openSourceFile(path, problem);
    if (!source.isOpen())
        return fail(problem);
    const MpegScan scan = scanMpegFile(source);
    // Without samples there is no length to print, so this is a failure, not 0.
    if (scan.totalSamples() == 0) {
        return fail(scan.freeFormat ? QStringLiteral("cannot measure %1: %2").arg(path, noAudioText(scan))
                                    : QStringLiteral("%1 holds no MPEG audio that can be played").arg(path));
    }
    printOut(QByteArray::number(scan.lengthMs()) + '\n');
    return Done;
}
