// SPDX-License-Identifier: GPL-3.0-or-later
#include "plan/SilenceFinder.h"

#include "base/FileDescriptor.h"
#include "base/Text.h"

#include <mpg123.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <sys/stat.h>

namespace {

constexpr qint64 kChunk = 1 << 20;

// libmpg123 reads through this: 1 MiB reads of the stream instead of two
// small reads a frame. Remembers the first read that failed, so a damaged
// disk is not taken for the end of the recording.
class BufferedStream
{
public:
    explicit BufferedStream(const MpegStream &stream) : m_stream(stream), m_buffer(size_t(kChunk)) {}

    qint64 position() const { return m_start + qint64(m_pos); }
    int readError() const { return m_error; }

    static mpg123_ssize_t read(void *handle, void *dst, size_t n)
    {
        auto *self = static_cast<BufferedStream *>(handle);
        auto *out = static_cast<char *>(dst);
        size_t done = 0;
        while (done < n) {
            if (self->m_pos == self->m_fill) {
                self->m_start += qint64(self->m_fill);
                self->m_pos = self->m_fill = 0;
                const qint64 got = self->m_stream.read(self->m_start, self->m_buffer.data(), kChunk);
                if (got < 0) {
                    self->m_error = errno;
                    return -1;
                }
                if (got == 0)
                    break;
                self->m_fill = size_t(got);
            }
            const size_t take = qMin(n - done, self->m_fill - self->m_pos);
            std::memcpy(out + done, self->m_buffer.data() + self->m_pos, take);
            self->m_pos += take;
            done += take;
        }
        return mpg123_ssize_t(done);
    }

    static off_t seek(void *handle, off_t offset, int whence)
    {
        auto *self = static_cast<BufferedStream *>(handle);
        const qint64 target = self->m_stream.seekTarget(self->position(), offset, whence);
        if (target < 0)
            return -1;
        if (target >= self->m_start && target <= self->m_start + qint64(self->m_fill)) {
            self->m_pos = size_t(target - self->m_start);
        } else {
            self->m_start = target;
            self->m_pos = self->m_fill = 0;
        }
        return off_t(target);
    }

private:
    const MpegStream &m_stream;
    std::vector<char> m_buffer;
    qint64 m_start = 0; // stream position of m_buffer[0]
    size_t m_pos = 0;
    size_t m_fill = 0;
    int m_error = 0;
};

struct HandleDeleter
{
    void operator()(mpg123_handle *handle) const
    {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

// A decoder that plays as a gapless player does: the encoder's delay and
// padding left out, 16-bit samples at the stream's own rate and channels.
std::unique_ptr<mpg123_handle, HandleDeleter> gaplessDecoder()
{
    std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, nullptr));
    if (!handle || mpg123_param(handle.get(), MPG123_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0) != MPG123_OK
        || mpg123_param(handle.get(), MPG123_RESYNC_LIMIT, -1, 0) != MPG123_OK
        || mpg123_format_none(handle.get()) != MPG123_OK)
        return nullptr;
    const long *rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) {
        if (mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK)
            return nullptr;
    }
    return handle;
}

// Follows the level of the sound 10 ms at a time and keeps the quiet
// stretches that are long enough.
class QuietStretches
{
public:
    QuietStretches(long rate, int channels, const SilenceSettings &settings)
        : m_channels(channels), m_window(qMax<qint64>(1, rate / 100)),
          m_minimum(qint64(std::ceil(settings.minimumSeconds * double(rate))))
    {
        const double amplitude = 32768.0 * std::pow(10.0, settings.thresholdDb / 20.0);
        m_limit = amplitude * amplitude;
    }

    void add(const qint16 *samples, qint64 frames)
    {
        for (qint64 i = 0; i < frames; ++i) {
            for (int c = 0; c < m_channels; ++c) {
                const qint64 s = samples[i * m_channels + c];
                m_sum += s * s;
            }
            if (++m_filled == m_window)
                closeWindow();
        }
    }

    std::vector<Silence> finish()
    {
        if (m_filled > 0)
            closeWindow();
        endStretch(m_at);
        return std::move(m_found);
    }

    qint64 length() const { return m_at + m_filled; }

private:
    void closeWindow()
    {
        const bool quiet = double(m_sum) < m_limit * double(m_filled * m_channels);
        if (quiet && m_quietFrom < 0)
            m_quietFrom = m_at;
        else if (!quiet)
            endStretch(m_at);
        m_at += m_filled;
        m_filled = 0;
        m_sum = 0;
    }

    void endStretch(qint64 at)
    {
        if (m_quietFrom >= 0 && at - m_quietFrom >= m_minimum)
            m_found.push_back({m_quietFrom, at});
        m_quietFrom = -1;
    }

    int m_channels;
    qint64 m_window;
    qint64 m_minimum;
    double m_limit = 0;
    qint64 m_at = 0;        // the first sample of the window being filled
    qint64 m_filled = 0;    // its samples so far, per channel
    qint64 m_sum = 0;       // their squares, all channels together
    qint64 m_quietFrom = -1; // where the quiet stretch going on began
    std::vector<Silence> m_found;
};

} // namespace

SilenceSearch findSilences(const QString &path, const std::vector<ByteRange> &skipped,
                           const SilenceSettings &settings, const SearchProgress &progress)
{
    const MpegFile file = openMpegFile(path);
    if (!file.isOpen()) {
        SilenceSearch search;
        search.problem = systemErrorText(errno ? errno : EINVAL);
        return search;
    }
    return findSilences(file, skipped, settings, progress);
}

SilenceSearch findSilences(const MpegFile &file, const std::vector<ByteRange> &skipped,
                           const SilenceSettings &settings, const SearchProgress &progress)
{
    SilenceSearch search;
    const MpegStream stream(file.fd.get(), file.size, skipped);
    BufferedStream source(stream);
    const auto handle = gaplessDecoder();
    if (!handle || mpg123_replace_reader_handle(handle.get(), &BufferedStream::read, &BufferedStream::seek, nullptr) != MPG123_OK
        || mpg123_open_handle(handle.get(), &source) != MPG123_OK) {
        search.problem = QStringLiteral("the decoder cannot be started");
        return search;
    }

    std::optional<QuietStretches> stretches;
    int channels = 0;
    for (qint64 frame = 0;; ++frame) {
        off_t number = 0;
        unsigned char *audio = nullptr;
        size_t bytes = 0;
        const int ret = mpg123_decode_frame(handle.get(), &number, &audio, &bytes);
        if (ret == MPG123_NEW_FORMAT) {
            long rate = 0;
            int encoding = 0;
            mpg123_getformat(handle.get(), &rate, &channels, &encoding);
            if (stretches) {
                search.problem = QStringLiteral("its audio changes format partway, so it has no single timeline");
                return search;
            }
            search.rate = rate;
            stretches.emplace(rate, channels, settings);
            continue;
        }
        if (ret != MPG123_OK)
            break; // the end, or damage a player stops at as well
        if (stretches && bytes > 0)
            stretches->add(reinterpret_cast<const qint16 *>(audio), qint64(bytes) / qint64(sizeof(qint16) * channels));
        if (progress && frame % 256 == 0)
            progress(source.position(), stream.size());
    }
    if (source.readError() != 0) {
        search.problem = systemErrorText(source.readError());
        return search;
    }
    if (!stretches || stretches->length() == 0) {
        search.problem = QStringLiteral("it holds no MPEG audio that can be played");
        return search;
    }
    search.length = stretches->length();
    search.silences = stretches->finish();
    if (progress)
        progress(stream.size(), stream.size());
    return search;
}
