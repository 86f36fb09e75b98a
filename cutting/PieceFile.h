#pragma once

#include "cutting/SegmentFiles.h"
#include "player/MpegScan.h"

#include <QByteArray>
#include <QString>

#include <vector>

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
