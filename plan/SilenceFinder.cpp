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
#include <set>
#include <optional>

#include <sys/stat.h>

namespace {

// The level of the sound 10 ms at a time: whether each window is quiet.
class WindowLevels
{
public:
    // `marginDb` raises the threshold: for a first look that must not miss
    // a window the settled decoder finds quiet.
    WindowLevels(long rate, int channels, const SilenceSettings &settings, double marginDb = 0)
        : m_channels(channels), m_window(windowSize(rate))
    {
        const double amplitude = 32768.0 * std::pow(10.0, (settings.thresholdDb + marginDb) / 20.0);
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

// The first look at a window decodes from a few frames before it: two for
// the transforms and the synthesis to settle about as they would, and as
// many as the bit reservoir (511 bytes at most) may reach back over, since
// libmpg123 leaves a frame silent whose borrowed bytes it has not read. A
// margin on the threshold covers what is left, so that no window the
// settled decoder finds quiet looks loud (one the look finds silent only
// costs a decode around it).
constexpr qint64 kReservoirBytes = 511;
constexpr double kLookMarginDb = 6.0;
// The first look pays when the shortest silence spans at least this many
// windows; below, every sample is decoded.
constexpr qint64 kFewestWindowsBetweenLooks = 20;

void decodeStretch(const MpegFile &file, const std::vector<ByteRange> &skipped, const SilenceSettings &settings,
                   Stretch &stretch, const DecoderSettings &known = {})
{
    MpegReader source(MpegStream(file.fd.get(), file.size, skipped), MpegReader::Reads::Buffered);
    // Played as a gapless player plays it: the encoder's delay and padding
    // left out. Frames whose places are known are sought without reading
    // up to them.
    DecoderSettings decoding = known;
    decoding.gapless = true;
    MpegDecoder decoder(decoding);
    if (!decoder.isValid() || !decoder.open(source)) {
        stretch.problem = QStringLiteral("the decoder cannot be started");
        return;
    }
    mpg123_handle *handle = decoder.handle();
    if (!known.knownFrames.empty()) {
        // The format was read at the open, and is not told again.
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0) {
            stretch.problem = QStringLiteral("the decoder cannot be started");
            return;
        }
        stretch.rate = rate;
        stretch.channels = channels;
        stretch.levels.emplace(rate, channels, settings);
    }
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
            if (stretch.levels && (rate != stretch.rate || channels != stretch.channels)) {
                stretch.problem = QStringLiteral("its audio changes format partway, so it has no single timeline");
                return;
            }
            if (!stretch.levels) {
                stretch.rate = rate;
                stretch.channels = channels;
                stretch.levels.emplace(rate, channels, settings);
            }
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


// What the first look at a recording needs: its format, its length as a
// gapless decoder plays it, and where its frames lie, so that each look
// goes straight to its frame.
struct RecordingLayout
{
    long rate = 0;
    int channels = 0;
    qint64 length = 0;
    qint64 lookLeadIn = 0; // samples
    DecoderSettings known;
};

std::optional<RecordingLayout> layoutOf(const MpegFile &file, const std::vector<ByteRange> &skipped)
{
    MpegReader source(MpegStream(file.fd.get(), file.size, skipped), MpegReader::Reads::Buffered);
    DecoderSettings decoding;
    decoding.gapless = true;
    decoding.indexSize = kSeekIndexEntries;
    MpegDecoder decoder(decoding);
    if (!decoder.isValid() || !decoder.open(source))
        return std::nullopt;
    RecordingLayout layout;
    int encoding = 0;
    if (mpg123_getformat(decoder.handle(), &layout.rate, &layout.channels, &encoding) != MPG123_OK || layout.rate <= 0
        || layout.channels <= 0)
        return std::nullopt;
    if (mpg123_scan(decoder.handle()) != MPG123_OK || source.readError() != 0)
        return std::nullopt;
    layout.length = mpg123_length(decoder.handle());
    off_t *offsets = nullptr;
    off_t step = 0;
    size_t fill = 0;
    if (layout.length <= 0 || mpg123_index(decoder.handle(), &offsets, &step, &fill) != MPG123_OK || fill == 0)
        return std::nullopt;
    layout.known.knownFrames.assign(offsets, offsets + fill);
    layout.known.knownFrameStep = step;
    const qint64 samplesPerFrame = mpg123_spf(decoder.handle());
    if (samplesPerFrame <= 0)
        return std::nullopt;
    const qint64 frames = qMax<qint64>(1, layout.length / samplesPerFrame);
    const qint64 bytesPerFrame = qMax<qint64>(1, source.stream().size() / frames);
    layout.lookLeadIn = (2 + (kReservoirBytes + bytesPerFrame - 1) / bytesPerFrame) * samplesPerFrame;
    return layout;
}

// The first look: whether window `index` (of the 10 ms grid) may be quiet,
// decoded from a little before it after a seek. Nothing when the decoder
// cannot say (it fails, the format differs, or the recording ends sooner
// than its length said).
class WindowLook
{
public:
    WindowLook(const MpegFile &file, const std::vector<ByteRange> &skipped, const RecordingLayout &layout)
        : m_source(MpegStream(file.fd.get(), file.size, skipped), MpegReader::Reads::Buffered),
          m_decoder(decoding(layout.known)),
          m_layout(layout)
    {
        m_open = m_decoder.isValid() && m_decoder.open(m_source);
    }

    std::optional<bool> quiet(qint64 index, const SilenceSettings &settings, double marginDb)
    {
        if (!m_open)
            return std::nullopt;
        mpg123_handle *handle = m_decoder.handle();
        const qint64 window = WindowLevels::windowSize(m_layout.rate);
        const qint64 from = index * window;
        const qint64 to = qMin(from + window, m_layout.length);
        const off_t start = mpg123_seek(handle, off_t(qMax<qint64>(0, from - m_layout.lookLeadIn)), SEEK_SET);
        if (start < 0)
            return std::nullopt;
        WindowLevels levels(m_layout.rate, m_layout.channels, settings, marginDb);
        qint64 at = start;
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
                if (rate != m_layout.rate || channels != m_layout.channels)
                    return std::nullopt;
                continue;
            }
            if (status != MPG123_OK)
                break;
            const qint64 frames = qint64(bytes) / qint64(sizeof(qint16) * m_layout.channels);
            const qint64 skip = qBound<qint64>(0, from - at, frames);
            const qint64 take = qBound<qint64>(0, to - (at + skip), frames - skip);
            levels.add(reinterpret_cast<const qint16 *>(audio) + skip * m_layout.channels, take);
            at += frames;
            // The last window is decoded to the end, which must come where
            // the length says.
            if (at >= to && to < m_layout.length)
                break;
        }
        if (m_source.readError() != 0 || at < to || (to == m_layout.length && at != m_layout.length))
            return std::nullopt;
        levels.finish();
        if (levels.quiet.size() != 1)
            return std::nullopt;
        return levels.quiet.front() != 0;
    }

private:
    static DecoderSettings decoding(const DecoderSettings &known)
    {
        DecoderSettings settings = known;
        settings.gapless = true;
        return settings;
    }

    MpegReader m_source;
    MpegDecoder m_decoder;
    const RecordingLayout &m_layout;
    bool m_open = false;
};


// Runs job(0) ... job(count - 1) on `threads` threads, taking the next job
// as each is done; tells `tick` every 50 ms how many are done, and goes on
// as soon as the last is.
void runJobs(size_t count, int threads, const std::function<void(size_t)> &job,
             const std::function<void(size_t)> &tick)
{
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::mutex mutex;
    std::condition_variable allDone;
    std::vector<std::thread> running;
    for (int i = 0; i < qMax(1, threads); ++i) {
        running.emplace_back([&] {
            for (size_t k = next++; k < count; k = next++) {
                job(k);
                const std::lock_guard lock(mutex);
                ++done;
                allDone.notify_one();
            }
        });
    }
    for (std::unique_lock lock(mutex); done < count;) {
        if (tick) {
            const size_t now = done;
            lock.unlock();
            tick(now);
            lock.lock();
        }
        allDone.wait_for(lock, std::chrono::milliseconds(50), [&] { return done == count; });
    }
    for (std::thread &thread : running)
        thread.join();
}

} // namespace

std::optional<SilenceSearch> findSilencesByLooks(const MpegFile &file, const std::vector<ByteRange> &skipped,
                                                 const SilenceSettings &settings, int threads,
                                                 const SearchProgress &progress)
{
    const std::optional<RecordingLayout> found = layoutOf(file, skipped);
    if (!found)
        return std::nullopt;
    const RecordingLayout &layout = *found;
    const qint64 window = WindowLevels::windowSize(layout.rate);
    const qint64 minimum = qint64(std::ceil(settings.minimumSeconds * double(layout.rate)));
    const qint64 windows = (layout.length + window - 1) / window;
    // A silence holds at least this many windows of the grid; any as many
    // windows one after another hold one of the windows looked at.
    const qint64 spacing = (minimum + window - 1) / window;
    if (spacing < kFewestWindowsBetweenLooks)
        return std::nullopt;
    std::vector<qint64> looks;
    for (qint64 i = 0; i < windows; i += spacing)
        looks.push_back(i);
    if (looks.back() != windows - 1)
        looks.push_back(windows - 1); // and the end comes where the length says
    const qint64 total = MpegStream(file.fd.get(), file.size, skipped).size();
    qint64 shown = 0;
    const auto show = [&](qint64 done) {
        shown = qBound(shown, done, total);
        if (progress)
            progress(shown, total);
    };

    // The first look, in as many shares as threads, one decoder each.
    const size_t shares = size_t(qMax(1, threads));
    std::vector<char> quiet(looks.size(), 0);
    std::atomic<bool> failed{false};
    std::atomic<size_t> looked{0};
    runJobs(
        shares, threads,
        [&](size_t share) {
            WindowLook look(file, skipped, layout);
            for (size_t k = share * looks.size() / shares; k < (share + 1) * looks.size() / shares; ++k) {
                const std::optional<bool> isQuiet = look.quiet(looks[k], settings, kLookMarginDb);
                if (!isQuiet || failed) {
                    failed = true;
                    return;
                }
                quiet[k] = *isQuiet;
                ++looked;
            }
        },
        [&](size_t) { show(total / 2 * qint64(looked) / qint64(looks.size())); });
    if (failed)
        return std::nullopt;

    // The stretches around the windows that may be quiet, from the window
    // looked at before them to the one after (both loud, so that every
    // silence inside ends inside), decoded in full as the search from the
    // start decodes.
    struct Region
    {
        qint64 from = 0; // windows
        qint64 to = 0;
        std::unique_ptr<Stretch> stretch;
    };
    std::vector<Region> regions;
    for (size_t k = 0; k < looks.size(); ++k) {
        if (!quiet[k])
            continue;
        const qint64 from = k == 0 ? 0 : looks[k - 1];
        const qint64 to = k + 1 == looks.size() ? windows : looks[k + 1] + 1;
        if (!regions.empty() && from < regions.back().to)
            regions.back().to = to;
        else
            regions.push_back({from, to, nullptr});
    }
    const auto decodeRegion = [&](Region &region) {
        region.stretch = std::make_unique<Stretch>();
        region.stretch->from = region.from * window;
        region.stretch->to = region.to == windows ? -1 : region.to * window;
        decodeStretch(file, skipped, settings, *region.stretch, layout.known);
    };
    std::atomic<size_t> regionsDone{0};
    runJobs(
        regions.size(), threads,
        [&](size_t k) {
            decodeRegion(regions[k]);
            ++regionsDone;
        },
        [&](size_t) {
            show(total / 2 + total / 2 * qint64(regionsDone) / qint64(qMax<size_t>(1, regions.size())));
        });

    std::set<std::pair<qint64, qint64>> silences;
    for (Region &region : regions) {
        for (;;) {
            const Stretch &stretch = *region.stretch;
            if (!stretch.problem.isEmpty() || !stretch.levels || stretch.rate != layout.rate
                || stretch.channels != layout.channels || (stretch.to >= 0 && !stretch.reachedEnd))
                return std::nullopt;
            const std::vector<char> &levels = stretch.levels->quiet;
            if (levels.empty())
                return std::nullopt;
            if (region.to == windows) {
                const qint64 decoded = region.from * window
                                       + qint64(levels.size() - (stretch.lastWindow > 0 ? 1 : 0)) * window
                                       + stretch.lastWindow;
                if (decoded != layout.length)
                    return std::nullopt;
            } else if (qint64(levels.size()) != region.to - region.from) {
                return std::nullopt;
            }
            // A quiet window at an edge that is not the recording's: the
            // silence goes on past what was decoded; decoded again wider.
            const bool wider = (levels.front() && region.from > 0) || (levels.back() && region.to < windows);
            if (!wider)
                break;
            if (levels.front() && region.from > 0)
                region.from = qMax<qint64>(0, region.from - spacing);
            if (levels.back() && region.to < windows)
                region.to = qMin(windows, region.to + spacing);
            decodeRegion(region);
        }
        const std::vector<char> &levels = region.stretch->levels->quiet;
        qint64 quietFrom = -1;
        for (qint64 i = 0; i <= qint64(levels.size()); ++i) {
            const bool isQuiet = i < qint64(levels.size()) && levels[size_t(i)];
            if (isQuiet && quietFrom < 0) {
                quietFrom = i;
            } else if (!isQuiet && quietFrom >= 0) {
                const qint64 from = (region.from + quietFrom) * window;
                const qint64 to = qMin((region.from + i) * window, layout.length);
                if (to - from >= minimum)
                    silences.insert({from, to});
                quietFrom = -1;
            }
        }
    }
    SilenceSearch search;
    search.rate = layout.rate;
    search.length = layout.length;
    for (const auto &[from, to] : silences)
        search.silences.push_back({from, to});
    show(total);
    return search;
}

namespace {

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
    const int threads = qBound(2, QThread::idealThreadCount(), 8);
    if (std::optional<SilenceSearch> search = findSilencesByLooks(file, skipped, settings, threads, progress))
        return *search;
    return findSilencesInStretches(file, skipped, settings, threads, progress);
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
