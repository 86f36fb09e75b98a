// SPDX-License-Identifier: GPL-3.0-or-later
#include "plan/SilenceFinder.h"

#include "base/FileDescriptor.h"
#include "base/Text.h"
#include "mpeg/MpegDecoder.h"

#include <mpg123.h>

#include <cerrno>
#include <cmath>

#include <sys/stat.h>

namespace {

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
            for (int channel = 0; channel < m_channels; ++channel) {
                const qint64 sample = samples[i * m_channels + channel];
                m_sum += sample * sample;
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
    MpegReader source(MpegStream(file.fd.get(), file.size, skipped), MpegReader::Reads::Buffered);
    // Played as a gapless player plays it: the encoder's delay and padding
    // left out.
    DecoderSettings decoding;
    decoding.gapless = true;
    MpegDecoder decoder(decoding);
    if (!decoder.isValid() || !decoder.open(source)) {
        search.problem = QStringLiteral("the decoder cannot be started");
        return search;
    }
    mpg123_handle *handle = decoder.handle();

    std::optional<QuietStretches> stretches;
    int channels = 0;
    for (qint64 frame = 0;; ++frame) {
        off_t number = 0;
        unsigned char *audio = nullptr;
        size_t bytes = 0;
        const int status = mpg123_decode_frame(handle, &number, &audio, &bytes);
        if (status == MPG123_NEW_FORMAT) {
            long rate = 0;
            int encoding = 0;
            mpg123_getformat(handle, &rate, &channels, &encoding);
            if (stretches) {
                search.problem = QStringLiteral("its audio changes format partway, so it has no single timeline");
                return search;
            }
            search.rate = rate;
            stretches.emplace(rate, channels, settings);
            continue;
        }
        if (status != MPG123_OK)
            break; // the end, or damage a player stops at as well
        if (stretches && bytes > 0)
            stretches->add(reinterpret_cast<const qint16 *>(audio), qint64(bytes) / qint64(sizeof(qint16) * channels));
        if (progress && frame % 256 == 0)
            progress(source.position(), source.stream().size());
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
        progress(source.stream().size(), source.stream().size());
    return search;
}
