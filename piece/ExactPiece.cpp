// SPDX-License-Identifier: GPL-3.0-or-later
#include "piece/ExactPiece.h"

#include "base/Text.h"
#include "mpeg/InfoFrame.h"
#include "piece/PieceFile.h"
#include "mpeg/MpegHeader.h"


#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

#include <sys/stat.h>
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
        if (j < 0 || j >= count()) {
            errno = 0;
            return std::nullopt;
        }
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
    // In a stream joined from two of different formats, the frame where
    // the second begins and its header; the stream above is the first.
    qint64 formatChange = -1;
    MpegHeader changedTo;
};

// How many whole frames follow the last one a piece keeps when what a
// gapless decoder drops at the end (the padding, less its own delay) lies
// behind the piece's end.
qint64 framesOfPadding(const std::optional<InfoTag> &info, qint64 samplesPerFrame)
{
    const qint64 padding = info && info->hasLameTag ? info->padding : 0;
    return qMax<qint64>(0, padding - kDecoderDelay + samplesPerFrame - 1) / samplesPerFrame + 1;
}

QString formatText(const MpegHeader &header)
{
    return QStringLiteral("%1 Hz %2").arg(header.rate).arg(header.mono() ? QStringLiteral("mono")
                                                                         : QStringLiteral("stereo"));
}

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
    if (first->header.layer != 3) {
        s.problem = QStringLiteral("it is MPEG layer %1 audio, and only layer III has the LAME tag that makes a "
                                   "piece sample-exact (--whole-frames cuts it at frames)")
                        .arg(first->header.layer == 1 ? QStringLiteral("I") : QStringLiteral("II"));
        return s;
    }
    s.info = scan.info;
    s.played = {scan.droppedAtStart, scan.totalSamples() - scan.droppedAtEnd};
    if (scan.oneFormat() && s.samplesPerFrame == scan.samplesPerFrame
        && s.frames * s.samplesPerFrame == scan.totalSamples())
        return s;

    // Joined from streams of different formats: the first is a stream of
    // its own, in which a piece can be placed (a gapless decoder drops the
    // first one's delay at the start), and a piece must end before the next.
    qint64 change = 1;
    for (; change < frames.count(); ++change) {
        errno = 0;
        const std::optional<Frame> f = frames.at(change);
        if (!f) {
            s.problem = unreadable(errno);
            return s;
        }
        if (!f->header.sameFormat(first->header) || f->header.samples != s.samplesPerFrame) {
            s.changedTo = f->header;
            break;
        }
    }
    if (change == frames.count()) {
        s.problem = QStringLiteral("its frames do not add up to the samples the decoder plays, so a sample "
                                   "cannot be placed (--whole-frames cuts it at frames)");
        return s;
    }
    s.frames = change;
    s.formatChange = change;
    const qint64 begin = s.info && s.info->samplesPerFrame == s.samplesPerFrame
        ? gaplessRange(s.info, std::numeric_limits<qint32>::max(), s.samplesPerFrame).begin
        : 0;
    s.played = {begin, change * s.samplesPerFrame};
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
    StartPlanner(SourceFrames &frames, SourceBytes &in, const Stream &stream, qint64 endFrame, bool partial)
        : m_frames(frames), m_in(in), m_stream(stream), m_endFrame(endFrame), m_partial(partial)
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
        qint64 j = first;
        for (; j < m_endFrame && ownData < most; ++j) {
            const std::optional<Frame> f = frame(j);
            if (!f)
                return std::nullopt;
            reach = qMax(reach, f->mainDataBegin - ownData);
            ownData += f->header.mainDataSize();
        }
        // A walk that stopped early may not have reached every frame that
        // could borrow from before `first`.
        if (ownData < most && j == m_frames.count() && m_partial) {
            m_failed = true;
            return std::nullopt;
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
    bool m_partial;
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

namespace {

// Where a piece starts, planned from the frames before FROM: all that the
// frames from the first kept one on do not decide.
struct PlannedStart
{
    Stream stream;
    Start chosen;
    qint64 start = 0;    // the first sample played, of what the frames decode to
    qint64 k = 0;        // the frame that holds it
    qint64 rawTo = 0;    // the sample after the last played
    qint64 endFrame = 0; // the frame after the last kept
    MpegHeader first;    // of the first kept frame of the source
    // The scan stopped before the frames the planning wanted: only the
    // whole scan can say.
    bool needsWholeScan = false;
};

// Plans the start of the piece from FROM up to TO into `piece` (from, to,
// note, problem); nothing when there is a problem or the scan is too short.
std::optional<PlannedStart> planStart(const MpegScan &scan, SourceBytes &in,
                                      SourceFrames &frames, const TrackTime &fromPlace, const TrackTime &toPlace,
                                      ExactPiece &piece)
{
    PlannedStart plan;
    plan.stream = openStream(scan, frames);
    if (!plan.stream.problem.isEmpty()) {
        piece.problem = plan.stream.problem;
        return std::nullopt;
    }
    const Stream &stream = plan.stream;
    const long rate = stream.first.rate;
    const qint64 spf = stream.samplesPerFrame;
    // Of a partial scan the end is not known yet: TO is held to it later.
    const qint64 length = stream.played.length();
    piece.rate = rate;

    const qint64 from = fromPlace.toSamples(rate);
    const qint64 to = scan.partial ? toPlace.toSamples(rate) : qMin(toPlace.toSamples(rate), length);
    const auto formatChanges = [&] {
        const qint64 at = stream.formatChange * spf - stream.played.begin;
        return QStringLiteral("its audio changes format partway, at %1 ms (%2, then %3), and a sample-exact piece "
                              "must end a little before that (--whole-frames cuts it at frames)")
            .arg(at * 1000 / rate)
            .arg(formatText(stream.first), formatText(stream.changedTo));
    };
    if (stream.formatChange >= 0
        && (from >= length
            || (to + stream.played.begin + spf - 1) / spf + framesOfPadding(stream.info, spf) > stream.formatChange)) {
        piece.problem = formatChanges();
        return std::nullopt;
    }
    if (from >= length) {
        if (scan.partial) {
            plan.needsWholeScan = true;
            return plan;
        }
        piece.problem = QStringLiteral("%1 is at or past the end of the audio (%2 samples, %3 ms)")
                            .arg(fromPlace.text())
                            .arg(length)
                            .arg(length * 1000 / rate);
        return std::nullopt;
    }
    if (to < from) {
        piece.problem = backwardsRangeText(fromPlace, toPlace, rate);
        return std::nullopt;
    }
    if (to == from) {
        piece.problem = QStringLiteral("%1 and %2 are the same sample at %3 Hz, so the piece would be empty")
                            .arg(fromPlace.text(), toPlace.text())
                            .arg(rate);
        return std::nullopt;
    }

    // Samples of what the frames decode to, before the gapless decoder
    // drops its share at the start.
    const qint64 rawFrom = from + stream.played.begin;
    plan.rawTo = to + stream.played.begin;
    plan.endFrame = (plan.rawTo + spf - 1) / spf;
    StartPlanner planner(frames, in, stream, qMin(plan.endFrame, frames.count()), scan.partial);

    // The start: FROM itself when it can be made exact, else the nearest
    // sample that can, within the piece and the source.
    const qint64 k = rawFrom / spf;
    const qint64 lowest = stream.played.begin;
    const qint64 highest = plan.rawTo - 1;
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
        // A start moved is found from the whole scan.
        if (scan.partial) {
            plan.needsWholeScan = true;
            return plan;
        }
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
        // In a partial scan the frames the planning asked for may lie past
        // those walked.
        if (scan.partial) {
            plan.needsWholeScan = true;
            return plan;
        }
        piece.problem = unreadable(planner.error());
        return std::nullopt;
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
        return std::nullopt;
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
    const std::optional<Frame> first = frames.at(chosen->firstFrame);
    if (!first) {
        if (scan.partial) {
            plan.needsWholeScan = true;
            return plan;
        }
        piece.problem = unreadable(errno);
        return std::nullopt;
    }
    plan.chosen = *chosen;
    plan.start = start;
    plan.k = k;
    plan.first = first->header;
    piece.leadIn = chosen->leadIn;
    return plan;
}

// The kept frames of the source: where each starts in the stream the
// decoder reads, and where the last one ends.
struct KeptFrames
{
    std::vector<qint64> starts;
    qint64 end = 0;
};

// The rest of the piece once its frames are known: counts, delay and
// padding, and the Info frame (its music CRC still 0).
void finishPiece(ExactPiece &piece, const PlannedStart &plan, const KeptFrames &kept, qint64 endFrame)
{
    const qint64 spf = plan.stream.samplesPerFrame;
    const Start &chosen = plan.chosen;
    const qint64 leadInSize = chosen.leadInFrames ? piece.leadIn.size() / chosen.leadInFrames : 0;
    const qint64 streamStart = kept.starts.empty() ? kept.end : kept.starts.front();
    const auto startOf = [&](qint64 i) {
        // Frame i behind the Info frame: the frames made here, then the
        // source's, counted from the first.
        if (i < chosen.leadInFrames)
            return i * leadInSize;
        return piece.leadIn.size() + kept.starts[size_t(i - chosen.leadInFrames)] - streamStart;
    };
    // Frames of one bitrate differ in size by the padding byte at most.
    qint64 smallest = leadInSize ? leadInSize : std::numeric_limits<qint64>::max();
    qint64 largest = leadInSize;
    for (size_t j = 0; j < kept.starts.size(); ++j) {
        const qint64 size = (j + 1 < kept.starts.size() ? kept.starts[j + 1] : kept.end) - kept.starts[j];
        smallest = qMin(smallest, size);
        largest = qMax(largest, size);
    }
    const qint64 decodedStart = (chosen.firstFrame - chosen.leadInFrames) * spf;
    piece.delay = int(plan.start - decodedStart - kDecoderDelay);
    piece.padding = int(endFrame * spf - plan.rawTo + kDecoderDelay);
    piece.frames = quint32(chosen.leadInFrames + qint64(kept.starts.size()));
    piece.audioBytes = piece.leadIn.size() + kept.end - streamStart;
    piece.framesBefore = int(chosen.leadInFrames + plan.k - chosen.firstFrame);

    InfoFrameFields fields;
    fields.audio = plan.first;
    fields.vbr = largest - smallest > 1;
    fields.frames = piece.frames;
    fields.audioBytes = piece.audioBytes;
    fields.frameStart = [&startOf](quint32 i) { return startOf(i); };
    fields.delay = piece.delay;
    fields.padding = piece.padding;
    if (plan.stream.info && plan.stream.info->hasLameTag)
        fields.sourceLameTag = plan.stream.info->lameTag;
    if (plan.stream.info && plan.stream.info->quality)
        fields.quality = *plan.stream.info->quality;
    // The LAME tag says in 12 bits each how many samples a gapless decoder
    // drops at either end.
    if (piece.delay < 0 || piece.delay > kMaxDelay) {
        piece.problem = QStringLiteral("a gapless decoder would have to drop %1 samples in front of the piece, and "
                                       "the LAME tag that tells it so holds 0 to %2 (--whole-frames cuts at frames)")
                            .arg(piece.delay)
                            .arg(kMaxDelay);
        return;
    }
    if (piece.padding < 0 || piece.padding > kMaxDelay) {
        piece.problem = QStringLiteral("a gapless decoder would have to drop %1 samples behind the piece, and the "
                                       "LAME tag that tells it so holds 0 to %2 (--whole-frames cuts at frames)")
                            .arg(piece.padding)
                            .arg(kMaxDelay);
        return;
    }
    piece.infoFrame = makeInfoFrame(fields);
    if (piece.infoFrame.isEmpty())
        piece.problem = QStringLiteral("the piece is too large for the counts of an Info frame (4 GiB at most)");
}


// The piece written in one pass over its frames: each is read once, checked
// as a frame of the stream's format, counted and copied, up to the frame
// after the last one kept; the Info frame is written into its place at the
// end. For a file whose walk stopped past FROM (a partial scan): the frames
// behind are those of a well-formed file until one is not, and then
// nothing is left of the output and the piece is made the whole way.
std::optional<CopyResult> streamPiece(const MpegFile &file, const MpegScan &scan, PlannedStart plan,
                                      const QString &outputPath, const QByteArray &front, const QByteArray &back,
                                      ExactPiece &piece, OutputFile::Existing existing)
{
    using Status = CopyResult::Status;
    PieceOutput output(outputPath, existing);
    if (std::optional<CopyResult> refused = output.open(file.info))
        return *refused;
    if (!output.isRegularFile()) {
        output.discard();
        return std::nullopt;
    }
    const auto fail = [&](Status status, const QString &text) {
        const qint64 written = output.written();
        output.discard();
        return failedCopy(status, text, written);
    };

    const qint64 spf = plan.stream.samplesPerFrame;
    // The Info frame's size does not depend on what follows: a stand-in now.
    InfoFrameFields sizing;
    sizing.audio = plan.first;
    const QByteArray standIn = makeInfoFrame(sizing);
    for (const QByteArray *bytes : {&front, &standIn, static_cast<const QByteArray *>(&piece.leadIn)}) {
        if (std::optional<QString> error = output.write(bytes->constData(), bytes->size()))
            return fail(Status::OutputFailed, *error);
    }
    quint16 crc = lameCrc16(reinterpret_cast<const uchar *>(piece.leadIn.constData()), piece.leadIn.size());

    // The walk's stream has only bogus tag headers skipped, all in front.
    const qint64 shift = scan.fileOffset(0);
    KeptFrames kept;
    std::vector<quint16> crcBefore; // the music CRC before each kept frame
    qint64 frame = plan.chosen.firstFrame;
    qint64 pos = scan.frameIndex[size_t(frame)];
    const qint64 audioEnd = scan.audioEnd;
    std::vector<uchar> buffer(size_t(1) << 20);
    while (frame < plan.endFrame && pos < audioEnd) {
        const qint64 want = qMin<qint64>(qint64(buffer.size()), audioEnd - pos);
        qint64 got = 0;
        while (got < want) {
            const ssize_t n = ::pread(file.fd.get(), buffer.data() + got, size_t(want - got), off_t(pos + shift + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(Status::ReadFailed, systemErrorText(errno));
            if (n == 0)
                return fail(Status::ReadFailed, QStringLiteral("the file became shorter during the copy"));
            got += n;
        }
        qint64 at = 0;
        while (frame < plan.endFrame && at + 4 <= got) {
            const std::optional<MpegHeader> header = parseMpegHeader(buffer.data() + at);
            if (!header || !header->sameFormat(plan.first) || pos + at + header->size > audioEnd) {
                output.discard();
                return std::nullopt;
            }
            if (at + header->size > got)
                break; // the next read starts with it
            kept.starts.push_back(pos + at);
            crcBefore.push_back(crc);
            crc = lameCrc16(buffer.data() + at, header->size, crc);
            at += header->size;
            ++frame;
        }
        if (at == 0) {
            output.discard();
            return std::nullopt;
        }
        if (std::optional<QString> error = output.write(reinterpret_cast<const char *>(buffer.data()), at))
            return fail(Status::OutputFailed, *error);
        pos += at;
    }
    kept.end = pos;

    qint64 endFrame = plan.endFrame;
    piece.toTheEnd = pos == audioEnd;
    if (!piece.toTheEnd) {
        // Stopped before the end: TO lies before what a gapless decoder
        // drops at the end when the frames that padding can fill follow as
        // whole frames; a file that ends otherwise is left to the whole way.
        const std::optional<InfoTag> &info = plan.stream.info;
        const qint64 following = framesOfPadding(info, spf);
        qint64 next = pos;
        for (qint64 i = 0; i < following; ++i) {
            uchar bytes[4];
            const std::optional<MpegHeader> header = next + 4 <= audioEnd
                    && ::pread(file.fd.get(), bytes, 4, off_t(next + shift)) == 4
                ? parseMpegHeader(bytes)
                : std::nullopt;
            if (!header || !header->sameFormat(plan.first) || next + header->size > audioEnd) {
                output.discard();
                return std::nullopt;
            }
            next += header->size;
        }
        // Only those frames follow: whether the piece plays to the end is
        // for the whole way to say.
        if (next == audioEnd) {
            output.discard();
            return std::nullopt;
        }
    }
    if (piece.toTheEnd) {
        // The audio ended: now TO is held to what a gapless decoder plays.
        const GaplessRange played = gaplessRange(plan.stream.info, frame, int(spf));
        plan.rawTo = qMin(plan.rawTo, played.end);
        piece.to = plan.rawTo - plan.stream.played.begin;
        endFrame = (plan.rawTo + spf - 1) / spf;
        if (plan.rawTo <= plan.start || endFrame <= plan.chosen.firstFrame) {
            output.discard();
            return std::nullopt;
        }
        if (endFrame < frame) {
            // The last frames are padding alone: left out again.
            const size_t keep = size_t(endFrame - plan.chosen.firstFrame);
            kept.end = kept.starts[keep];
            crc = crcBefore[keep];
            kept.starts.resize(keep);
            if (std::optional<QString> error = output.truncateTo(front.size() + standIn.size() + piece.leadIn.size()
                                                                 + kept.end - kept.starts.front()))
                return fail(Status::OutputFailed, *error);
        }
    }
    finishPiece(piece, plan, kept, endFrame);
    if (!piece.problem.isEmpty()) {
        output.discard();
        return failedCopy(Status::OutputFailed, piece.problem);
    }
    setMusicCrc(piece.infoFrame, crc);
    if (piece.toTheEnd) {
        if (std::optional<QString> error = output.write(back.constData(), back.size()))
            return fail(Status::OutputFailed, *error);
    }
    if (std::optional<QString> error = output.writeAt(front.size(), piece.infoFrame))
        return fail(Status::OutputFailed, *error);
    // A source changed while it was read gives no piece of either file.
    if (sourceChanged(file.fd.get(), file.info))
        return fail(Status::ReadFailed, sourceChangedText());
    const qint64 written = output.written();
    if (std::optional<CopyResult> failed = output.close())
        return *failed;
    piece.audio = fileRanges(scan, kept.starts.front(), kept.end, file.size);
    CopyResult result;
    result.bytesWritten = written;
    return result;
}

} // namespace

ExactPiece planExactPiece(const MpegFile &file, const MpegScan &scan, const TrackTime &fromPlace,
                          const TrackTime &toPlace)
{
    ExactPiece piece;
    if (!file.isOpen() || scan.partial) {
        piece.problem = QStringLiteral("it cannot be read as a file");
        return piece;
    }
    SourceBytes in(file.fd.get());
    SourceFrames frames(scan, in);
    const std::optional<PlannedStart> plan = planStart(scan, in, frames, fromPlace, toPlace, piece);
    if (!plan)
        return piece;
    const qint64 firstFrame = plan->chosen.firstFrame;
    const qint64 endFrame = plan->endFrame;

    // The frames as the decoder reads them: the stream from the first kept
    // frame to the end of the last, less only what the scan hides from the
    // decoder. A little junk between frames stays, so that the decoder
    // resyncs through it as it does in the source.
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
            if (!f->header.sameFormat(plan->first)) {
                piece.problem = QStringLiteral("its audio changes format partway, and a sample-exact piece needs "
                                               "one format throughout (--whole-frames cuts it at frames)");
                return piece;
            }
        }
    }
    KeptFrames kept;
    kept.starts.assign(scan.frameIndex.begin() + firstFrame, scan.frameIndex.begin() + endFrame);
    kept.end = endFrame < frames.count() ? scan.frameIndex[size_t(endFrame)] : scan.audioEnd;
    piece.audio = fileRanges(scan, kept.starts.front(), kept.end, file.size);
    // A piece whose TO lies in the padding of the last frames plays to the
    // end as well, though those frames are left out.
    piece.toTheEnd = endFrame == frames.count() || piece.to >= plan->stream.played.length();
    finishPiece(piece, *plan, kept, endFrame);
    return piece;
}

ExactCut cutExactPiece(const QString &sourcePath, const QString &outputPath, const TrackTime &from,
                       const TrackTime &to, const QByteArray &front, const QByteArray &back, qint64 framesPast)
{
    return cutExactPiece(openMpegFile(sourcePath), outputPath, from, to, front, back, framesPast);
}

namespace {

// The tags of a planned piece: its ID3v2 and ID3v1 tags.
using TagsFor = std::function<PieceTags(const ExactPiece &)>;

ExactCut cutWithTags(const MpegFile &file, const QString &outputPath, const TrackTime &from, const TrackTime &to,
                     const TagsFor &tagsFor, qint64 framesPast, OutputFile::Existing existing)
{
    ExactCut cut;
    if (!file.isOpen()) {
        cut.piece.problem = QStringLiteral("it cannot be read as a file");
        return cut;
    }
    const MpegScan partial = scanMpegFileUntil(file, from.value, from.unit == TrackTime::Unit::Milliseconds,
                                               framesPast);
    // The way through the whole scan: planned, then written.
    const auto whole = [&](const MpegScan &scan) {
        cut = ExactCut();
        cut.piece = planExactPiece(file, scan, from, to);
        if (!cut.piece.problem.isEmpty())
            return cut;
        const PieceTags tags = tagsFor(cut.piece);
        PieceLayout layout;
        layout.front = tags.id3v2;
        layout.infoFrame = cut.piece.infoFrame;
        layout.leadIn = cut.piece.leadIn;
        layout.audio = cut.piece.audio;
        if (cut.piece.toTheEnd)
            layout.back = tags.id3v1;
        cut.result = writePiece(file.fd.get(), file.info, outputPath, layout, existing);
        return cut;
    };
    if (!partial.partial)
        return whole(partial);
    // Written in order and then the Info frame in its place: into a file of
    // our own only, not one written through (a pipe is opened once).
    if (OutputFile::writesThrough(outputPath))
        return whole(scanMpegFile(file, FrameIndex::EveryFrame));

    SourceBytes in(file.fd.get());
    SourceFrames frames(partial, in);
    std::optional<PlannedStart> plan = planStart(partial, in, frames, from, to, cut.piece);
    if (!plan)
        return cut;
    if (plan->needsWholeScan)
        return whole(scanMpegFile(file, FrameIndex::EveryFrame));
    const PieceTags tags = tagsFor(cut.piece);
    const std::optional<CopyResult> streamed =
        streamPiece(file, partial, *plan, outputPath, tags.id3v2, tags.id3v1, cut.piece, existing);
    if (!streamed)
        return whole(scanMpegFile(file, FrameIndex::EveryFrame));
    cut.result = *streamed;
    cut.inOnePass = true;
    return cut;
}

} // namespace

ExactCut cutExactPiece(const MpegFile &file, const QString &outputPath, const TrackTime &from, const TrackTime &to,
                       const QByteArray &front, const QByteArray &back, qint64 framesPast,
                       OutputFile::Existing existing)
{
    PieceTags fixed;
    fixed.id3v2 = front;
    fixed.id3v1 = back;
    return cutWithTags(file, outputPath, from, to, [&fixed](const ExactPiece &) { return fixed; }, framesPast,
                       existing);
}

ExactCut cutExactPiece(const MpegFile &file, const QString &outputPath, const TrackTime &from, const TrackTime &to,
                       const std::optional<PieceTagEdits> &edits, qint64 framesPast, OutputFile::Existing existing)
{
    const auto tagsFor = [&](const ExactPiece &piece) {
        if (!edits)
            return PieceTags();
        // The span from where the piece really starts to the TO asked for
        // (known before the frames are read, whichever way the piece is
        // made, so that both ways give the same bytes).
        PieceTagEdits withSpan = *edits;
        const qint64 toSamples = to.toSamples(piece.rate);
        withSpan.span = PieceSpan{piece.from * 1000 / piece.rate,
                                  to.unit == TrackTime::Unit::Milliseconds ? to.value : toSamples * 1000 / piece.rate};
        PieceTags tags = pieceTags(file.fd.get(), withSpan);
        tags.id3v1.prepend(tags.ape);
        return tags;
    };
    return cutWithTags(file, outputPath, from, to, tagsFor, framesPast, existing);
}
