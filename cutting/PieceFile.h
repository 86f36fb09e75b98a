#pragma once

#include "cutting/SegmentFiles.h"
#include "player/MpegScan.h"

#include "base/FileDescriptor.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include <sys/stat.h>

// Writing a piece that is more than one range of the source: a tag in
// front, a fresh Info frame, the source's frames (perhaps from several
// stretches, junk between them left out), a tag at the end.
struct PieceLayout
{
    QByteArray front;           // an ID3v2 tag, or nothing
    QByteArray infoFrame;       // made by makeInfoFrame, or nothing
    QByteArray leadIn;          // frames made here, before the audio
    std::vector<ByteRange> audio; // ranges of the source, in order
    QByteArray back;            // an ID3v1 tag, or nothing

    qint64 size() const;
};

// Writes the piece to a new file at outputPath with the guarantees of
// copyRange: the source is never written under any name (OutputIsSource), an
// existing file is replaced, and a write that fails leaves no file that
// looks like a finished piece (one this call created is removed, one it
// replaced is left empty). The Info frame gets the CRC of the audio behind
// it (the frames made here and the source's frames) as its music CRC: worked
// out while copying and written into the frame at the end, or, when the
// output cannot be written out of order (a pipe), read once before. A
// source that ends before a range does is ReadFailed.
CopyResult writePiece(const QString &sourcePath, const QString &outputPath, PieceLayout layout);

// The new file of a piece as writePiece makes it, for a writer that makes
// its bytes as it goes: opened with the same refusals, written in order or
// at a place, and undone on failure as copyRange undoes a copy.
class PieceOutput
{
public:
    explicit PieceOutput(const QString &path);

    // Opens it, refusing the source (whose status is given) under any name;
    // nothing is written or emptied before a refusal. Nothing when open.
    std::optional<CopyResult> open(const struct stat &source);
    bool isRegularFile() const;
    // All n bytes at the end, or the system's error.
    std::optional<QString> write(const char *data, qint64 n);
    // The bytes at a place already written (a regular file only).
    std::optional<QString> writeAt(qint64 at, const QByteArray &bytes);
    // Cuts the file back to `size` bytes and goes on writing there.
    std::optional<QString> truncateTo(qint64 size);
    std::optional<QString> close();
    qint64 written() const { return m_written; }
    // A file made here is removed while the name still is that file, a
    // regular file that was replaced is left empty, devices are left alone.
    void discard();

private:
    QByteArray m_path;
    FileDescriptor m_fd;
    struct stat m_info = {};
    bool m_createdHere = false;
    qint64 m_written = 0;
};

// A failed CopyResult.
CopyResult failedCopy(CopyResult::Status status, const QString &text, qint64 bytesWritten = 0);
