// SPDX-License-Identifier: GPL-3.0-or-later
#include "piece/SegmentFiles.h"
#include "base/FileRead.h"

#include "base/FileDescriptor.h"
#include "base/OutputFile.h"
#include "base/Text.h"


#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The copy moves the range in blocks of this size through one buffer, so its
// memory does not depend on how long the range is.
constexpr qint64 BlockSize = 8192;
// The blocks of a fast copy where the kernel does not copy from file to
// file itself (an output written through to a pipe or a device).
constexpr qint64 LargeBlockSize = 256 * 1024;

CopyResult failure(CopyResult::Status status, const QString &text, qint64 bytesWritten = 0)
{
    CopyResult result;
    result.status = status;
    result.errorText = text;
    result.bytesWritten = bytesWritten;
    return result;
}

CopyResult sourceEnded(qint64 held, qint64 count, qint64 bytesWritten)
{
    return failure(CopyResult::Status::SourceEnded,
                   QStringLiteral("The file holds only %1 of the %2 bytes asked for.").arg(held).arg(count),
                   bytesWritten);
}

} // namespace

QString notRegularText(const struct stat &info)
{
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("it is a pipe, not a regular file");
    if (S_ISDIR(info.st_mode))
        return systemErrorText(EISDIR);
    return QStringLiteral("it is a device, not a regular file");
}

QString folderPart(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString fileNamePart(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString defaultOutputName(const QString &sourcePath)
{
    return folderPart(sourcePath) + QStringLiteral("Split - ") + fileNamePart(sourcePath);
}

QString withMp3Extension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString extension;
    if (dot >= 0 && name.indexOf(QLatin1Char('/'), dot) < 0)
        extension = name.mid(dot);

    // Only the letters a to z change case; any other character must match
    // exactly, so no locale or Unicode folding can make a name count as MP3.
    for (QChar &c : extension) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    if (extension == QLatin1String(".MP3"))
        return name;
    return name + QStringLiteral(".mp3");
}

QString mpegAudioExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || name.indexOf(QLatin1Char('/'), dot) >= 0)
        return QString();
    // Only ASCII letters change case, as in withMp3Extension.
    QString extension = name.mid(dot);
    for (QChar &c : extension) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - 'A' + 'a');
    }
    for (const char *known : {".mp3", ".mp2", ".mp1", ".mpa"}) {
        if (extension == QLatin1String(known))
            return extension;
    }
    return QString();
}

QString withAudioExtension(const QString &name, const QString &sourcePath)
{
    if (!mpegAudioExtension(name).isEmpty())
        return name;
    const QString own = mpegAudioExtension(fileNamePart(sourcePath));
    return name + (own.isEmpty() ? QStringLiteral(".mp3") : own);
}

bool sourceChanged(int fd, const struct stat &first)
{
    struct stat now = {};
    if (::fstat(fd, &now) != 0)
        return true;
    // The time of change too: a write whose modification time was put back
    // (touch -d, a copy that keeps times) still moves it.
    return now.st_size != first.st_size || now.st_mtim.tv_sec != first.st_mtim.tv_sec
        || now.st_mtim.tv_nsec != first.st_mtim.tv_nsec || now.st_ctim.tv_sec != first.st_ctim.tv_sec
        || now.st_ctim.tv_nsec != first.st_ctim.tv_nsec;
}

QString sourceChangedText()
{
    return QStringLiteral("it was changed while it was being read");
}

CopyResult outputFailure(int error, qint64 bytesWritten)
{
    if (error == OutputFile::IsSource)
        return failure(CopyResult::Status::OutputIsSource, QString(), bytesWritten);
    return failure(CopyResult::Status::OutputFailed, systemErrorText(error), bytesWritten);
}

CopyResult copyRange(const QString &sourcePath, const QString &outputPath, qint64 start, qint64 count,
                     WholeRange whole, OutputFile::Existing existing, CopyWay way)
{
    using Status = CopyResult::Status;
    FileDescriptor source = FileDescriptor::openSource(sourcePath);
    if (!source.isOpen())
        return failure(Status::SourceUnreadable, systemErrorText(errno));
    struct stat sourceInfo = {};
    if (::fstat(source.get(), &sourceInfo) != 0)
        return failure(Status::SourceUnreadable, systemErrorText(errno));
    return copyRange(source.get(), sourceInfo, outputPath, start, count, whole, existing, way);
}

CopyResult copyRange(int sourceFd, const struct stat &sourceInfo, const QString &outputPath, qint64 start,
                     qint64 count, WholeRange whole, OutputFile::Existing existing, CopyWay way)
{
    using Status = CopyResult::Status;

    // The source is checked and positioned before anything is created, so
    // an unreadable source leaves no output behind. A negative start is no
    // place in a file; one at or past the end reads nothing.
    if (S_ISDIR(sourceInfo.st_mode))
        return failure(Status::SourceUnreadable, systemErrorText(EISDIR));
    if (!S_ISREG(sourceInfo.st_mode))
        return failure(Status::SourceUnreadable, notRegularText(sourceInfo));
    if (start < 0)
        return failure(Status::SourceUnreadable, systemErrorText(EINVAL));
    if (sourceChanged(sourceFd, sourceInfo))
        return failure(Status::ReadFailed, sourceChangedText());
    // A file too short for a range that must be whole fails before anything
    // is made.
    const qint64 asked = std::max<qint64>(count, 0);
    if (whole == WholeRange::Required && asked > 0 && asked > sourceInfo.st_size - start)
        return sourceEnded(std::max<qint64>(sourceInfo.st_size - start, 0), asked, 0);

    // The source is never written: an output that is the source under any
    // name is refused before anything is made.
    OutputFile output(outputPath, existing);
    if (const int error = output.open(&sourceInfo))
        return outputFailure(error);

    qint64 left = asked;
    qint64 at = start;
    // Into a file of its own, the kernel copies from file to file without
    // the bytes passing through this program. It stops where it cannot go
    // on (another file system, a file of the kernel's that holds fewer bytes
    // than it claims, the end of the source, a full disk); the reads and
    // writes below then go on from there and tell which it was.
    if (way == CopyWay::Fastest && output.isTemporary()) {
        while (left > 0) {
            const qint64 moved = output.copyFrom(sourceFd, at, left);
            if (moved <= 0)
                break;
            left -= moved;
            at += moved;
        }
    }
    const auto done = [&] { return output.written(); };

    std::vector<char> buffer(size_t(way == CopyWay::Fastest && left > BlockSize ? LargeBlockSize : BlockSize));
    while (left > 0) {
        const qint64 wanted = std::min(qint64(buffer.size()), left);
        const qint64 got = readUpTo(sourceFd, at, buffer.data(), wanted);
        if (got < 0)
            return failure(Status::ReadFailed, systemErrorText(errno), done());
        if (got == 0) {
            // The end of the source came before the end of the range: the
            // copy ends here, unless the whole range was required.
            if (whole == WholeRange::Required)
                return sourceEnded(done(), asked, done());
            break;
        }
        if (const int error = output.write(buffer.data(), got))
            return outputFailure(error, done());
        left -= got;
        at += got;
    }
    // A source changed during the copy gives no piece of either file.
    if (sourceChanged(sourceFd, sourceInfo))
        return failure(Status::ReadFailed, sourceChangedText(), done());

    const qint64 written = done();
    if (const int error = output.commit())
        return outputFailure(error, written);

    CopyResult result;
    result.bytesWritten = written;
    return result;
}
