// SPDX-License-Identifier: GPL-3.0-or-later
// The frame scan reads whatever a user opens, byte by byte: under the
// sanitizers it must never read outside what it read from the file, and
// what it reports must be there. Each input is a file (in memory), scanned
// as a cut by time scans it (every frame indexed). Then:
// - the stretches it skips lie in the file, in order;
// - every frame it indexes starts with a frame header at its place in the
//   file;
// - when its own walk vouched for the file, the frames are the file's
//   frames back to back, each sized here from the header by the MPEG
//   tables (not by the scan's code), and libmpg123's own frame reader
//   counts the same samples in the same bytes.

#include "fuzz/Check.h"
#include "mpeg/MpegScan.h"

#include <mpg123.h>

#include <cstdint>
#include <optional>

#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Header
{
    int version = 0; // 10 MPEG 1, 20 MPEG 2, 25 MPEG 2.5
    int layer = 0;
    long rate = 0;
    int bitrate = 0; // kbit/s; 0 for free format
    int padding = 0;

    // The frame's size in bytes, header included (not for free format).
    qint64 size() const
    {
        const qint64 bits = qint64(bitrate) * 1000;
        if (layer == 1)
            return (12 * bits / rate + padding) * 4;
        if (layer == 3 && version != 10)
            return 72 * bits / rate + padding;
        return 144 * bits / rate + padding;
    }
    int samples() const { return layer == 1 ? 384 : (layer == 3 && version != 10 ? 576 : 1152); }
};

// A frame header by ISO/IEC 11172-3 and 13818-3; nothing when the four bytes
// are none.
std::optional<Header> readHeader(const uint8_t *p)
{
    static const int kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const long kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    if (p[0] != 0xff || (p[1] & 0xe0) != 0xe0)
        return std::nullopt;
    const int versionBits = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    Header h;
    h.version = versionBits == 3 ? 10 : versionBits == 2 ? 20 : 25;
    h.layer = 4 - layerBits;
    h.rate = kRates[h.version == 10 ? 0 : h.version == 20 ? 1 : 2][rateIndex];
    h.bitrate = kBitrates[h.version == 10 ? 0 : 1][h.layer - 1][bitrateIndex];
    h.padding = (p[2] >> 1) & 1;
    return h;
}

int memoryFile(const char *name)
{
    const int fd = memfd_create(name, MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    return fd;
}

void fill(int fd, const uint8_t *data, size_t size)
{
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    for (size_t done = 0; done < size;) {
        const ssize_t put = pwrite(fd, data + done, size - done, off_t(done));
        FUZZ_CHECK(put > 0);
        done += size_t(put);
    }
}

// The samples libmpg123's frame reader counts in a stream, set up as the
// player's decoder is (a lone frame played without a second to confirm it).
qint64 samplesByLibmpg123(int fd, bool loneFrame)
{
    mpg123_handle *handle = mpg123_new(nullptr, nullptr);
    FUZZ_CHECK(handle);
    mpg123_param(handle, MPG123_FLAGS, MPG123_QUIET | (loneFrame ? MPG123_NO_READAHEAD : 0), 0);
    mpg123_param(handle, MPG123_RESYNC_LIMIT, -1, 0);
    mpg123_format_none(handle);
    const long *rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    qint64 samples = 0;
    FUZZ_CHECK(lseek(fd, 0, SEEK_SET) == 0);
    if (mpg123_open_fd(handle, fd) == MPG123_OK) {
        for (int ret = mpg123_framebyframe_next(handle); ret == MPG123_OK || ret == MPG123_NEW_FORMAT;
             ret = mpg123_framebyframe_next(handle))
            samples += mpg123_spf(handle);
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return samples;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int input = memoryFile("mpeg_scan input");
    static const int stream = memoryFile("mpeg_scan stream");
    fill(input, data, size);
    MpegFile file;
    file.fd.reset(dup(input));
    file.size = qint64(size);
    const MpegScan scan = scanMpegFile(file, FrameIndex::EveryFrame);

    if (scan.samplesPerRate.empty()) {
        FUZZ_CHECK(scan.frameIndex.empty() && scan.skipped.empty() && !scan.loneFrame);
        return 0;
    }
    // What is skipped lies in the file, in order; the rest is the stream the
    // decoder reads.
    qint64 streamSize = qint64(size);
    qint64 after = 0;
    for (const ByteRange &range : scan.skipped) {
        FUZZ_CHECK(range.start >= after && range.length > 0 && range.start + range.length <= qint64(size));
        after = range.start + range.length;
        streamSize -= range.length;
    }
    for (const auto &[rate, samples] : scan.samplesPerRate)
        FUZZ_CHECK(rate >= 8000 && rate <= 48000 && samples > 0);
    FUZZ_CHECK(scan.indexStep == 1 && !scan.frameIndex.empty());
    FUZZ_CHECK(scan.audioEnd > scan.frameIndex.back() && scan.audioEnd <= streamSize);
    FUZZ_CHECK(scan.lengthMs() >= 0 && scan.lengthMs() <= scan.totalSamples() * 1000 / 8000);

    // Every frame indexed begins with a frame header, at its place in the
    // file: one by the standard where the walk vouched for the file, and
    // where the decoder counted, at least the eleven bits of a frame's sync
    // (libmpg123 also plays the reserved version, as MPEG 2.5).
    qint64 previous = -1;
    for (const qint64 position : scan.frameIndex) {
        FUZZ_CHECK(position > previous && position + 4 <= streamSize);
        previous = position;
        const qint64 offset = scan.fileOffset(position);
        const bool header = offset >= 0 && offset + 4 <= qint64(size)
            && (scan.byDecoder ? data[offset] == 0xff && (data[offset + 1] & 0xe0) == 0xe0 : bool(readHeader(data + offset)));
        if (!header) {
            std::fprintf(stderr, "no frame header at %lld (stream %lld) of %zu bytes; %s, %zu frames, %zu skipped\n",
                         static_cast<long long>(offset), static_cast<long long>(position), size,
                         scan.byDecoder ? "by the decoder" : "by the walk", scan.frameIndex.size(),
                         scan.skipped.size());
            FUZZ_CHECK(false);
        }
    }
    if (scan.byDecoder)
        return 0;

    // The walk's frames: back to back to the end of the audio, one format,
    // each the size its header gives, and as many samples as they play.
    FUZZ_CHECK(scan.samplesPerRate.size() == 1);
    FUZZ_CHECK(!scan.loneFrame || scan.frameIndex.size() == 1);
    qint64 samples = 0;
    for (size_t i = 0; i < scan.frameIndex.size(); ++i) {
        const qint64 offset = scan.fileOffset(scan.frameIndex[i]);
        const Header h = *readHeader(data + offset);
        FUZZ_CHECK(h.bitrate > 0 && h.rate == scan.samplesPerRate.begin()->first);
        FUZZ_CHECK(offset + h.size() <= qint64(size));
        const qint64 next = i + 1 < scan.frameIndex.size() ? scan.frameIndex[i + 1] : scan.audioEnd;
        FUZZ_CHECK(next == scan.frameIndex[i] + h.size());
        samples += h.samples();
    }
    FUZZ_CHECK(samples == scan.totalSamples());

    // libmpg123 plays as many samples from the same stream.
    QByteArray bytes;
    qint64 at = 0;
    for (const ByteRange &range : scan.skipped) {
        bytes.append(reinterpret_cast<const char *>(data) + at, range.start - at);
        at = range.start + range.length;
    }
    bytes.append(reinterpret_cast<const char *>(data) + at, qint64(size) - at);
    fill(stream, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    FUZZ_CHECK(samplesByLibmpg123(stream, scan.loneFrame) == scan.totalSamples());
    return 0;
}
