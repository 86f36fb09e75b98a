/*
 * Builds a piece from in-memory tags and frames plus byte ranges read from a source file.
 * writePiece opens the source first and gives its stat data to PieceOutput::open, which refuses an
 * output that is the same file. The parts then go out in order, with readRanges feeding the audio
 * through one buffer. A running CRC over the lead-in and the audio ends up in the Info frame. Once
 * the output is open, a failure in writePiece discards it, and success is reported only after a
 * checked close.
 */
#include "cutting/PieceFile.h"

#include "base/FileDescriptor.h"
#include "base/Text.h"
#include "cutting/InfoFrame.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The source's bytes go through one buffer of this size, so the memory a
// piece takes does not depend on its length; large reads keep the count of
// system calls low.
constexpr qint64 kBlock = 1 << 20;

// Inode numbers are unique only within one device, so both must match; hard links to a file
// compare equal.
bool sameInode(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

CopyResult failure(CopyResult::Status status, const QString &text, qint64 bytesWritten = 0)
{
    CopyResult result;
    result.status = status;
    result.errorText = text;
    result.bytesWritten = bytesWritten;
    return result;
}

// Reads the ranges in order through the buffer, handing each block on.
// Returns the error text of a read that failed, or that the file ended.
template<typename Sink>
std::optional<QString> readRanges(int fd, const std::vector<ByteRange> &ranges, std::vector<char> &buffer,
                                  Sink sink)
{
    for (const ByteRange &range : ranges) {
        for (qint64 done = 0; done < range.length;) {
            const qint64 want = qMin<qint64>(qint64(buffer.size()), range.length - done);
            // pread leaves the descriptor's offset alone, so the same ranges can be read twice
            // without seeking back. A range of 2.5 MiB takes at least three reads: 1 MiB, 1 MiB
            // and 0.5 MiB, more if a read comes back short.
            const ssize_t got = ::pread(fd, buffer.data(), size_t(want), off_t(range.start + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return systemErrorText(errno);
            if (got == 0)
                return QStringLiteral("the file became shorter during the copy");
            // A sink's error leaves by the same path as a read error, so a caller that must tell
            // them apart has to note it in the sink.
            if (std::optional<QString> error = sink(buffer.data(), qint64(got)))
                return error;
            done += got;
        }
    }
    return std::nullopt;
}

} // namespace

PieceOutput::PieceOutput(const QString &path) : m_path(QFile::encodeName(path)) {}

std::optional<CopyResult> PieceOutput::open(const struct stat &source)
{
    struct stat existing = {};
    // stat follows symbolic links, so a link to the source is caught too. A failing stat is no
    // error here, as the output usually does not exist yet.
    if (::stat(m_path.constData(), &existing) == 0 && sameInode(existing, source))
        return failure(CopyResult::Status::OutputIsSource, QString());
    // O_EXCL lets the open succeed only if it made the file, which is what m_createdHere records
    // for discard.
    m_fd.reset(::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    m_createdHere = m_fd.isOpen();
    // No O_TRUNC here: the file may only be emptied after its inode has been compared with the
    // source's.
    if (!m_fd.isOpen() && errno == EEXIST)
        m_fd.reset(::open(m_path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (!m_fd.isOpen())
        return failure(CopyResult::Status::OutputFailed, systemErrorText(errno));
    if (::fstat(m_fd.get(), &m_info) != 0) {
        const int error = errno;
        discard();
        return failure(CopyResult::Status::OutputFailed, systemErrorText(error));
    }
    // The name may have come to point at the source since the check.
    if (sameInode(m_info, source))
        return failure(CopyResult::Status::OutputIsSource, QString());
    if (!m_createdHere && S_ISREG(m_info.st_mode) && ::ftruncate(m_fd.get(), 0) != 0)
        return failure(CopyResult::Status::OutputFailed, systemErrorText(errno));
    return std::nullopt;
}

bool PieceOutput::isRegularFile() const
{
    return S_ISREG(m_info.st_mode);
}

std::optional<QString> PieceOutput::write(const char *data, qint64 n)
{
    while (n > 0) {
        const ssize_t put = ::write(m_fd.get(), data, size_t(n));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return systemErrorText(errno);
        // A write of 0 bytes sets no errno and would keep the loop spinning, so it is reported as
        // a full disk.
        if (put == 0)
            return systemErrorText(ENOSPC);
        data += put;
        n -= put;
        // Counted per partial write, so after a failure written() still tells how much went out.
        m_written += put;
    }
    return std::nullopt;
}

// pwrite moves neither the file offset nor m_written, so a patch does not disturb later writes or
// the total.
std::optional<QString> PieceOutput::writeAt(qint64 at, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t put =
            ::pwrite(m_fd.get(), bytes.constData() + done, size_t(bytes.size() - done), off_t(at + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return systemErrorText(put < 0 ? errno : ENOSPC);
        done += put;
    }
    return std::nullopt;
}

std::optional<QString> PieceOutput::truncateTo(qint64 size)
{
    // ftruncate leaves the offset where it was; without the seek, the next write after a cut would
    // leave a gap of zeros.
    if (::ftruncate(m_fd.get(), off_t(size)) != 0 || ::lseek(m_fd.get(), off_t(size), SEEK_SET) < 0)
        return systemErrorText(errno);
    m_written = size;
    return std::nullopt;
}

// Some file systems report a delayed write error only at close, so the result must be checked
// before the piece counts as finished.
std::optional<QString> PieceOutput::close()
{
    if (const int error = m_fd.closeChecked())
        return systemErrorText(error);
    return std::nullopt;
}

void PieceOutput::discard()
{
    // m_info is all zeros until open fills it, so a call before that does nothing.
    if (!S_ISREG(m_info.st_mode))
        return;
    if (m_createdHere) {
        struct stat now = {};
        // lstat looks at the name itself: a symbolic link put there since has another inode and
        // stays.
        if (::lstat(m_path.constData(), &now) == 0 && sameInode(now, m_info))
            ::unlink(m_path.constData());
    } else if (m_fd.isOpen()) {
        (void)::ftruncate(m_fd.get(), 0);
    } else {
        // After close only the path is left to reach the file, so the inode is checked again
        // first.
        struct stat now = {};
        if (::stat(m_path.constData(), &now) == 0 && sameInode(now, m_info))
            (void)::truncate(m_path.constData(), 0);
    }
}

CopyResult failedCopy(CopyResult::Status status, const QString &text, qint64 bytesWritten)
{
    return failure(status, text, bytesWritten);
}

// The Info frame counts once, even when it is written twice. Parts of 100, 400, 0 and 128 bytes
// with ranges of 1000 and 2000 make 3628.
qint64 PieceLayout::size() const
{
    qint64 total = front.size() + infoFrame.size() + leadIn.size() + back.size();
    for (const ByteRange &range : audio)
        total += range.length;
    return total;
}

// The layout is taken by value because the CRC is set in its Info frame; the caller's copy stays
// as it was.
CopyResult writePiece(const QString &sourcePath, const QString &outputPath, PieceLayout layout)
{
    using Status = CopyResult::Status;

    FileDescriptor source(FileDescriptor::openForReading(sourcePath));
    if (!source.isOpen())
        return failure(Status::SourceUnreadable, systemErrorText(errno));
    struct stat sourceInfo = {};
    if (::fstat(source.get(), &sourceInfo) != 0)
        return failure(Status::SourceUnreadable, systemErrorText(errno));
    // A directory can be opened for reading but not read, so it is turned away before the output
    // is touched.
    if (S_ISDIR(sourceInfo.st_mode))
        return failure(Status::SourceUnreadable, systemErrorText(EISDIR));

    PieceOutput output(outputPath);
    if (std::optional<CopyResult> refused = output.open(sourceInfo))
        return *refused;
    posix_fadvise(source.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    std::vector<char> buffer(static_cast<size_t>(kBlock));
    const auto leadInBytes = reinterpret_cast<const uchar *>(layout.leadIn.constData());
    // The CRC starts with the lead-in and is passed back in for each audio block, so block sizes
    // do not affect it.
    quint16 crc = lameCrc16(leadInBytes, layout.leadIn.size());
    const auto fail = [&](Status status, const QString &text) {
        const qint64 written = output.written();
        output.discard();
        return failure(status, text, written);
    };

    // Out of order only into a regular file; before a pipe the music CRC is
    // worked out first.
    const bool infoLast = !layout.infoFrame.isEmpty() && output.isRegularFile();
    if (!layout.infoFrame.isEmpty() && !infoLast) {
        const std::optional<QString> error =
            readRanges(source.get(), layout.audio, buffer, [&](const char *data, qint64 n) -> std::optional<QString> {
                crc = lameCrc16(reinterpret_cast<const uchar *>(data), n, crc);
                return std::nullopt;
            });
        if (error)
            return fail(Status::ReadFailed, *error);
        setMusicCrc(layout.infoFrame, crc);
    }

    // When infoLast holds, the Info frame written here only keeps its place until the CRC is
    // known.
    for (const QByteArray *bytes : {&layout.front, &layout.infoFrame, &layout.leadIn}) {
        if (std::optional<QString> error = output.write(bytes->constData(), bytes->size()))
            return fail(Status::OutputFailed, *error);
    }
    // Tells a failed write from a failed read, since readRanges returns both as plain text.
    bool outputFailed = false;
    std::optional<QString> error =
        readRanges(source.get(), layout.audio, buffer, [&](const char *data, qint64 n) -> std::optional<QString> {
            if (infoLast)
                crc = lameCrc16(reinterpret_cast<const uchar *>(data), n, crc);
            std::optional<QString> failed = output.write(data, n);
            outputFailed = failed.has_value();
            return failed;
        });
    if (error)
        return fail(outputFailed ? Status::OutputFailed : Status::ReadFailed, *error);
    if (std::optional<QString> failed = output.write(layout.back.constData(), layout.back.size()))
        return fail(Status::OutputFailed, *failed);
    if (infoLast) {
        setMusicCrc(layout.infoFrame, crc);
        // The frame sits directly behind the front tag: with a tag of 2048 bytes it is rewritten
        // at offset 2048.
        if (std::optional<QString> failed = output.writeAt(layout.front.size(), layout.infoFrame))
            return fail(Status::OutputFailed, *failed);
    }
    const qint64 written = output.written();
    if (std::optional<QString> failed = output.close())
        return fail(Status::OutputFailed, *failed);

    CopyResult result;
    result.bytesWritten = written;
    return result;
}
