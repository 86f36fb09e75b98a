#include "cutting/SegmentFiles.h"

#include "base/FileDescriptor.h"
#include "base/Text.h"


#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The copy moves the range in blocks of this size through one buffer, so its
// memory does not depend on how long the range is.
constexpr qint64 BlockSize = 8192;

bool sameInode(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

ssize_t readSome(int fd, char *buffer, size_t size)
{
    ssize_t got;
    do {
        got = ::read(fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

ssize_t writeSome(int fd, const char *buffer, size_t size)
{
    ssize_t put;
    do {
        put = ::write(fd, buffer, size);
    } while (put < 0 && errno == EINTR);
    return put;
}

// The output as this call found and opened it, so that a failed copy can
// undo exactly what it did and nothing more.
struct OutputFile
{
    QByteArray path;
    FileDescriptor fd;
    struct stat info = {};
    bool createdHere = false; // the name did not exist before this call
};

// A failed copy must not leave a file that looks like a finished segment.
// A file this call created is removed, but only while the name still refers
// to the file we made. A regular file that existed before was already
// emptied when it was replaced; it is emptied again rather than removed,
// because the name belongs to the user. Devices and other special files
// are left alone.
void discardOutput(OutputFile &output)
{
    if (!S_ISREG(output.info.st_mode))
        return;
    if (output.createdHere) {
        struct stat now = {};
        if (::lstat(output.path.constData(), &now) == 0 && sameInode(now, output.info))
            ::unlink(output.path.constData());
    } else if (output.fd.isOpen()) {
        // Best effort, as the removal above: the copy's own error is what
        // the caller reports. (A cast to void does not silence the warning
        // that glibc's fortified headers ask for.)
        [[maybe_unused]] const int emptied = ::ftruncate(output.fd.get(), 0);
    } else {
        struct stat now = {};
        if (::stat(output.path.constData(), &now) == 0 && sameInode(now, output.info)) {
            [[maybe_unused]] const int emptied = ::truncate(output.path.constData(), 0);
        }
    }
}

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

CopyResult copyRange(const QString &sourcePath, const QString &outputPath, qint64 start, qint64 count,
                     WholeRange whole)
{
    using Status = CopyResult::Status;

    // The source: read only, and positioned before anything is created, so
    // an unreadable source leaves no output behind. lseek refuses a negative
    // start (EINVAL) and accepts one at or past the end, where reads return
    // nothing.
    FileDescriptor source(FileDescriptor::openForReading(sourcePath));
    if (!source.isOpen())
        return failure(Status::SourceUnreadable, systemErrorText(errno));
    struct stat sourceInfo = {};
    if (::fstat(source.get(), &sourceInfo) != 0)
        return failure(Status::SourceUnreadable, systemErrorText(errno));
    if (S_ISDIR(sourceInfo.st_mode))
        return failure(Status::SourceUnreadable, systemErrorText(EISDIR));
    if (::lseek(source.get(), static_cast<off_t>(start), SEEK_SET) < 0)
        return failure(Status::SourceUnreadable, systemErrorText(errno));
    // A regular file too short for a range that must be whole fails before
    // anything is made; the start is not negative once lseek took it.
    const qint64 asked = std::max<qint64>(count, 0);
    if (whole == WholeRange::Required && S_ISREG(sourceInfo.st_mode) && asked > 0
        && asked > sourceInfo.st_size - start)
        return sourceEnded(std::max<qint64>(sourceInfo.st_size - start, 0), asked, 0);

    // The source is never written: an output that resolves to the source
    // file, under whatever name, is refused before it is opened for writing.
    OutputFile output;
    output.path = nameBytes(outputPath);
    struct stat existing = {};
    if (::stat(output.path.constData(), &existing) == 0 && sameInode(existing, sourceInfo))
        return failure(Status::OutputIsSource, QString());

    // Create the file when the name is free; otherwise open what is there
    // without truncating it yet. Knowing which happened tells a failed copy
    // whether the file is ours to remove.
    output.fd.reset(::open(output.path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    output.createdHere = output.fd.isOpen();
    if (!output.fd.isOpen() && errno == EEXIST)
        output.fd.reset(::open(output.path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (!output.fd.isOpen())
        return failure(Status::OutputFailed, systemErrorText(errno));
    if (::fstat(output.fd.get(), &output.info) != 0) {
        const int error = errno;
        discardOutput(output);
        return failure(Status::OutputFailed, systemErrorText(error));
    }
    // The name may have come to point at the source since the check above;
    // nothing has been written yet, so refusing here still leaves it intact.
    if (sameInode(output.info, sourceInfo))
        return failure(Status::OutputIsSource, QString());
    // Only a regular file is replaced by emptying it; a device such as a
    // terminal or /dev/null takes the bytes as they come.
    if (!output.createdHere && S_ISREG(output.info.st_mode) && ::ftruncate(output.fd.get(), 0) != 0) {
        const int error = errno;
        return failure(Status::OutputFailed, systemErrorText(error));
    }

    std::array<char, BlockSize> buffer;
    qint64 left = asked;
    qint64 written = 0;
    while (left > 0) {
        const size_t wanted = static_cast<size_t>(std::min(BlockSize, left));
        const ssize_t got = readSome(source.get(), buffer.data(), wanted);
        if (got < 0) {
            const int error = errno;
            discardOutput(output);
            return failure(Status::ReadFailed, systemErrorText(error), written);
        }
        if (got == 0) {
            // The end of the source came before the end of the range: the
            // copy ends here, unless the whole range was required.
            if (whole == WholeRange::Required) {
                discardOutput(output);
                return sourceEnded(written, asked, written);
            }
            break;
        }
        const ssize_t put = writeSome(output.fd.get(), buffer.data(), static_cast<size_t>(got));
        if (put < 0) {
            const int error = errno;
            discardOutput(output);
            return failure(Status::OutputFailed, systemErrorText(error), written);
        }
        written += put;
        if (put != got) {
            // The system took part of the block without naming an error; the
            // usual cause is a disk or file-size limit that the next write
            // would report. The copy stops here rather than guess.
            discardOutput(output);
            return failure(Status::OutputFailed,
                           QStringLiteral("Only %1 of %2 bytes could be written to the file.").arg(put).arg(got),
                           written);
        }
        left -= got;
    }

    if (const int error = output.fd.closeChecked()) {
        discardOutput(output);
        return failure(Status::OutputFailed, systemErrorText(error), written);
    }

    CopyResult result;
    result.bytesWritten = written;
    return result;
}
