// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/FrameRuns.h"

#include "mpeg/AudioSpan.h"
#include "mpeg/MpegScan.h"

#include <QtEndian>

#include <cstring>

namespace {

// The junk that libmpg123 may resync through itself: a fixed part, and a
// small share of the file (at some 0.3 us a byte, this keeps its resyncs
// within the time of reading the file).
constexpr qint64 kResyncBytes = 32 * 1024;
constexpr qint64 kResyncShare = 4096;

} // namespace

bool runAt(FileWindow &window, qint64 pos, qint64 end)
{
    const std::optional<MpegHeader> first = frameAt(window, pos, end);
    if (!first)
        return false;
    pos += first->size;
    for (int i = 1; i < kRunFrames; ++i) {
        const std::optional<MpegHeader> next = frameAt(window, pos, end);
        if (!next || !next->sameFormat(*first))
            return false;
        pos += next->size;
    }
    return true;
}

qint64 nextRun(FileWindow &window, qint64 from, qint64 end)
{
    // Looked at in pieces well inside the window, so that a run found near
    // the end of a piece rarely moves it.
    constexpr qint64 kPiece = 64 * 1024;
    bool quiet = false;
    for (qint64 pos = from; pos + 4 <= end;) {
        if (quiet) {
            pos = window.nextData(pos);
            if (pos + 4 > end)
                break;
        }
        const qint64 length = qMin(kPiece, end - pos);
        const uchar *piece = window.at(pos, length);
        if (!piece)
            break;
        // Headers that start in this piece and end in it; the last three
        // bytes are looked at again with the next piece.
        const qint64 starts = length - 3;
        quiet = true;
        for (qint64 i = 0; i < starts;) {
            // memchr skips what holds no 0xff (zeros, text) quickly.
            const auto *hit = static_cast<const uchar *>(std::memchr(piece + i, 0xff, size_t(starts - i)));
            if (!hit)
                break;
            quiet = false;
            i = hit - piece;
            // In a run of 0xff bytes only the last two can start a header
            // (the third byte of one holds the bitrate, and 0xf is none).
            qint64 runEnd = i;
            while (runEnd + 8 <= length && qFromUnaligned<quint64>(piece + runEnd) == ~quint64(0))
                runEnd += 8;
            while (runEnd < length && piece[runEnd] == 0xff)
                ++runEnd;
            for (i = qMax(i, runEnd - 2); i < starts && piece[i] == 0xff; ++i) {
                if (!mayStartMpegHeader(piece + i))
                    continue;
                if (runAt(window, pos + i, end))
                    return pos + i;
                piece = window.at(pos, length); // runAt may have moved the window
                if (!piece)
                    return end;
            }
        }
        pos += starts;
    }
    return end;
}

std::vector<ByteRange> findGaps(FileWindow &window, qint64 start, qint64 end)
{
    std::vector<ByteRange> gaps;
    for (qint64 pos = start; pos < end;) {
        if (!runAt(window, pos, end)) {
            const qint64 next = nextRun(window, pos + 1, end);
            gaps.push_back({pos, next - pos});
            pos = next;
            continue;
        }
        // Follow the run. A frame whose header is right but whose end lies
        // in junk still belongs to it: the decoder plays it.
        const MpegHeader first = *frameAt(window, pos, end);
        pos += first.size;
        while (const std::optional<MpegHeader> next = frameAt(window, pos, end)) {
            if (!next->sameFormat(first))
                break;
            pos += next->size;
        }
    }
    return gaps;
}

bool skipJunk(FileWindow &window, const AudioSpan &span, qint64 resume, MpegScan &scan)
{
    scan.skipped = span.hiddenInFront;
    const std::vector<ByteRange> gaps = findGaps(window, resume, span.end);
    qint64 junk = 0;
    for (const ByteRange &gap : gaps)
        junk += gap.length;
    // A little junk: the decoder resyncs through it quickly, and what it
    // plays there is its own choice, as it would be without us.
    if (junk <= kResyncBytes + window.fileSize() / kResyncShare)
        return true;
    // Not one run of frames: random bytes, a disk image, a file of zeros.
    if (junk >= span.end - span.start)
        return false;
    scan.skipped.insert(scan.skipped.end(), gaps.begin(), gaps.end());
    return true;
}
