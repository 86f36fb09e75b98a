// SPDX-License-Identifier: GPL-3.0-or-later
#include "plan/SilenceFinder.h"

#include "base/FileDescriptor.h"
#include "base/Text.h"
#include "mpeg/MpegDecoder.h"

#include <mpg123.h>

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <thread>

#include <sys/stat.h>

namespace {

// The level of the sound 10 ms at a time: whether each window is quiet.
class WindowLevels
{
public:
    WindowLevels(long rate, int channels, const SilenceSettings &settings)
        : m_channels(channels), m_window(windowSize(rate))
    {
        const double amplitude = 32768.0 * std::pow(10.0, settings.thresholdDb / 20.0);
        m_limit = amplitude * amplitude;
    }

    static qint64 windowSize(long rate) { return qMax<qint64>(1, rate / 100); }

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

    // Closes a window begun and not filled (the end of the recording); its
    // length in samples, 0 when there was none.
    qint64 finish()
    {
        const qint64 last = m_filled;
        if (m_filled > 0)
            closeWindow();
        return last;
    }

    std::vector<char> quiet; // one entry for each window, in order

private:
    void closeWindow()
    {
        quiet.push_back(double(m_sum) < m_limit * double(m_filled * m_channels));
        m_filled = 0;
        m_sum = 0;
    }

    int m_channels;
    qint64 m_window;
    double m_limit = 0;
    qint64 m_filled = 0; // the samples of the window being filled, per channel
    qint64 m_sum = 0;    // their squares, all channels together
};

// What one stretch of the recording gave: the levels of its windows, from
// its first sample up to the next stretch's first (the last: to the end).
struct Stretch
{
    qint64 from = 0;
    qint64 to = -1; // -1: to the end of the recording
    QString problem;
    long rate = 0;
    int channels = 0;
    std::optional<WindowLevels> levels;
    qint64 lastWindow = 0;   // the samples of a window the end cut short
    bool reachedEnd = false; // decoded up to `to` without stopping
    std::atomic<qint64> decoded{0}; // bytes of the stream read, for the progress
};

// How far before its first sample a stretch starts to decode, so that the
// decoder has settled (the bits it keeps from frame to frame, the overlap
// of the transforms and of the synthesis) by then: 16 frames of the
// longest kind. What it decodes before that place is not measured.
constexpr qint64 kLeadInSamples = 16 * 1152;

void decodeStretch(const MpegFile &file, const std::vector<ByteRange> &skipped, const SilenceSettings &settings,
                   Stretch &stretch)
{
    MpegReader source(MpegStream(file.fd.get(), file.size, skipped), MpegReader::Reads::Buffered);
    // Played as a gapless player plays it: the encoder's delay and padding
    // left out.
    DecoderSettings decoding;
    decoding.gapless = true;
    MpegDecoder decoder(decoding);
    if (!decoder.isValid() || !decoder.open(source)) {
        stretch.problem = QStringLiteral("the decoder cannot be started");
        return;
    }
    mpg123_handle *handle = decoder.handle();
    qint64 at = 0; // the sample the next one decoded is
    if (stretch.from > 0) {
        const off_t start = mpg123_seek(handle, off_t(qMax<qint64>(0, stretch.from - kLeadInSamples)), SEEK_SET);
        if (start < 0) {
            stretch.problem = QStringLiteral("the decoder cannot be started");
            return;
        }
        at = start;
    }
    const qint64 firstByte = source.position();
    for (;;) {
        off_t number = 0;
        unsigned char *audio = nullptr;
        size_t bytes = 0;
        const int status = mpg123_decode_frame(handle, &number, &audio, &bytes);
        if (status == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(handle, &rate, &channels, &encoding);
            if (stretch.levels) {
                stretch.problem = QStringLiteral("its audio changes format partway, so it has no single timeline");
                return;
            }
            stretch.rate = rate;
            stretch.channels = channels;
            stretch.levels.emplace(rate, channels, settings);
            continue;
        }
        if (status != MPG123_OK)
            break; // the end, or damage a player stops at as well
        stretch.decoded = qMax<qint64>(0, source.position() - firstByte);
        if (!stretch.levels || bytes == 0)
            continue;
        const qint64 frames = qint64(bytes) / qint64(sizeof(qint16) * stretch.channels);
        // The lead-in is decoded, not measured; the next stretch measures
        // from its own first sample.
        const qint64 skip = qBound<qint64>(0, stretch.from - at, frames);
        qint64 take = frames - skip;
        if (stretch.to >= 0)
            take = qBound<qint64>(0, stretch.to - (at + skip), take);
        stretch.levels->add(reinterpret_cast<const qint16 *>(audio) + skip * stretch.channels, take);
        at += frames;
        if (stretch.to >= 0 && at >= stretch.to) {
            stretch.reachedEnd = true;
            break;
        }
    }
    if (source.readError() != 0) {
        stretch.problem = systemErrorText(source.readError());
        return;
    }
    if (stretch.levels)
        stretch.lastWindow = stretch.levels->finish();
}

// The first sample of each stretch after the first, on the edges of the
// 10 ms windows so that every stretch measures whole windows of the one
// timeline; none when the recording is too short to share out or its
// length is not known.
std::vector<qint64> stretchStarts(const MpegFile &file, const std::vector<ByteRange> &skipped, int stretches)
{
    if (stretches < 2)
        return {};
    MpegReader source(MpegStream(file.fd.get(), file.size, skipped), MpegReader::Reads::Buffered);
    DecoderSettings decoding;
    decoding.gapless = true;
    MpegDecoder decoder(decoding);
    if (!decoder.isValid() || !decoder.open(source))
        return {};
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(decoder.handle(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0)
        return {};
    mpg123_scan(decoder.handle());
    const qint64 length = mpg123_length(decoder.handle());
    const qint64 window = WindowLevels::windowSize(rate);
    // Each stretch at least twice as long as the lead-in.
    if (length <= 0 || length / stretches < 2 * kLeadInSamples)
        return {};
    std::vector<qint64> starts;
    for (int i = 1; i < stretches; ++i)
        starts.push_back(length * i / stretches / window * window);
    return starts;
}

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
    return findSilencesInStretches(file, skipped, settings, qBound(2, QThread::idealThreadCount(), 8), progress);
}

SilenceSearch findSilencesInStretches(const MpegFile &file, const std::vector<ByteRange> &skipped,
                                      const SilenceSettings &settings, int count, const SearchProgress &progress)
{
    SilenceSearch search;
    const std::vector<qint64> starts = stretchStarts(file, skipped, count);
    std::vector<std::unique_ptr<Stretch>> stretches;
    for (size_t i = 0; i <= starts.size(); ++i) {
        stretches.push_back(std::make_unique<Stretch>());
        stretches.back()->from = i == 0 ? 0 : starts[i - 1];
        stretches.back()->to = i < starts.size() ? starts[i] : -1;
    }
    // Each stretch on a thread of its own; this one tells the progress
    // every 50 ms, and goes on as soon as the last is done.
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable allDone;
    size_t finished = 0;
    for (const std::unique_ptr<Stretch> &stretch : stretches) {
        threads.emplace_back([&, s = stretch.get()] {
            decodeStretch(file, skipped, settings, *s);
            const std::lock_guard lock(mutex);
            ++finished;
            allDone.notify_one();
        });
    }
    const qint64 total = MpegStream(file.fd.get(), file.size, skipped).size();
    qint64 shown = 0;
    for (std::unique_lock lock(mutex); finished < stretches.size();) {
        if (progress) {
            qint64 done = 0;
            for (const std::unique_ptr<Stretch> &stretch : stretches)
                done += stretch->decoded;
            shown = qBound(shown, done, total);
            lock.unlock();
            progress(shown, total);
            lock.lock();
        }
        allDone.wait_for(lock, std::chrono::milliseconds(50), [&] { return finished == stretches.size(); });
    }
    for (std::thread &thread : threads)
        thread.join();

    // The stretches joined in order, as one decode from the start would
    // have gone: up to the first that stopped before its end, which is
    // where that decode would have stopped too.
    const long rate = stretches.front()->rate;
    std::vector<char> quiet;
    qint64 lastWindow = 0;
    for (const std::unique_ptr<Stretch> &stretch : stretches) {
        if (!stretch->problem.isEmpty()) {
            search.problem = stretch->problem;
            return search;
        }
        if (!stretch->levels)
            break;
        if (stretch->rate != rate || stretch->channels != stretches.front()->channels) {
            search.problem = QStringLiteral("its audio changes format partway, so it has no single timeline");
            return search;
        }
        quiet.insert(quiet.end(), stretch->levels->quiet.begin(), stretch->levels->quiet.end());
        lastWindow = stretch->lastWindow;
        if (!stretch->reachedEnd)
            break;
    }
    const qint64 window = WindowLevels::windowSize(rate);
    const qint64 length = quiet.empty() ? 0 : qint64(quiet.size() - (lastWindow > 0 ? 1 : 0)) * window + lastWindow;
    if (rate == 0 || length == 0) {
        search.problem = QStringLiteral("it holds no MPEG audio that can be played");
        return search;
    }
    search.rate = rate;
    search.length = length;
    const qint64 minimum = qint64(std::ceil(settings.minimumSeconds * double(rate)));
    qint64 at = 0;
    qint64 quietFrom = -1;
    const auto endStretch = [&](qint64 end) {
        if (quietFrom >= 0 && end - quietFrom >= minimum)
            search.silences.push_back({quietFrom, end});
        quietFrom = -1;
    };
    for (size_t i = 0; i < quiet.size(); ++i) {
        if (quiet[i] && quietFrom < 0)
            quietFrom = at;
        else if (!quiet[i])
            endStretch(at);
        at += i + 1 == quiet.size() && lastWindow > 0 ? lastWindow : window;
    }
    endStretch(at);
    if (progress)
        progress(total, total);
    return search;
}
