// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "piece/SegmentFiles.h"
#include "mpeg/MpegScan.h"

#include "base/FileDescriptor.h"
#include "base/OutputFile.h"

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

// Writes the piece to the file at outputPath with the guarantees of
// copyRange: written as OutputFile writes every file (a new file that takes
// the name when complete, a link in the way replaced, a device or standard
// output written through), the source never written under any name
// (OutputIsSource), and on any failure whatever stood under the name left
// whole. The Info frame gets the CRC of the audio behind it (the frames made
// here and the source's frames) as its music CRC: worked out while copying
// and written into the frame at the end, or, when the output is written
// through (a pipe), read once before. A source that ends before a range
// does, or that changed while it was read, is ReadFailed.
CopyResult writePiece(const QString &sourcePath, const QString &outputPath, PieceLayout layout,
                      OutputFile::Existing existing = OutputFile::Existing::Replace);
// The same from a source already open, as fstat found it when it was opened.
CopyResult writePiece(int sourceFd, const struct stat &sourceInfo, const QString &outputPath, PieceLayout layout,
                      OutputFile::Existing existing = OutputFile::Existing::Replace);

// The new file of a piece as writePiece makes it, for a writer that makes
// its bytes as it goes: an OutputFile with the piece's refusals and results.
class PieceOutput
{
public:
    explicit PieceOutput(const QString &path, OutputFile::Existing existing = OutputFile::Existing::Replace);

    // Opens it, refusing the source (whose status is given) under any name;
    // nothing is made before a refusal. Nothing when open.
    std::optional<CopyResult> open(const struct stat &source);
    // Whether the bytes go to a file of our own, which can be written out
    // of order (not a device, a pipe or standard output).
    bool isRegularFile() const;
    // All n bytes at the end, or the system's error.
    std::optional<QString> write(const char *data, qint64 n);
    // The bytes at a place already written (a file of our own only).
    std::optional<QString> writeAt(qint64 at, const QByteArray &bytes);
    // Cuts the file back to `size` bytes and goes on writing there.
    std::optional<QString> truncateTo(qint64 size);
    // Completes the file and gives it its name; the failure otherwise.
    std::optional<CopyResult> close();
    qint64 written() const { return m_out.written(); }
    // Takes back what was made: whatever stood under the name stays.
    void discard();

private:
    OutputFile m_out;
};

// A failed CopyResult.
CopyResult failedCopy(CopyResult::Status status, const QString &text, qint64 bytesWritten = 0);
