// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StandardOutput.h"

#include "cli/Messages.h"
#include "base/Text.h"

#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Why the first write to standard output that failed did: the buffer of
// standard output hands a long text to the system as it fills, so the
// reason may come long before the flush at the end.
int standardOutputError = 0;
} // namespace

void writeStandardOutput(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) && standardOutputError == 0)
        standardOutputError = errno;
}

int finishStandardOutput(int status)
{
    // Output that never reached its reader (a full disk behind a
    // redirection) is a failure of the work, not a success.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno ? errno : standardOutputError;
        printError(QStringLiteral("cannot write to standard output%1\n")
                       .arg(error ? QStringLiteral(": ") + systemErrorText(error) : QString()));
        if (status == Done)
            status = Failed;
    }
    return status;
}

bool isStandardOutput(const QString &path)
{
    if (path == u"-" || path == u"/dev/stdout")
        return true;
    struct stat named = {};
    struct stat out = {};
    return ::stat(nameBytes(path).constData(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0
        && sameFile(named, out);
}

bool namesDescriptor(const QString &name)
{
    static const QRegularExpression descriptorFolder(QStringLiteral("^/proc/[0-9]+(/task/[0-9]+)?/fd$"));
    QByteArray path = nameBytes(name);
    for (int links = 0; links <= 40; ++links) {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
        char resolved[PATH_MAX];
        if (!::realpath(folder.constData(), resolved))
            return false;
        if (descriptorFolder.match(QString::fromUtf8(resolved)).hasMatch())
            return true;
        struct stat info = {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return false;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length <= 0 || length >= target.size())
            return false;
        target.truncate(length);
        path = target.startsWith('/') ? target : folder + '/' + target;
    }
    return false;
}

bool replacesExisting(const QString &path)
{
    if (namesDescriptor(path))
        return false;
    const QByteArray bytes = nameBytes(path);
    struct stat info = {};
    if (::lstat(bytes.constData(), &info) != 0)
        return false;
    struct stat target = {};
    if (::stat(bytes.constData(), &target) == 0
        && (S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode) || S_ISFIFO(target.st_mode)))
        return false;
    return true;
}
