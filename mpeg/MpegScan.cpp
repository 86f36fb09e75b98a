// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/MpegScan.h"

#include "base/FileDescriptor.h"
#include "base/Text.h"
#include "mpeg/AudioSpan.h"
#include "mpeg/DecoderCount.h"
#include "mpeg/FileWindow.h"
#include "mpeg/FrameRuns.h"
#include "mpeg/FrameWalk.h"
#include "mpeg/InfoTagLookup.h"

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// A file seen by the scan: a window onto it, and where its audio lies.
struct ScannedFile
{
    explicit ScannedFile(const MpegFile &file)
    {
        if (!file.isOpen() || file.size <= 0)
            return;
        window = std::make_unique<FileWindow>(file.fd.get(), file.size);
        span = findAudioSpan(*window, file.size);
    }

    std::unique_ptr<FileWindow> window; // none for an empty or unopened file
    AudioSpan span;
};

} // namespace

MpegFile openMpegFile(const QString &path)
{
    MpegFile file;
    // Not blocked on a pipe that has no writer: it is refused below.
    FileDescriptor fd = FileDescriptor::openSource(path);
    struct stat st = {};
    if (!fd.isOpen() || ::fstat(fd.get(), &st) != 0)
        return file;
    // What it is stays known, so that a caller can say why it was refused.
    file.info = st;
    if (!S_ISREG(st.st_mode))
        return file;
    // The scan reads it from the start to the end, and so does playing.
    posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    file.fd = std::move(fd);
    file.size = st.st_size;
    file.info = st;
    return file;
}

bool walkMpegFrames(const QString &path, MpegScan &scan, FrameIndex index)
{
    scan = MpegScan();
    const ScannedFile file(openMpegFile(path));
    qint64 resume = 0;
    return file.window && walkFrames(*file.window, file.span, scan, resume, index);
}

bool findJunk(const QString &path, MpegScan &scan)
{
    scan = MpegScan();
    const ScannedFile file(openMpegFile(path));
    // Nothing to find in an empty file; the decoder's count says no audio.
    return !file.window || skipJunk(*file.window, file.span, file.span.start, scan);
}

bool countWithDecoder(const QString &path, MpegScan &scan, FrameIndex index)
{
    return countFrames(openMpegFile(path), scan, index);
}

MpegScan scanMpegFile(const QString &path, FrameIndex index)
{
    return scanMpegFile(openMpegFile(path), index);
}

MpegScan scanMpegFileUntil(const MpegFile &file, qint64 played, bool inMilliseconds, qint64 framesWalkedAhead)
{
    MpegScan scan;
    const ScannedFile scanned(file);
    if (!scanned.window)
        return scan;
    qint64 resume = 0;
    if (walkFrames(*scanned.window, scanned.span, scan, resume, FrameIndex::EveryFrame,
                   WalkStop{played, inMilliseconds, framesWalkedAhead}))
        return scan;
    // Not a file the walk vouches for: the whole of it, the slow way.
    return scanMpegFile(file, FrameIndex::EveryFrame);
}

namespace {

// Two free-format headers of one stream (the padding bit aside) one frame
// apart near the start of the audio: a free-format frame is at most 2,880
// bytes (640 kbit/s at 32 kHz in layer II).
bool startsWithFreeFormat(FileWindow &window, const AudioSpan &span)
{
    constexpr qint64 kLook = 64 * 1024;
    constexpr qint64 kLongestFrame = 2880 + 4;
    const qint64 end = std::min(span.end, span.start + kLook);
    const auto headerAt = [&window](qint64 pos) -> std::optional<quint32> {
        const uchar *p = window.at(pos, 4);
        if (!p)
            return std::nullopt;
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
    };
    for (qint64 pos = span.start; pos + 4 <= end; ++pos) {
        const std::optional<quint32> first = headerAt(pos);
        if (!first || !isFreeFormatHeader(*first))
            continue;
        for (qint64 next = pos + 5; next <= pos + kLongestFrame && next + 4 <= span.end; ++next) {
            const std::optional<quint32> second = headerAt(next);
            if (second && (*second & 0xfffffd00u) == (*first & 0xfffffd00u))
                return true;
        }
        return false;
    }
    return false;
}

} // namespace

MpegScan scanMpegFile(const MpegFile &file, FrameIndex index)
{
    MpegScan scan;
    const ScannedFile scanned(file);
    if (!scanned.window)
        return scan;
    // One pass for a well-formed file; for another, the search for junk
    // takes up where the walk stopped, and the decoder counts through the
    // same descriptor.
    qint64 resume = 0;
    if (walkFrames(*scanned.window, scanned.span, scan, resume, index))
        return scan;
    scan = MpegScan();
    if (skipJunk(*scanned.window, scanned.span, resume, scan) && countFrames(file, scan, index)) {
        scan.freeFormat = startsWithFreeFormat(*scanned.window, scanned.span);
        if (!scan.frameIndex.empty())
            scan.info = infoTagBefore(*scanned.window, scan.fileOffset(scan.frameIndex.front()), scan.infoStart);
        scan.setDropped();
        return scan;
    }
    MpegScan none;
    none.freeFormat = startsWithFreeFormat(*scanned.window, scanned.span);
    return none;
}

qint64 MpegScan::fileOffset(qint64 streamPosition) const
{
    // Placing a position reads nothing: a stream over no file has the same
    // layout.
    return MpegStream(-1, 0, skipped).fileOffset(streamPosition);
}

qint64 MpegScan::totalSamples() const
{
    qint64 total = 0;
    for (const auto &[rate, samples] : samplesPerRate)
        total += samples;
    return total;
}

qint64 MpegScan::lengthMs() const
{
    // Sum the fractions exactly over a common denominator (the least common
    // multiple of all MPEG sample rates), then round down once. Samples are
    // dropped only from a stream of one rate.
    constexpr qint64 kDenominator = 14112000;
    qint64 numerator = 0;
    long double fallback = 0;
    for (auto [rate, samples] : samplesPerRate) {
        samples -= droppedAtStart + droppedAtEnd;
        if (rate > 0 && kDenominator % rate == 0)
            numerator += samples * (kDenominator / rate);
        else if (rate > 0)
            fallback += static_cast<long double>(samples) * 1000 / rate;
    }
    // numerator * 1000 could overflow for a huge file; split it instead.
    return numerator / kDenominator * 1000 + numerator % kDenominator * 1000 / kDenominator
        + static_cast<qint64>(fallback);
}

void MpegScan::setDropped()
{
    droppedAtStart = droppedAtEnd = 0;
    if (!info || !oneFormat() || info->samplesPerFrame != samplesPerFrame)
        return;
    const qint64 total = totalSamples();
    const GaplessRange played = gaplessRange(info, total / samplesPerFrame, samplesPerFrame);
    droppedAtStart = played.begin;
    droppedAtEnd = total - played.end;
}

DecoderSettings playbackSettings(const MpegScan &scan)
{
    DecoderSettings settings;
    // Played as gapless players play it, so that its length is the scan's
    // and a piece cut to the sample plays as long as asked.
    settings.gapless = scan.oneFormat();
    settings.noReadahead = scan.loneFrame;
    // Seeks go straight to the right frame instead of reading the file up
    // to it.
    settings.knownFrames = scan.frameIndex;
    settings.knownFrameStep = scan.indexStep;
    return settings;
}

QString noAudioText(const MpegScan &scan)
{
    return scan.freeFormat ? QStringLiteral("it is a free-format stream (its frames state no bit rate), which "
                                            "this program cannot read")
                           : QStringLiteral("it holds no MPEG audio that can be played");
}

QString uncuttableText(const MpegScan &scan)
{
    if (scan.totalSamples() == 0)
        return noAudioText(scan);
    if (scan.freeFormat) {
        return QStringLiteral("it is a free-format stream (its frames state no bit rate), which cannot be cut by "
                              "time or at frames; --split-bytes copies any stretch of it");
    }
    return QString();
}
