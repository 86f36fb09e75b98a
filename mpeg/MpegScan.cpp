// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/MpegScan.h"

#include "base/FileDescriptor.h"
#include "base/Text.h"
#include "mpeg/MpegDecoder.h"
#include "mpeg/MpegHeader.h"

#include <QtEndian>

#include <mpg123.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Large reads: the walk touches only a few bytes of each frame, so the cost
// of opening a file is the cost of reading it once.
constexpr qint64 kChunk = 1 << 20;
// At most this many frame offsets are kept for seeking; a seek then reads at
// most indexStep frames forward from an indexed one.
constexpr qint64 kMaxIndexEntries = 16384;
// How far before a missed position the window starts.
constexpr qint64 kBackOff = 16 * 1024;
// Frames of one format back to back that are taken for audio: in random
// bytes, even four such frames in a row are far rarer than one in a terabyte.
constexpr int kRunFrames = 4;
// The junk that libmpg123 may resync through itself: a fixed part, and a
// small share of the file (at some 0.3 us a byte, this keeps its resyncs
// within the time of reading the file).
constexpr qint64 kResyncBytes = 32 * 1024;
constexpr qint64 kResyncShare = 4096;

// A window onto the file, refilled by 1 MiB reads. Requests go forward
// through the file almost always, so a miss restarts the window a little
// before the requested position: the search for frames in junk looks a few
// frames ahead and then comes back to the next byte.
class WindowReader
{
public:
    // No read is larger than the file: a small file gets a small buffer.
    WindowReader(int fd, qint64 size)
        : m_fd(fd), m_size(size), m_buffer(static_cast<size_t>(qBound<qint64>(0, size, kChunk)))
    {
    }

    // n bytes at pos, or nullptr when the file holds fewer (or reading fails).
    const uchar *at(qint64 pos, qint64 n)
    {
        if (pos < 0 || n < 0 || n > kChunk || pos > m_size - n)
            return nullptr;
        if (pos >= m_start && pos + n <= m_start + m_fill)
            return m_buffer.data() + (pos - m_start);
        // Only a step back (the search for junk returning to an earlier
        // place) keeps some bytes before pos; a forward refill starts at pos.
        m_start = pos < m_start ? pos - qMin(pos, qMin(kBackOff, kChunk - n)) : pos;
        m_fill = 0;
        const qint64 want = qMin(kChunk, m_size - m_start);
        while (m_fill < want) {
            const ssize_t got = ::pread(m_fd, m_buffer.data() + m_fill,
                                        static_cast<size_t>(want - m_fill), m_start + m_fill);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            m_fill += got;
        }
        return pos + n <= m_start + m_fill ? m_buffer.data() + (pos - m_start) : nullptr;
    }

    // The first position from pos on that is not in a hole of a sparse file
    // (holes read as zeros, which hold no frame); pos when the file system
    // cannot tell, the size when only a hole follows.
    qint64 nextData(qint64 pos) const
    {
        const off_t data = ::lseek(m_fd, off_t(pos), SEEK_DATA);
        if (data >= 0)
            return qMax(pos, qint64(data));
        return errno == ENXIO ? m_size : pos;
    }

private:
    int m_fd;
    qint64 m_size;
    std::vector<uchar> m_buffer;
    qint64 m_start = 0;
    qint64 m_fill = 0;
};

quint32 bigEndian32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint32 littleEndian32(const uchar *p)
{
    return (quint32(p[3]) << 24) | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | quint32(p[0]);
}

struct FrameHeader
{
    int version = 0; // 1 = MPEG 1, 2 = MPEG 2, 25 = MPEG 2.5
    int layer = 0;
    int rate = 0;
    bool mono = false;
    qint64 size = 0; // whole frame, header included
    int samples = 0;
};

// Decodes a frame header as libmpg123 sizes it. Free-format frames (bitrate
// index 0) and the reserved version are left to the decoder's own reader.
bool parseHeader(quint32 h, FrameHeader &f)
{
    if ((h & 0xffe00000u) != 0xffe00000u)
        return false;
    const int versionBits = (h >> 19) & 3;
    const int layerBits = (h >> 17) & 3;
    const int bitrateIndex = (h >> 12) & 15;
    const int rateIndex = (h >> 10) & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    f.version = versionBits == 3 ? 1 : (versionBits == 2 ? 2 : 25);
    f.layer = 4 - layerBits;
    const bool lsf = f.version != 1;
    f.rate = kRates[f.version == 1 ? 0 : (f.version == 2 ? 1 : 2)][rateIndex];
    f.mono = ((h >> 6) & 3) == 3;
    const qint64 bitrate = kBitrates[lsf ? 1 : 0][f.layer - 1][bitrateIndex];
    const int padding = (h >> 9) & 1;
    switch (f.layer) {
    case 1:
        f.size = (bitrate * 12000 / f.rate + padding) * 4;
        f.samples = 384;
        break;
    case 2:
        f.size = bitrate * 144000 / f.rate + padding;
        f.samples = 1152;
        break;
    default:
        f.size = bitrate * 144000 / (qint64(f.rate) << (lsf ? 1 : 0)) + padding;
        f.samples = lsf ? 576 : 1152;
        break;
    }
    return f.size > 4;
}

// Whether bytes [from, to) hold something libmpg123 could take for a frame
// header (eleven set bits). The decoder does not know APE or Lyrics3 tags: it
// resyncs through them and plays whatever it finds there that looks like
// frames, so the walk can vouch only for tags without such bytes.
bool holdsFrameSync(WindowReader &in, qint64 from, qint64 to)
{
    for (qint64 pos = from; pos + 1 < to;) {
        const qint64 n = qMin(kChunk, to - pos);
        const uchar *p = in.at(pos, n);
        if (!p)
            return true; // unreadable: let the decoder decide
        for (qint64 i = 0; i + 1 < n; ++i) {
            if (p[i] == 0xff && (p[i + 1] & 0xe0) == 0xe0)
                return true;
        }
        pos += n - 1; // the last byte pairs with the first of the next read
    }
    return false;
}

// The end of the audio: the file's end less the tags that sit there (ID3v1,
// APEv2 with or without its header, Lyrics3 v2), in whatever order. -1 when
// a tag there cannot be vouched for: an APE tag whose header is missing, or
// a tag holding bytes the decoder would take for frames.
qint64 audioEnd(WindowReader &in, qint64 size)
{
    qint64 end = size;
    for (bool found = true; found;) {
        found = false;
        if (const uchar *p = in.at(end - 128, 3); p && std::memcmp(p, "TAG", 3) == 0) {
            // libmpg123 skips an ID3v1 tag whole, whatever it holds.
            end -= 128;
            found = true;
        }
        if (const uchar *p = in.at(end - 32, 32); p && std::memcmp(p, "APETAGEX", 8) == 0) {
            const qint64 tagSize = littleEndian32(p + 12);
            const bool hasHeader = littleEndian32(p + 20) & 0x80000000u;
            const qint64 total = tagSize + (hasHeader ? 32 : 0);
            if (tagSize >= 32 && total <= end) {
                const uchar *header = hasHeader ? in.at(end - total, 8) : nullptr;
                if (hasHeader && (!header || std::memcmp(header, "APETAGEX", 8) != 0))
                    return -1;
                if (holdsFrameSync(in, end - total, end))
                    return -1;
                end -= total;
                found = true;
            }
        }
        if (const uchar *p = in.at(end - 15, 15); p && std::memcmp(p + 6, "LYRICS200", 9) == 0) {
            bool digits = true;
            qint64 lyricsSize = 0;
            for (int i = 0; i < 6; ++i) {
                digits = digits && p[i] >= '0' && p[i] <= '9';
                lyricsSize = lyricsSize * 10 + (p[i] - '0');
            }
            const qint64 total = lyricsSize + 15;
            const uchar *begin = digits ? in.at(end - total, 11) : nullptr;
            if (begin && std::memcmp(begin, "LYRICSBEGIN", 11) == 0) {
                if (holdsFrameSync(in, end - total, end))
                    return -1;
                end -= total;
                found = true;
            }
        }
    }
    return end;
}

// Where the audio lies: behind the ID3v2 tags at the front and before the
// tags at the end.
struct AudioSpan
{
    qint64 start = 0;
    qint64 end = 0;
    // The tags could be told apart from the audio: each tag at the front is
    // well-formed and ends within the audio, and those at the end hold
    // nothing the decoder would take for frames.
    bool vouched = true;
    // Headers of ID3v2 tags that claim more than the file holds.
    std::vector<ByteRange> bogusHeaders;
};

AudioSpan findAudioSpan(WindowReader &in, qint64 size)
{
    AudioSpan span;
    span.end = audioEnd(in, size);
    if (span.end < 0) {
        span.vouched = false;
        span.end = size;
    }
    qint64 pos = 0;
    // ID3v2 tags: the size is syncsafe (7 bits a byte); a footer adds 10.
    while (const uchar *p = in.at(pos, 10)) {
        if (std::memcmp(p, "ID3", 3) != 0)
            break;
        if (p[3] == 0xff || p[4] == 0xff || ((p[6] | p[7] | p[8] | p[9]) & 0x80)) {
            span.vouched = false;
            break;
        }
        const qint64 tagSize = (qint64(p[6]) << 21) | (qint64(p[7]) << 14) | (qint64(p[8]) << 7) | p[9];
        const qint64 tagEnd = pos + 10 + tagSize + ((p[5] & 0x10) ? 10 : 0);
        if (tagEnd > size) {
            // A size that cannot be right (a damaged header, or a file cut
            // short): what follows the header is more likely audio than tag.
            span.bogusHeaders.push_back({pos, 10});
            pos += 10;
            continue;
        }
        if (tagEnd > span.end) {
            // Overlaps the tags at the end: leave it to the decoder, which
            // skips what the tag claims.
            span.vouched = false;
            span.end = size;
        }
        pos = tagEnd;
    }
    span.start = qMin(pos, span.end);
    return span;
}

bool sameFormat(const FrameHeader &a, const FrameHeader &b)
{
    return a.version == b.version && a.layer == b.layer && a.rate == b.rate && a.mono == b.mono;
}

// The frame at pos, when a frame header is there and the frame ends by end.
bool frameAt(WindowReader &in, qint64 pos, qint64 end, FrameHeader &f)
{
    const uchar *p = in.at(pos, 4);
    return p && parseHeader(bigEndian32(p), f) && pos + f.size <= end;
}

// Whether a run of kRunFrames frames of one format starts at pos.
bool runAt(WindowReader &in, qint64 pos, qint64 end)
{
    FrameHeader first;
    FrameHeader f;
    if (!frameAt(in, pos, end, first))
        return false;
    pos += first.size;
    for (int i = 1; i < kRunFrames; ++i) {
        if (!frameAt(in, pos, end, f) || !sameFormat(f, first))
            return false;
        pos += f.size;
    }
    return true;
}

// Whether the four bytes at p can start a frame header: the quick test
// before parseHeader (sync bits, and a bitrate and sample rate that exist).
bool mayStartHeader(const uchar *p)
{
    return p[0] == 0xff && (p[1] & 0xe0) == 0xe0 && (p[2] & 0xf0) != 0xf0 && (p[2] & 0x0c) != 0x0c;
}

// The first position from `from` on where a run starts; end when none does.
qint64 nextRun(WindowReader &in, qint64 from, qint64 end)
{
    // Looked at in pieces well inside the window, so that a run found near
    // the end of a piece rarely moves it.
    constexpr qint64 kPiece = 64 * 1024;
    bool quiet = false;
    for (qint64 pos = from; pos + 4 <= end;) {
        if (quiet) {
            pos = in.nextData(pos);
            if (pos + 4 > end)
                break;
        }
        const qint64 n = qMin(kPiece, end - pos);
        const uchar *p = in.at(pos, n);
        if (!p)
            break;
        // Headers that start in this piece and end in it; the last three
        // bytes are looked at again with the next piece.
        const qint64 starts = n - 3;
        quiet = true;
        for (qint64 i = 0; i < starts;) {
            // memchr skips what holds no 0xff (zeros, text) quickly.
            const auto *hit = static_cast<const uchar *>(std::memchr(p + i, 0xff, size_t(starts - i)));
            if (!hit)
                break;
            quiet = false;
            i = hit - p;
            // In a run of 0xff bytes only the last two can start a header
            // (the third byte of one holds the bitrate, and 0xf is none).
            qint64 runEnd = i;
            while (runEnd + 8 <= n && qFromUnaligned<quint64>(p + runEnd) == ~quint64(0))
                runEnd += 8;
            while (runEnd < n && p[runEnd] == 0xff)
                ++runEnd;
            for (i = qMax(i, runEnd - 2); i < starts && p[i] == 0xff; ++i) {
                if (!mayStartHeader(p + i))
                    continue;
                if (runAt(in, pos + i, end))
                    return pos + i;
                p = in.at(pos, n); // runAt may have moved the window
                if (!p)
                    return end;
            }
        }
        pos += starts;
    }
    return end;
}

// The stretches of [start, end) that lie outside runs of frames: junk, and
// frames too few in a row to be told from junk.
std::vector<ByteRange> findGaps(WindowReader &in, qint64 start, qint64 end)
{
    std::vector<ByteRange> gaps;
    for (qint64 pos = start; pos < end;) {
        if (!runAt(in, pos, end)) {
            const qint64 next = nextRun(in, pos + 1, end);
            gaps.push_back({pos, next - pos});
            pos = next;
            continue;
        }
        // Follow the run. A frame whose header is right but whose end lies
        // in junk still belongs to it: the decoder plays it.
        FrameHeader first;
        FrameHeader f;
        frameAt(in, pos, end, first);
        pos += first.size;
        while (frameAt(in, pos, end, f) && sameFormat(f, first))
            pos += f.size;
    }
    return gaps;
}

// Whether the first frame is an Info/Xing frame: the decoder reads such a
// frame for its header data and does not play it. Same test as libmpg123:
// zeros after the side-info checksum, then the tag, in a frame large enough.
bool isInfoFrame(WindowReader &in, qint64 pos, const FrameHeader &f)
{
    if (f.layer != 3)
        return false;
    const qint64 offset = f.mono ? (f.version == 1 ? 17 : 9) : (f.version == 1 ? 32 : 17);
    const qint64 bodySize = f.size - 4;
    if (bodySize < offset + 8)
        return false;
    const uchar *body = in.at(pos + 4, offset + 4);
    if (!body)
        return false;
    for (qint64 i = 2; i < offset; ++i) {
        if (body[i] != 0)
            return false;
    }
    return std::memcmp(body + offset, "Info", 4) == 0 || std::memcmp(body + offset, "Xing", 4) == 0;
}

// The Info/Xing frame at pos, when the frame there is one.
std::optional<InfoTag> infoTagAt(WindowReader &in, qint64 pos, qint64 end)
{
    const uchar *p = in.at(pos, 4);
    const std::optional<MpegHeader> header = p ? parseMpegHeader(p) : std::nullopt;
    if (!header || pos + header->size > end)
        return std::nullopt;
    const uchar *frame = in.at(pos, header->size);
    return frame ? parseInfoTag(*header, frame, header->size) : std::nullopt;
}

// The Info/Xing frame that ends where the first audio frame starts: libmpg123
// reads the first frame it finds for an Info frame and does not count it, so
// when it has taken one, the frames it counts start right behind it.
std::optional<InfoTag> infoTagBefore(WindowReader &in, qint64 firstAudio)
{
    // No layer III frame is larger than this.
    constexpr qint64 kLargestFrame = 2881;
    for (qint64 pos = firstAudio - 24; pos >= qMax<qint64>(0, firstAudio - kLargestFrame); --pos) {
        const uchar *p = in.at(pos, 4);
        const std::optional<MpegHeader> header = p ? parseMpegHeader(p) : std::nullopt;
        if (header && pos + header->size == firstAudio) {
            if (std::optional<InfoTag> tag = infoTagAt(in, pos, firstAudio))
                return tag;
        }
    }
    return std::nullopt;
}

// What the gapless decoder leaves out, from the Info frame and the count.
void setDropped(MpegScan &scan)
{
    scan.droppedAtStart = scan.droppedAtEnd = 0;
    if (!scan.info || !scan.oneFormat() || scan.info->samplesPerFrame != scan.samplesPerFrame)
        return;
    const qint64 total = scan.totalSamples();
    const GaplessRange played = gaplessRange(scan.info, total / scan.samplesPerFrame, scan.samplesPerFrame);
    scan.droppedAtStart = played.begin;
    scan.droppedAtEnd = total - played.end;
}

void addToIndex(MpegScan &scan, qint64 frame, qint64 offset, FrameIndex index)
{
    if (frame % scan.indexStep != 0)
        return;
    if (index == FrameIndex::ForSeeking && qint64(scan.frameIndex.size()) >= kMaxIndexEntries) {
        // Thin out: keep every other entry and double the step.
        std::vector<qint64> thinned;
        thinned.reserve(scan.frameIndex.size() / 2 + 1);
        for (size_t i = 0; i < scan.frameIndex.size(); i += 2)
            thinned.push_back(scan.frameIndex[i]);
        scan.frameIndex.swap(thinned);
        scan.indexStep *= 2;
        if (frame % scan.indexStep != 0)
            return;
    }
    scan.frameIndex.push_back(offset);
}

// The walk over a well-formed file: true when it vouches for the file.
// Otherwise `resume` is where the search for junk may start: where the walk
// stopped when the frames before make a run, else the start of the audio.
// A place where the walk may stop: `frames` frames past the one that holds
// sample `played` of what a gapless decoder plays (in milliseconds when
// inMilliseconds). None: the walk goes to the end.
struct WalkStop
{
    qint64 played = -1;
    bool inMilliseconds = false;
    qint64 frames = 0;
};

bool walkFrames(WindowReader &in, const AudioSpan &span, MpegScan &scan, qint64 &resume, FrameIndex index,
                const WalkStop &stop = {})
{
    resume = span.start;
    if (!span.vouched)
        return false;
    scan.skipped = span.bogusHeaders;
    // Offsets in the decoder's stream: the skipped headers all lie in front.
    qint64 shift = 0;
    for (const ByteRange &range : span.bogusHeaders)
        shift += range.length;
    const qint64 end = span.end;
    qint64 pos = span.start;

    FrameHeader first;
    if (!frameAt(in, pos, end, first))
        return false;
    const bool infoFrame = isInfoFrame(in, pos, first);
    if (infoFrame) {
        scan.info = infoTagAt(in, pos, end);
        pos += first.size;
    }

    qint64 frames = 0;
    qint64 samples = 0;
    // The sample of what the frames hold to walk past, once the stop is
    // known in samples (the first frame gives the rate).
    qint64 stopAt = -1;
    if (stop.played >= 0) {
        const qint64 played = stop.inMilliseconds ? stop.played * first.rate / 1000 : stop.played;
        const qint64 dropped =
            scan.info ? gaplessRange(scan.info, std::numeric_limits<qint32>::max(), first.samples).begin : 0;
        stopAt = played + dropped + stop.frames * first.samples;
    }
    FrameHeader f;
    while (pos < end) {
        if (stopAt >= 0 && samples > stopAt) {
            scan.partial = true;
            break;
        }
        if (!frameAt(in, pos, end, f) || !sameFormat(f, first)) {
            // findGaps would follow the same frames to the same place.
            if (frames + (infoFrame ? 1 : 0) >= kRunFrames)
                resume = pos;
            return false;
        }
        addToIndex(scan, frames, pos - shift, index);
        ++frames;
        samples += f.samples;
        pos += f.size;
    }
    // A lone frame that runs from the start of the audio to its end is
    // audio. libmpg123 would check it against the header that follows, find
    // none and play nothing: its decoder is told not to check.
    if (frames == 0)
        return false;
    scan.loneFrame = frames == 1 && !infoFrame;
    scan.samplesPerRate[first.rate] = samples;
    scan.samplesPerFrame = first.samples;
    scan.audioEnd = end - shift;
    if (scan.partial) {
        // Only the start is known of what a gapless decoder drops.
        if (scan.info)
            scan.droppedAtStart = gaplessRange(scan.info, std::numeric_limits<qint32>::max(), first.samples).begin;
    } else {
        setDropped(scan);
    }
    return true;
}

// findJunk from `resume` on (see walkFrames); scan.skipped is set.
bool cutJunk(WindowReader &in, const AudioSpan &span, qint64 resume, qint64 size, MpegScan &scan)
{
    scan.skipped = span.bogusHeaders;
    const std::vector<ByteRange> gaps = findGaps(in, resume, span.end);
    qint64 junk = 0;
    for (const ByteRange &gap : gaps)
        junk += gap.length;
    // A little junk: the decoder resyncs through it quickly, and what it
    // plays there is its own choice, as it would be without us.
    if (junk <= kResyncBytes + size / kResyncShare)
        return true;
    // Not one run of frames: random bytes, a disk image, a file of zeros.
    if (junk >= span.end - span.start)
        return false;
    scan.skipped.insert(scan.skipped.end(), gaps.begin(), gaps.end());
    return true;
}

// A file seen by the scan: a window onto it, and where its audio lies.
struct ScannedFile
{
    explicit ScannedFile(const MpegFile &file) : size(file.size)
    {
        if (!file.isOpen() || size <= 0)
            return;
        in = std::make_unique<WindowReader>(file.fd.get(), size);
        span = findAudioSpan(*in, size);
    }

    qint64 size;
    std::unique_ptr<WindowReader> in; // none for an empty or unopened file
    AudioSpan span;
};

// libmpg123's own reader goes through the file frame by frame without
// decoding: what it counts is exactly what decoding would play out, junk,
// resyncs and format changes included.
bool countFrames(const MpegFile &file, MpegScan &scan, FrameIndex index)
{
    const std::vector<ByteRange> skipped = std::move(scan.skipped);
    scan = MpegScan();
    scan.skipped = skipped;
    if (!file.isOpen())
        return false;
    MpegReader reader(MpegStream(file.fd.get(), file.size, skipped), MpegReader::Reads::Buffered);
    DecoderSettings settings;
    // As many offsets as the walk keeps: a seek in a long file then reads
    // only a few frames forward from an indexed one. A negative size lets
    // the index grow instead of thinning it out, so it keeps every frame.
    settings.indexSize = index == FrameIndex::EveryFrame ? -kMaxIndexEntries : kMaxIndexEntries;
    MpegDecoder decoder(settings);
    if (!decoder.isValid() || !decoder.open(reader))
        return false;
    mpg123_handle *handle = decoder.handle();
    long rate = 0;
    int samplesPerFrame = 0; // -1 once they differ
    for (;;) {
        const int status = mpg123_framebyframe_next(handle);
        if (status == MPG123_NEW_FORMAT) {
            int channels = 0, encoding = 0;
            mpg123_getformat(handle, &rate, &channels, &encoding);
        } else if (status != MPG123_OK) {
            break; // done, or damage the decoder would stop at as well
        }
        const int frameSamples = mpg123_spf(handle);
        if (rate > 0 && frameSamples > 0)
            scan.samplesPerRate[rate] += frameSamples;
        // Frames of another layer or version among the rest (read in junk,
        // or a stream joined from two) make a stream of more than one
        // format, even at one rate.
        if (frameSamples > 0)
            samplesPerFrame = samplesPerFrame == 0 || samplesPerFrame == frameSamples ? frameSamples : -1;
        // Only a cut at frames needs where the audio ends; the player's
        // open does not pay for it at every frame.
        mpg123_frameinfo info;
        if (index == FrameIndex::EveryFrame && mpg123_info(handle, &info) == MPG123_OK)
            scan.audioEnd = mpg123_framepos(handle) + info.framesize;
    }
    off_t *offsets = nullptr;
    off_t step = 0;
    size_t fill = 0;
    if (mpg123_index(handle, &offsets, &step, &fill) == MPG123_OK && step > 0) {
        scan.indexStep = step;
        scan.frameIndex.assign(offsets, offsets + fill);
    }
    scan.byDecoder = true;
    scan.samplesPerFrame = qMax(0, samplesPerFrame);
    return scan.totalSamples() > 0;
}

} // namespace

MpegFile openMpegFile(const QString &path)
{
    MpegFile file;
    // Not blocked on a pipe that has no writer: it is refused below.
    FileDescriptor fd(::open(nameBytes(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st = {};
    if (!fd.isOpen() || ::fstat(fd.get(), &st) != 0)
        return file;
    // What it is stays known, so that a caller can say why it was refused.
    file.info = st;
    if (!S_ISREG(st.st_mode))
        return file;
    // Reads of a regular file wait for the disk as usual.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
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
    return file.in && walkFrames(*file.in, file.span, scan, resume, index);
}

bool findJunk(const QString &path, MpegScan &scan)
{
    scan = MpegScan();
    const ScannedFile file(openMpegFile(path));
    // Nothing to find in an empty file; the decoder's count says no audio.
    return !file.in || cutJunk(*file.in, file.span, file.span.start, file.size, scan);
}

bool countWithDecoder(const QString &path, MpegScan &scan, FrameIndex index)
{
    return countFrames(openMpegFile(path), scan, index);
}

MpegScan scanMpegFile(const QString &path, FrameIndex index)
{
    return scanMpegFile(openMpegFile(path), index);
}

MpegScan scanMpegFileUntil(const MpegFile &file, qint64 played, bool inMilliseconds, qint64 framesPast)
{
    MpegScan scan;
    const ScannedFile scanned(file);
    if (!scanned.in)
        return scan;
    qint64 resume = 0;
    if (walkFrames(*scanned.in, scanned.span, scan, resume, FrameIndex::EveryFrame,
                   WalkStop{played, inMilliseconds, framesPast}))
        return scan;
    // Not a file the walk vouches for: the whole of it, the slow way.
    return scanMpegFile(file, FrameIndex::EveryFrame);
}

MpegScan scanMpegFile(const MpegFile &file, FrameIndex index)
{
    MpegScan scan;
    const ScannedFile scanned(file);
    if (!scanned.in)
        return scan;
    // One pass for a well-formed file; for another, the search for junk
    // takes up where the walk stopped, and the decoder counts through the
    // same descriptor.
    qint64 resume = 0;
    if (walkFrames(*scanned.in, scanned.span, scan, resume, index))
        return scan;
    scan = MpegScan();
    if (cutJunk(*scanned.in, scanned.span, resume, scanned.size, scan) && countFrames(file, scan, index)) {
        if (!scan.frameIndex.empty())
            scan.info = infoTagBefore(*scanned.in, scan.fileOffset(scan.frameIndex.front()));
        setDropped(scan);
        return scan;
    }
    return MpegScan();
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
