// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/SourceFile.h"

#include "base/Text.h"
#include "piece/SegmentFiles.h"

#include <cerrno>

#include <sys/stat.h>

// Opens through openMpegFile and, on failure, words the reason from errno or the kind of file
// found.
MpegFile openSourceFile(const QString &path, QString &problem)
{
    errno = 0;
    MpegFile file = openMpegFile(path);
    if (!file.isOpen()) {
        const mode_t mode = file.info.st_mode;
        // Mode 0 means no file details, so errno explains; it was cleared above to keep out a
        // stale value.
        const QString why = mode == 0 ? systemErrorText(errno ? errno : EINVAL)
            : S_ISSOCK(mode)          ? QStringLiteral("it is a socket, not a regular file")
                                      : notRegularText(file.info);
        problem = QStringLiteral("cannot read %1: %2").arg(path, why);
    }
    return file;
}
