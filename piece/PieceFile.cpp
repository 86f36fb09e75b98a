// SPDX-License-Identifier: GPL-3.0-or-later
#include "piece/PieceFile.h"
#include "base/FileRead.h"

#include "base/FileDescriptor.h"
#include "base/Text.h"
#include "mpeg/InfoFrame.h"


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

// The count defaults to 0, which is what failures before the output is opened report; later ones
// pass the bytes already written.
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
    // A range of length 0 is passed over without a read, and no block spans two ranges.
    for (const ByteRange &range : ranges) {
        for (qint64 done = 0; done < range.length;) {
            // The last block of a range takes only what is left: 2,500,000 bytes with a buffer of
            // 1,048,576 are read as 1,048,576, 1,048,576 and 402,848.
            const qint64 want = qMin<qint64>(qint64(buffer.size()), range.length - done);
            // Each read names its own position, so writePiece can go over the same ranges twice
            // without rewinding.
            if (const int error = readAll(fd, range.start + done, buffer.data(), want); error != 0)
                return error == ReadEnded ? QStringLiteral("the file became shorter during the copy")
                                          : systemErrorText(error);
            // An error text from the sink ends the reading at once. It comes back just as a read
            // error does, so a caller that must tell them apart has to note it in the sink.
            if (std::optional<QString> error = sink(buffer.data(), want))
                return error;
            done += want;
        }
    }
    return std::nullopt;
}

} // namespace

PieceOutput::PieceOutput(const QString &path, OutputFile::Existing existing) : m_out(path, existing) {}

std::optional<CopyResult> PieceOutput::open(const struct stat &source)
{
    if (const int error = m_out.open(&source))
        return outputFailure(error);
    return std::nullopt;
}

// Answered by whether m_out works on a temporary file, not by looking at the path; writePiece asks
// only after open() has succeeded.
bool PieceOutput::isRegularFile() const
{
    return m_out.isTemporary();
}

std::optional<QString> PieceOutput::write(const char *data, qint64 n)
{
    if (const int error = m_out.write(data, n))
        return systemErrorText(error);
    return std::nullopt;
}

std::optional<QString> PieceOutput::writeAt(qint64 at, const QByteArray &bytes)
{
    if (const int error = m_out.writeAt(at, bytes))
        return systemErrorText(error);
    return std::nullopt;
}

std::optional<QString> PieceOutput::truncateTo(qint64 size)
{
    if (const int error = m_out.truncateTo(size))
        return systemErrorText(error);
    return std::nullopt;
}

std::optional<CopyResult> PieceOutput::close()
{
    // Taken before commit(), so that a failed commit still reports how much had been written.
    const qint64 written = m_out.written();
    if (const int error = m_out.commit())
        return outputFailure(error, written);
    return std::nullopt;
}

void PieceOutput::discard()
{
    m_out.discard();
}

CopyResult failedCopy(CopyResult::Status status, const QString &text, qint64 bytesWritten)
{
    return failure(status, text, bytesWritten);
}

qint64 PieceLayout::size() const
{
    // The same five parts that writePiece sends out: a front of 1,000 bytes, an Info frame of 417,
    // no lead-in, ranges of 5,000 and 3,000 and a back of 128 give 9,545.
    qint64 total = front.size() + infoFrame.size() + leadIn.size() + back.size();
    for (const ByteRange &range : audio)
        total += range.length;
    return total;
}

CopyResult writePiece(const QString &sourcePath, const QString &outputPath, PieceLayout layout,
                      OutputFile::Existing existing)
{
    using Status = CopyResult::Status;
    FileDescriptor source = FileDescriptor::openSource(sourcePath);
    if (!source.isOpen())
        return failure(Status::SourceUnreadable, systemErrorText(errno));
    struct stat sourceInfo = {};
    // Asked of the open descriptor, not of the path, so it describes the very file that is read
    // even if the name is given to another meanwhile.
    if (::fstat(source.get(), &sourceInfo) != 0)
        return failure(Status::SourceUnreadable, systemErrorText(errno));
    // The descriptor stays open until the inner call has returned, as `source` closes it only on
    // leaving this function.
    return writePiece(source.get(), sourceInfo, outputPath, std::move(layout), existing);
}

CopyResult writePiece(int sourceFd, const struct stat &sourceInfo, const QString &outputPath, PieceLayout layout,
                      OutputFile::Existing existing)
{
    using Status = CopyResult::Status;
    if (!S_ISREG(sourceInfo.st_mode))
        return failure(Status::SourceUnreadable, notRegularText(sourceInfo));
    // The layout's ranges hold only for the file as sourceInfo describes it. Checked before the
    // output is opened, so a refusal here makes nothing.
    if (sourceChanged(sourceFd, sourceInfo))
        return failure(Status::ReadFailed, sourceChangedText());

    PieceOutput output(outputPath, existing);
    if (std::optional<CopyResult> refused = output.open(sourceInfo))
        return *refused;
    // Only advice to the kernel (a length of 0 means to the end of the file), so its result is not
    // looked at.
    posix_fadvise(sourceFd, 0, 0, POSIX_FADV_SEQUENTIAL);

    std::vector<char> buffer(static_cast<size_t>(kBlock));
    const auto leadInBytes = reinterpret_cast<const uchar *>(layout.leadIn.constData());
    // The CRC starts with the lead-in and is carried on block by block through the audio, in the
    // order of the file. The front, the Info frame and the back are not part of it.
    quint16 crc = lameCrc16(leadInBytes, layout.leadIn.size());
    // Every failure between opening and closing the output goes through here; the count is read
    // before discard() gives the output up.
    const auto fail = [&](Status status, const QString &text) {
        const qint64 written = output.written();
        output.discard();
        return failure(status, text, written);
    };

    // Out of order only into a regular file; before a pipe the music CRC is
    // worked out first.
    const bool infoLast = !layout.infoFrame.isEmpty() && output.isRegularFile();
    // The first of two passes over the audio: the Info frame goes out ahead of it and cannot be
    // mended later, so its CRC must be known now. Nothing has been written yet if this pass fails.
    if (!layout.infoFrame.isEmpty() && !infoLast) {
        const std::optional<QString> error =
            readRanges(sourceFd, layout.audio, buffer, [&](const char *data, qint64 n) -> std::optional<QString> {
                crc = lameCrc16(reinterpret_cast<const uchar *>(data), n, crc);
                return std::nullopt;
            });
        if (error)
            return fail(Status::ReadFailed, *error);
        setMusicCrc(layout.infoFrame, crc);
    }

    // With infoLast the Info frame goes out here without its final CRC, to hold its place; an
    // empty part adds no bytes.
    for (const QByteArray *bytes : {&layout.front, &layout.infoFrame, &layout.leadIn}) {
        if (std::optional<QString> error = output.write(bytes->constData(), bytes->size()))
            return fail(Status::OutputFailed, *error);
    }
    // readRanges gives back only a text; this flag tells a failed write from a failed read, and so
    // picks the status.
    bool outputFailed = false;
    std::optional<QString> error =
        readRanges(sourceFd, layout.audio, buffer, [&](const char *data, qint64 n) -> std::optional<QString> {
            // Without infoLast the CRC is already complete or not needed; running the blocks
            // through it again would spoil it.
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
        // The Info frame stands right behind the front, so the front's size is its offset: 2,048
        // bytes of front put it at byte 2,048.
        if (std::optional<QString> failed = output.writeAt(layout.front.size(), layout.infoFrame))
            return fail(Status::OutputFailed, *failed);
    }
    // A source changed while it was read gives no piece of either file.
    if (sourceChanged(sourceFd, sourceInfo))
        return fail(Status::ReadFailed, sourceChangedText());
    // Read while the output is still open; a failure of close() is returned as it stands, with the
    // count close() took itself.
    const qint64 written = output.written();
    if (std::optional<CopyResult> failed = output.close())
        return *failed;

    CopyResult result;
    result.bytesWritten = written;
    return result;
}
