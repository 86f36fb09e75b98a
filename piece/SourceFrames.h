// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The source's frames read through the descriptor it was opened with, in
// small windows: what the planning of a sample-exact piece needs of them
// (headers, side information, the bytes a frame borrows). Used inside
// piece/ only.

#include "mpeg/MpegHeader.h"
#include "mpeg/MpegScan.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// Small reads of the source through a window, for headers and side
// information: near FROM a few dozen, and, when the decoder had to go
// through a damaged file, those of every frame of the piece.
class SourceBytes
{
public:
    explicit SourceBytes(int fd) : m_fd(fd), m_buffer(kWindow) {}

    // n bytes at pos (n at most 64), or nullptr when the file holds fewer or
    // a read fails (errno then says why; 0 at the end of the file).
    const uchar *at(qint64 pos, qint64 n);

private:
    static constexpr qint64 kWindow = 64 * 1024;
    int m_fd;
    std::vector<uchar> m_buffer;
    qint64 m_start = 0;
    qint64 m_fill = 0;
};

// One frame of the source as the file holds it.
struct SourceFrame
{
    qint64 offset = 0; // in the file
    MpegHeader header;
    int mainDataBegin = 0;
};

// The frames of the scan as the file holds them.
class SourceFrames
{
public:
    SourceFrames(const MpegScan &scan, SourceBytes &in) : m_scan(scan), m_in(in) {}

    qint64 count() const { return qint64(m_scan.frameIndex.size()); }

    qint64 offset(qint64 j) const { return m_scan.fileOffset(m_scan.frameIndex[size_t(j)]); }

    // Frame j's header and, for layer III, where its main data begins;
    // nothing when the bytes there are no frame header or cannot be read.
    std::optional<SourceFrame> at(qint64 j);

private:
    const MpegScan &m_scan;
    SourceBytes &m_in;
};

// Why the source could not be read: the system's text for `error`, or, for
// 0, that the file ended early.
QString unreadableText(int error);

// The stretches of the file that hold positions [from, to) of the stream
// the decoder reads (the file less the scan's skipped stretches), none past
// the end of the file.
std::vector<ByteRange> fileRanges(const MpegScan &scan, qint64 from, qint64 to, qint64 fileSize);
