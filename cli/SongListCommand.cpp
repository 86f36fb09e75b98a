// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/SongListCommand.h"

#include "cli/Messages.h"
#include "cli/StandardOutput.h"
#include "base/AppError.h"
#include "base/Text.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the list's lines as the song list window does (CR LF after each,
// the names' own bytes), as every file is written: a file that fails is
// not left, and whatever stood under the name stays whole.
int writeList(const QList<QByteArray> &lines, const QString &path, OutputFile::Existing existing)
{
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + "\r\n";
    OutputFile file(path, existing);
    int error = file.open();
    if (!error)
        error = file.write(text);
    if (!error)
        error = file.commit();
    if (error)
        return fail(QStringLiteral("unable to write to %1: %2").arg(path, systemErrorText(error)));
    report(madeText(path, text.size()), path);
    return Done;
}

} // namespace

int printSongList(const QString &folder, const SongList::Options &options, const QString &output,
                  OutputFile::Existing existing)
{
    const QByteArray bytes = nameBytes(folder);
    struct stat info = {};
    if (::stat(bytes.constData(), &info) != 0)
        return fail(QStringLiteral("cannot list %1: %2").arg(folder, systemErrorText(errno)));
    if (!S_ISDIR(info.st_mode))
        return fail(QStringLiteral("cannot list %1: %2").arg(folder, systemErrorText(ENOTDIR)));
    if (::access(bytes.constData(), R_OK | X_OK) != 0)
        return fail(QStringLiteral("cannot list %1: %2").arg(folder, systemErrorText(errno)));

    QList<QByteArray> lines;
    try {
        lines = SongList::folderLines(folder, options);
    } catch (const AppError &e) {
        return fail(e.text());
    }
    if (!output.isEmpty()) {
        if (existing == OutputFile::Existing::Keep && replacesExisting(output))
            return keptExisting(output);
        return writeList(lines, output, existing);
    }
    for (const QByteArray &line : lines)
        printOut(line + '\n');
    return Done;
}