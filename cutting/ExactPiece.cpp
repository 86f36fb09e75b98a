#include "cutting/ExactPiece.h"

#include "base/Text.h"
#include "cutting/InfoFrame.h"
#include "player/MpegHeader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include <unistd.h>

namespace {

// What the LAME tag's 12 bits of delay can say.
constexpr qint64 kMaxDelay = 4095;
// How many frames either side of FROM are tried for a start that the delay
// can say.
constexpr qint64 kSearchFrames = 64;

// Small reads of the source through a window, for headers and side
// information: near FROM a few dozen, and, when the decoder had to go
// through a damaged file, those of every frame of the piece.
class SourceBytes
{
public:
    explicit SourceBytes(int fd) : m_fd(fd), m_buffer(kWindow) {}

    // n bytes at pos (n at most 64), or nullptr when the file holds fewer or
    // a read fails (errno then says why; 0 at the end of the file).
    const uchar *at(qint64 pos, qint64 n)
    {
        if (pos < 0 || n > 64)
            return nullptr;
        if (pos >= m_start && pos + n <= m_start + m_fill)
            return m_buffer.data() + (pos - m_start);
        m_start = pos;
        m_fill = 0;
        while (m_fill < kWindow) {
            const ssize_t got = ::pread(m_fd, m_buffer.data() + m_fill, size_t(kWindow - m_fill), off_t(pos + m_fill));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return nullptr;
            if (got == 0)
                break;
            m_fill += got;
        }
        if (n > m_fill) {
            errno = 0;
            return nullptr;
        }
        return m_buffer.data();
    }

private:
    static constexpr qint64 kWindow = 64 * 1024;
    int m_fd;
    std::vector<uchar> m_buffer;
    qint64 m_start = 0;
    qint64 m_fill = 0;
};

struct Frame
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
    std::optional<Frame> at(qint64 j)
    {
        Frame f;
        f.offset = offset(j);
        const uchar *p = m_in.at(f.offset, 4);
        const std::optional<MpegHeader> header = p ? parseMpegHeader(p) : std::nullopt;
        if (!header)
            return std::nullopt;
        f.header = *header;
        if (header->layer == 3) {
            // A frame the file cuts short before its side information ends
            // borrows nothing that could be kept.
            if (const uchar *q = m_in.at(f.offset, 4 + (header->hasCrc ? 2 : 0) + header->sideInfoSize()))
                f.mainDataBegin = mainDataBegin(*header, q);
        }
        return f;
    }

private:
    const MpegScan &m_scan;
    SourceBytes &m_in;
};

QString unreadable(int error)
{
    return error ? systemErrorText(error) : QStringLiteral("the file has become shorter");
}

// The source as a layer III stream of one format: its frames and what a
// gapless decoder plays of them.
struct Stream
{
    QString problem;
    MpegHeader first;
    qint64 frames = 0;
    int samplesPerFrame = 0;
    std::optional<InfoTag> info;
    GaplessRange played;
};

Stream openStream(const MpegScan &scan, SourceFrames &frames)
{
    Stream s;
    if (scan.totalSamples() == 0) {
        s.problem = QStringLiteral("it holds no MPEG audio");
        return s;
    }
    if (scan.indexStep != 1 || scan.frameIndex.empty()) {
        s.problem = QStringLiteral("its frames were not all found");
        return s;
    }
    errno = 0;
    const std::optional<Frame> first = frames.at(0);
    if (!first) {
        s.problem = unreadable(errno);
        return s;
    }
    s.first = first->header;
    s.frames = frames.count();
    s.samplesPerFrame = first->header.samples;
    if (!scan.oneFormat() || s.samplesPerFrame != scan.samplesPerFrame || s.frames * s.samplesPerFrame != scan.totalSamples()) {
        s.problem = QStringLiteral("its audio changes format partway, and a sample-exact piece needs one format "
                                   "throughout (--whole-frames cuts it at frames)");
        return s;
    }
    if (first->header.layer != 3) {
        s.problem = QStringLiteral("it is MPEG layer %1 audio, and only layer III has the LAME tag that makes a "
                                   "piece sample-exact (--whole-frames cuts it at frames)")
                        .arg(first->header.layer == 1 ? QStringLiteral("I") : QStringLiteral("II"));
        return s;
    }
    s.info = scan.info;
    s.played = {scan.droppedAtStart, scan.totalSamples() - scan.droppedAtEnd};
    return s;
}

// How a piece that starts in frame m is made, and the samples of that frame
// (counted in what the source's frames decode to) it can start at exactly.
//
// Normally the piece keeps the frames that settle the decoder and puts in
// front of them frames of silence that carry the bytes those and the later
// frames borrow (makeCarrierFrame), however far back the reservoir reaches.
// Near the start of the source, and where the source itself lacks the
// borrowed bytes (a file that was cut from another), the piece keeps the
// source's frames from its first on, which decode as the source's do.
//
// Two habits of libmpg123 bound the frames in front of the one that holds
// FROM. It decodes only the four frames before the first frame it plays
// (MPG123_PREFRAMES) and merely reads those before: so at most four. And its
// synthesis filter keeps a ring of sixteen 32-sample slots, and the rounding
// of its sums depends on where the ring stands: its AVX filter sums four
// slots at a time (eight for one channel), its SSE and plain filters in other
// groupings. The piece decodes exactly as the source does where the frames in
// front move the ring as far as the source's frames before FROM do, modulo
// 16 slots; elsewhere the samples are in the same places and may differ by
// one step of rounding. An MPEG 1 frame moves the ring 36 slots, an MPEG 2
// frame 18: so of the counts in front that fit, the one that lines the ring
// up best is taken (modulo 16, else 8, else 4), which for the AVX filter is
// exact everywhere but in a quarter to a half of the frames of MPEG 2 mono.
struct Start
{
    bool fromFirstFrame = false;
    qint64 firstFrame = 0; // the first of the source's frames kept
    QByteArray leadIn;     // frames made here, in front of it
    qint64 leadInFrames = 0;
    // The frames in front of the one that holds FROM, made or kept.
    qint64 before = 0;
    qint64 lo = 0;
    qint64 hi = -1; // empty when below lo
    bool empty() const { return hi < lo; }
};

// libmpg123's default MPG123_PREFRAMES for layer III.
constexpr qint64 kDecodedBefore = 4;

class StartPlanner
{
public:
    StartPlanner(SourceFrames &frames, SourceBytes &in, const Stream &stream, qint64 endFrame)
        : m_frames(frames), m_in(in), m_stream(stream), m_endFrame(endFrame)
    {
    }

    bool failed() const { return m_failed; }
    int error() const { return m_error; }

    // How to start in frame m, at `wanted` (a sample of that frame) when
    // that can be made exact: of the ways that reach it, the one that lines
    // the synthesis ring up best, then the one with fewer frames in front.
    Start startIn(qint64 m, qint64 wanted)
    {
        const qint64 spf = m_stream.samplesPerFrame;
        const int index = int((m_stream.first.bits >> 12) & 15);
        std::vector<Start> ways;
        // The frames that settle the decoder: one in MPEG 1 (two granules a
        // frame), two in MPEG 2 and 2.5.
        const qint64 settle = m_stream.first.version == 1 ? 1 : 2;
        const qint64 settled = m - settle;
        std::optional<QByteArray> borrowed;
        if (settled > 0)
            borrowed = borrowedBefore(settled);
        if (borrowed) {
            for (qint64 count = borrowed->isEmpty() ? 0 : 1; count + settle <= kDecodedBefore; ++count) {
                Start s;
                s.firstFrame = settled;
                if (!makeCarriers(*borrowed, count, s))
                    continue;
                s.before = count + settle;
                s.lo = m * spf;
                s.hi = qMin((m + 1) * spf - 1, m * spf + kDecoderDelay + kMaxDelay - s.before * spf);
                ways.push_back(s);
            }
        } else if (m <= kDecodedBefore) {
            Start s;
            s.fromFirstFrame = true;
            s.before = m;
            s.lo = qMax(m * spf, qint64(kDecoderDelay));
            s.hi = qMin((m + 1) * spf - 1, qint64(kDecoderDelay + kMaxDelay));
            ways.push_back(s);
            // Within the decoder's delay, frames of silence in front make
            // room, when the first frame borrows nothing (behind them it
            // would find zeros where the source has none).
            if (m == 0 && firstFrameBorrowsNothing()) {
                for (qint64 count = 1; count <= kDecodedBefore; ++count) {
                    Start silent = s;
                    silent.before = count;
                    silent.lo = 0;
                    silent.hi = qMin(spf - 1, kDecoderDelay + kMaxDelay - count * spf);
                    for (qint64 i = 0; i < count; ++i)
                        silent.leadIn += makeCarrierFrame(m_stream.first, index, 0, QByteArray());
                    silent.leadInFrames = count;
                    ways.push_back(silent);
                }
            }
        }
        const auto lineUp = [&](const Start &s) {
            const qint64 moved = (((m - s.before) * (spf / 32)) % 16 + 16) % 16;
            return moved == 0 ? qint64(16) : (moved & -moved);
        };
        std::stable_sort(ways.begin(), ways.end(),
                         [&](const Start &a, const Start &b) { return lineUp(a) > lineUp(b); });
        for (const Start &s : ways) {
            if (!s.empty() && s.lo <= wanted && wanted <= s.hi)
                return s;
        }
        // None reaches it: the way that reaches nearest, for a start moved.
        Start nearest;
        for (const Start &s : ways) {
            if (!s.empty()
                && (nearest.empty()
                    || qAbs(qBound(s.lo, wanted, s.hi) - wanted) < qAbs(qBound(nearest.lo, wanted, nearest.hi) - wanted)))
                nearest = s;
        }
        return nearest;
    }

    bool firstFrameBorrowsNothing()
    {
        const std::optional<Frame> f = frame(0);
        return f && f->mainDataBegin == 0;
    }

private:
    std::optional<Frame> frame(qint64 j)
    {
        errno = 0;
        std::optional<Frame> f = m_frames.at(j);
        if (!f && !m_failed) {
            m_failed = true;
            m_error = errno;
        }
        return f;
    }

    // The bytes that frames from `first` on borrow from the frames before
    // it: the last bytes of those frames' main data. Nothing when the source
    // does not hold them all.
    std::optional<QByteArray> borrowedBefore(qint64 first)
    {
        // How far before frame `first`'s own main data each later frame's
        // main data begins; once the frames from `first` on hold more main
        // data than any frame can borrow, no later one reaches back past it.
        qint64 reach = 0;
        qint64 ownData = 0;
        const int most = m_stream.first.maxMainDataBegin();
        for (qint64 j = first; j < m_endFrame && ownData < most; ++j) {
            const std::optional<Frame> f = frame(j);
            if (!f)
                return std::nullopt;
            reach = qMax(reach, f->mainDataBegin - ownData);
            ownData += f->header.mainDataSize();
        }
        QByteArray bytes;
        for (qint64 i = first - 1; bytes.size() < reach; --i) {
            const std::optional<Frame> f = i >= 0 ? frame(i) : std::nullopt;
            if (!f)
                return std::nullopt;
            const qint64 area = f->header.mainDataSize();
            const qint64 take = qMin(area, reach - bytes.size());
            QByteArray tail(take, '\0');
            const qint64 at = f->offset + f->header.size - take;
            for (qint64 done = 0; done < take;) {
                const qint64 n = qMin<qint64>(64, take - done);
                const uchar *p = m_in.at(at + done, n);
                if (!p) {
                    frame(-1); // records the failed read
                    return std::nullopt;
                }
                std::memcpy(tail.data() + done, p, size_t(n));
                done += n;
            }
            bytes.prepend(tail);
        }
        return bytes;
    }

    // `count` frames of silence that carry `borrowed` at the end of their
    // main data, each handing on what the ones before it carry. The bytes go
    // at the end: a decoder keeps what a frame leaves of its main data from
    // the end back (ffmpeg keeps the last 512 bytes, as many as any frame
    // borrows). The bitrate of the frame that follows them when they hold
    // enough at it (a steady bitrate stays steady), else the lowest at which
    // they do.
    bool makeCarriers(const QByteArray &borrowed, qint64 count, Start &s)
    {
        const MpegHeader &audio = m_stream.first;
        const qint64 need = borrowed.size();
        const auto holds = [&](int index) {
            const qint64 area = carrierArea(audio, index);
            return area > 0 && count * area >= need;
        };
        const std::optional<Frame> next = frame(s.firstFrame);
        if (!next)
            return false;
        int index = int((next->header.bits >> 12) & 15);
        if (!holds(index)) {
            index = 0;
            for (int i = 1; i <= 14 && index == 0; ++i) {
                if (holds(i))
                    index = i;
            }
            if (index == 0)
                return false;
        }
        const qint64 area = carrierArea(audio, index);
        // The last frames carry a full area, the first what is left over.
        qint64 handedOn = 0;
        for (qint64 i = 0; i < count; ++i) {
            const qint64 carried = qBound<qint64>(0, need - handedOn - (count - 1 - i) * area, area);
            s.leadIn += makeCarrierFrame(audio, index, int(handedOn), borrowed.mid(handedOn, carried));
            handedOn += carried;
        }
        s.leadInFrames = count;
        return true;
    }

    SourceFrames &m_frames;
    SourceBytes &m_in;
    const Stream &m_stream;
    qint64 m_endFrame;
    bool m_failed = false;
    int m_error = 0;
};

// The stretches of the file that hold positions [from, to) of the stream
// the decoder reads (the file less the scan's skipped stretches), none past
// the end of the file.
std::vector<ByteRange> fileRanges(const MpegScan &scan, qint64 from, qint64 to, qint64 fileSize)
{
    std::vector<ByteRange> ranges;
    qint64 shift = 0; // skipped bytes before the position
    size_t next = 0;  // the first skipped stretch not yet passed
    for (qint64 at = from; at < to;) {
        while (next < scan.skipped.size() && scan.skipped[next].start <= at + shift)
            shift += scan.skipped[next++].length;
        const qint64 limit = next < scan.skipped.size() ? scan.skipped[next].start - shift : to;
        const qint64 end = qMin(to, limit);
        const qint64 start = at + shift;
        const qint64 length = qMin(end - at, fileSize - start);
        if (length <= 0)
            break;
        ranges.push_back({start, length});
        at = end;
    }
    return ranges;
}

QString millisecondsText(qint64 samples, long rate)
{
    return QString::number(double(samples) * 1000 / double(rate), 'f', 1);
}

} // namespace

GaplessLength gaplessLength(const MpegFile &file, const MpegScan &scan)
{
    if (!file.isOpen())
        return {};
    SourceBytes in(file.fd.get());
    SourceFrames frames(scan, in);
    const Stream stream = openStream(scan, frames);
    if (!stream.problem.isEmpty())
        return {};
    return {stream.played.length(), stream.first.rate};
}

ExactPiece planExactPiece(const MpegFile &file, const MpegScan &scan, const TrackTime &fromPlace,
                          const TrackTime &toPlace)
{
    ExactPiece piece;
    if (!file.isOpen()) {
        piece.problem = QStringLiteral("it cannot be read as a file");
        return piece;
    }
    SourceBytes in(file.fd.get());
    SourceFrames frames(scan, in);
    const Stream stream = openStream(scan, frames);
    if (!stream.problem.isEmpty()) {
        piece.problem = stream.problem;
        return piece;
    }
    const long rate = stream.first.rate;
    const qint64 spf = stream.samplesPerFrame;
    const qint64 length = stream.played.length();
    piece.rate = rate;

    const qint64 from = fromPlace.toSamples(rate);
    const qint64 to = qMin(toPlace.toSamples(rate), length);
    if (from >= length) {
        piece.problem = QStringLiteral("%1 is at or past the end of the audio (%2 samples, %3 ms)")
                            .arg(fromPlace.text())
                            .arg(length)
                            .arg(length * 1000 / rate);
        return piece;
    }
    if (to <= from) {
        piece.problem = QStringLiteral("%1 and %2 are the same sample at %3 Hz, so the piece would be empty")
                            .arg(fromPlace.text(), toPlace.text())
                            .arg(rate);
        return piece;
    }

    // Samples of what the frames decode to, before the gapless decoder
    // drops its share at the start.
    const qint64 rawFrom = from + stream.played.begin;
    const qint64 rawTo = to + stream.played.begin;
    const qint64 endFrame = (rawTo + spf - 1) / spf;
    StartPlanner planner(frames, in, stream, endFrame);

    // The start: FROM itself when it can be made exact, else the nearest
    // sample that can, within the piece and the source.
    const qint64 k = rawFrom / spf;
    const qint64 lowest = stream.played.begin;
    const qint64 highest = rawTo - 1;
    const auto startIn = [&](qint64 m) {
        Start s = planner.startIn(m, qBound(m * spf, rawFrom, (m + 1) * spf - 1));
        s.lo = qMax(s.lo, lowest);
        s.hi = qMin(s.hi, highest);
        return s;
    };
    std::optional<Start> chosen;
    qint64 start = -1;
    if (Start here = startIn(k); !here.empty()) {
        start = qBound(here.lo, rawFrom, here.hi);
        chosen = here;
    }
    if (start != rawFrom) {
        for (qint64 m = k + 1; m <= k + kSearchFrames && m * spf <= highest; ++m) {
            if (Start later = startIn(m); !later.empty()) {
                if (start < 0 || later.lo - rawFrom < qAbs(rawFrom - start)) {
                    start = later.lo;
                    chosen = later;
                }
                break;
            }
        }
        for (qint64 m = k - 1; m >= qMax<qint64>(0, k - kSearchFrames) && (m + 1) * spf > lowest; --m) {
            if (Start earlier = startIn(m); !earlier.empty()) {
                if (start < 0 || rawFrom - earlier.hi < qAbs(rawFrom - start)) {
                    start = earlier.hi;
                    chosen = earlier;
                }
                break;
            }
        }
    }
    if (planner.failed()) {
        piece.problem = unreadable(planner.error());
        return piece;
    }
    // Only near the start of a file that lacks the bytes its first frames
    // borrow (one cut from another) can a sample be out of reach.
    const QString why = rawFrom < kDecoderDelay
        ? QStringLiteral("a gapless decoder drops at least its own delay of %1 samples, and the first frame borrows "
                         "bytes (the bit reservoir) that the file does not hold, so no frame of silence can go in "
                         "front of it")
              .arg(kDecoderDelay)
        : QStringLiteral("the first frames borrow bytes (the bit reservoir) that the file does not hold, so they "
                         "play as in the source only from its first frame on, and the LAME tag's delay reaches no "
                         "further than %1 samples")
              .arg(kDecoderDelay + kMaxDelay);
    if (!chosen) {
        piece.problem = QStringLiteral("no sample near %1 can start a sample-exact piece: %2 (--whole-frames cuts "
                                       "at frames)")
                            .arg(fromPlace.text(), why);
        return piece;
    }
    if (start != rawFrom) {
        const qint64 moved = start - rawFrom;
        piece.note = QStringLiteral("the piece starts at sample %1 instead of %2 (%3 ms %4): %5")
                         .arg(start - lowest)
                         .arg(from)
                         .arg(millisecondsText(qAbs(moved), rate), moved > 0 ? QStringLiteral("later")
                                                                              : QStringLiteral("earlier"),
                              why);
    }
    piece.from = start - lowest;
    piece.to = to;
    const qint64 firstFrame = chosen->firstFrame;

    // The frames as the decoder reads them: the stream from the first kept
    // frame to the end of the last, less only what the scan hides from the
    // decoder. A little junk between frames stays, so that the decoder
    // resyncs through it as it does in the source.
    const std::optional<Frame> first = frames.at(firstFrame);
    if (!first) {
        piece.problem = unreadable(errno);
        return piece;
    }
    if (scan.byDecoder) {
        // Frames found by the decoder's own reader may change format; the
        // walk's never do.
        for (qint64 j = firstFrame + 1; j < endFrame; ++j) {
            errno = 0;
            const std::optional<Frame> f = frames.at(j);
            if (!f) {
                piece.problem = unreadable(errno);
                return piece;
            }
            if (!f->header.sameFormat(first->header)) {
                piece.problem = QStringLiteral("its audio changes format partway, and a sample-exact piece needs "
                                               "one format throughout (--whole-frames cuts it at frames)");
                return piece;
            }
        }
    }
    piece.leadIn = chosen->leadIn;
    const qint64 leadInSize = chosen->leadInFrames ? piece.leadIn.size() / chosen->leadInFrames : 0;
    const qint64 streamStart = scan.frameIndex[size_t(firstFrame)];
    const qint64 streamEnd = endFrame < frames.count() ? scan.frameIndex[size_t(endFrame)] : scan.audioEnd;
    const auto startOf = [&](qint64 i) {
        // Frame i behind the Info frame: the frames made here, then the
        // source's, counted from the first.
        if (i < chosen->leadInFrames)
            return i * leadInSize;
        return piece.leadIn.size() + scan.frameIndex[size_t(firstFrame + i - chosen->leadInFrames)] - streamStart;
    };
    // Frames of one bitrate differ in size by the padding byte at most.
    qint64 smallest = leadInSize ? leadInSize : std::numeric_limits<qint64>::max();
    qint64 largest = leadInSize;
    for (qint64 j = firstFrame; j < endFrame; ++j) {
        const qint64 size = (j + 1 < frames.count() ? scan.frameIndex[size_t(j + 1)] : scan.audioEnd)
            - scan.frameIndex[size_t(j)];
        smallest = qMin(smallest, size);
        largest = qMax(largest, size);
    }
    piece.audio = fileRanges(scan, streamStart, streamEnd, file.size);
    qint64 bytes = piece.leadIn.size();
    for (const ByteRange &range : piece.audio)
        bytes += range.length;
    const qint64 pieceFrames = chosen->leadInFrames + endFrame - firstFrame;

    const qint64 decodedStart = (firstFrame - chosen->leadInFrames) * spf;
    piece.delay = int(start - decodedStart - kDecoderDelay);
    piece.padding = int(endFrame * spf - rawTo + kDecoderDelay);
    piece.frames = quint32(pieceFrames);
    piece.audioBytes = bytes;
    piece.framesBefore = int(chosen->leadInFrames + k - firstFrame);
    piece.toTheEnd = endFrame == frames.count();

    InfoFrameFields fields;
    fields.audio = first->header;
    fields.vbr = largest - smallest > 1;
    fields.frames = piece.frames;
    fields.audioBytes = bytes;
    fields.frameStart = [&startOf](quint32 i) { return startOf(i); };
    fields.delay = piece.delay;
    fields.padding = piece.padding;
    if (stream.info && stream.info->hasLameTag)
        fields.sourceLameTag = stream.info->lameTag;
    if (stream.info && stream.info->quality)
        fields.quality = *stream.info->quality;
    piece.infoFrame = makeInfoFrame(fields);
    if (piece.infoFrame.isEmpty())
        piece.problem = QStringLiteral("the piece is too large for the counts of an Info frame (4 GiB at most)");
    return piece;
}
