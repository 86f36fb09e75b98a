// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/AudioFilePlayer.h"

#include "base/FileDescriptor.h"
#include "mpeg/MpegDecoder.h"
#include "mpeg/MpegScan.h"
#include "player/AudioOutput.h"
#include "player/SdlLibrary.h"

#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

const QString kNoDevice = QStringLiteral("No MCI device open");

// Decoded 16-bit sound per read: a few frames, so one piece of output takes
// one or two reads.
constexpr size_t kPcmBytes = 4 * 1152 * 2 * sizeof(qint16);
constexpr int kFrameBytes = int(sizeof(float)) * AudioOutput::kChannels;
// The decoding thread works in pieces of this many output frames (23 ms)...
constexpr int kPieceFrames = 1024;
// ...and keeps at most this many ready ahead of what has been heard: 186 ms
// (64 KiB), enough to ride out a slow read, and little to throw away on a
// seek.
constexpr int kRingFrames = 8 * kPieceFrames;

std::atomic<int> g_decodingThreads{0};

// What a player, its decoding thread and the output's thread share. Every
// member is guarded by `mutex`, which nobody holds across a read of the
// file or a decode: the decoding thread decodes a piece on its own and takes
// the mutex only to publish it, so the output's thread and the GUI thread
// never wait for more than a copy.
struct Feed
{
    std::mutex mutex;
    // For the decoding thread: room in the ring, a seek, or quit.
    std::condition_variable decoderWake;
    // For waitForFrames: a piece or the end has been published.
    std::condition_variable published;

    // Converted sound ready to be heard, in the output's format.
    std::vector<float> ring = std::vector<float>(size_t(kRingFrames) * AudioOutput::kChannels);
    int head = 0; // the next frame to be heard
    int count = 0;
    // Bumped by every seek: a piece decoded before it is dropped, not heard.
    quint64 generation = 0;
    bool seekPending = false;
    qint64 seekTargetMs = 0;
    // The decoding thread has published the last of this generation.
    bool decodedAll = false;
    // The decoding thread is reading or decoding, without the mutex.
    bool busy = false;
    bool quit = false;
    // The decoding thread has let go of the file and is about to end.
    bool finished = false;

    // The position: where the last seek left the track, and how much the
    // output has taken since.
    qint64 startMs = 0;
    qint64 heardFrames = 0;
    bool playedOut = false;

    int room() const { return kRingFrames - count; }

    void append(const float *frames, int n)
    {
        int tail = (head + count) % kRingFrames;
        while (n > 0) {
            const int run = std::min(n, kRingFrames - tail);
            std::copy_n(frames, size_t(run) * AudioOutput::kChannels, ring.data() + size_t(tail) * AudioOutput::kChannels);
            frames += size_t(run) * AudioOutput::kChannels;
            count += run;
            n -= run;
            tail = 0;
        }
    }

    // Adds up to n frames to mix and drops them from the ring; how many.
    int takeInto(float *mix, int n)
    {
        n = std::min(n, count);
        for (int left = n; left > 0;) {
            const int run = std::min(left, kRingFrames - head);
            const float *from = ring.data() + size_t(head) * AudioOutput::kChannels;
            for (int i = 0; i < run * AudioOutput::kChannels; ++i)
                mix[i] += from[i];
            mix += size_t(run) * AudioOutput::kChannels;
            head = (head + run) % kRingFrames;
            count -= run;
            left -= run;
        }
        return n;
    }
};

// The open file as decoded sound: libmpg123 decodes, an SDL audio stream
// converts to the output's rate and channels. Used by one thread at a time:
// the caller of open while it is made, then the decoding thread alone.
class Decoder
{
public:
    // Decodes the file the scan read, through the same descriptor.
    Decoder(const QString &path, MpegFile file, const MpegScan &scan, AudioFilePlayer::ReadHook beforeRead)
        : m_fd(std::move(file.fd)),
          m_pcm(kPcmBytes)
    {
        // The file less what the scan skipped, read as the decoder asks: a
        // little at a time, each read held up where the tests want it.
        if (m_fd.isOpen())
            m_reader.emplace(MpegStream(m_fd.get(), file.size, scan.skipped), MpegReader::Reads::Direct,
                             std::move(beforeRead));
        // Played as the scan counted it; seeks go straight to the frames it
        // found.
        m_decoder.emplace(playbackSettings(scan));
        m_handle = m_decoder->handle();
        long rate = 0;
        int channels = 0;
        if (!m_reader || !m_decoder->isValid() || !openStream(rate, channels)) {
            release();
            throw PlayerError(QStringLiteral("The file is not a playable MP3 file: %1").arg(path));
        }
        m_firstRate = rate;
        if (!makeConverter(rate, channels)) {
            release();
            throw PlayerError(QStringLiteral("The sound of %1 cannot be converted for output: %2")
                                  .arg(path, SdlLibrary::lastError()));
        }
    }

    ~Decoder() { release(); }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    // Moves to the position, sample-accurately (libmpg123 decodes from a
    // frame or two before the target and drops what precedes it). False
    // when libmpg123 cannot get there.
    bool seekTo(qint64 positionMs)
    {
        // From a freshly opened stream: in a damaged file where libmpg123
        // lands depends on what it has read before, and that would make the
        // sound after a seek depend on how far decoding ahead had got.
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        m_decoder->close();
        const off_t sample = off_t(positionMs * m_firstRate / 1000);
        if (!openStream(rate, channels) || mpg123_seek(m_handle, sample, SEEK_SET) < 0)
            return false;
        if (m_stream)
            SdlLibrary::loaded()->AudioStreamClear(m_stream);
        // In a stream whose format changes the target may lie in another part.
        // A converter that could not be made earlier is tried again.
        if (mpg123_getformat(m_handle, &rate, &channels, &encoding) == MPG123_OK
            && (rate != m_streamRate || channels != m_streamChannels || !m_stream))
            makeConverter(rate, channels);
        m_draining = false;
        m_formatPending = false;
        m_emptyReads = 0;
        return true;
    }

    // Decodes up to `frames` frames in the output's format into `out`;
    // fewer only at the end of the track.
    int decode(float *out, int frames)
    {
        int done = 0;
        while (done < frames && m_stream) {
            const SdlLibrary *sdl = SdlLibrary::loaded();
            const int available = sdl->AudioStreamAvailable(m_stream) / kFrameBytes;
            if (available > 0) {
                const int take = std::min(frames - done, available);
                const int got = sdl->AudioStreamGet(m_stream, out + size_t(done) * AudioOutput::kChannels,
                                                    take * kFrameBytes)
                    / kFrameBytes;
                if (got <= 0)
                    break;
                done += got;
            } else if (!refill()) {
                break;
            }
        }
        return done;
    }

private:
    // Opens the file from its start and learns its first format.
    bool openStream(long &rate, int &channels)
    {
        int encoding = 0;
        return m_decoder->open(*m_reader) && mpg123_getformat(m_handle, &rate, &channels, &encoding) == MPG123_OK;
    }

    // Feeds the converter one decoded block; false once all is played out.
    bool refill()
    {
        if (m_draining) {
            if (!m_formatPending)
                return false;
            m_formatPending = false;
            m_draining = false;
            return makeConverter(m_pendingRate, m_pendingChannels);
        }
        size_t got = 0;
        const int status = mpg123_read(m_handle, m_pcm.data(), m_pcm.size(), &got);
        if (got > 0 && SdlLibrary::loaded()->AudioStreamPut(m_stream, m_pcm.data(), int(got)) != 0) {
            drain(); // out of memory in the converter: end here
            return true;
        }
        if (status == MPG123_OK) {
            // A read that yields nothing again and again would spin forever.
            m_emptyReads = got > 0 ? 0 : m_emptyReads + 1;
            if (m_emptyReads > 64)
                drain();
            return true;
        }
        if (status == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(m_handle, &rate, &channels, &encoding);
            if (rate != m_streamRate || channels != m_streamChannels) {
                // Let the converter give out the old part before switching.
                drain();
                m_formatPending = true;
                m_pendingRate = rate;
                m_pendingChannels = channels;
            }
            return true;
        }
        // MPG123_DONE, or damage the decoder cannot get past.
        drain();
        return true;
    }

    void drain()
    {
        SdlLibrary::loaded()->AudioStreamFlush(m_stream);
        m_draining = true;
        m_formatPending = false;
    }

    bool makeConverter(long rate, int channels)
    {
        const SdlLibrary *sdl = SdlLibrary::get();
        if (m_stream)
            sdl->FreeAudioStream(m_stream);
        m_stream = nullptr;
        if (!sdl)
            return false;
        m_stream = sdl->NewAudioStream(AUDIO_S16SYS, Uint8(channels), int(rate), AUDIO_F32SYS,
                                       AudioOutput::kChannels, AudioOutput::kRate);
        m_streamRate = rate;
        m_streamChannels = channels;
        return m_stream != nullptr;
    }

    void release()
    {
        if (m_stream)
            SdlLibrary::loaded()->FreeAudioStream(m_stream);
        m_stream = nullptr;
        m_decoder.reset();
        m_handle = nullptr;
        m_reader.reset();
        m_fd.reset(-1);
    }

    FileDescriptor m_fd;
    // The file less what the scan skipped, and where the decoder is in it.
    std::optional<MpegReader> m_reader;
    std::optional<MpegDecoder> m_decoder;
    mpg123_handle *m_handle = nullptr; // the decoder's
    SDL_AudioStream *m_stream = nullptr;
    long m_firstRate = 0;
    long m_streamRate = 0;
    int m_streamChannels = 0;
    // The converter has been flushed; when it runs dry the track ends, or
    // switches to the pending format of the next part of the stream.
    bool m_draining = false;
    bool m_formatPending = false;
    long m_pendingRate = 0;
    int m_pendingChannels = 0;
    int m_emptyReads = 0;
    std::vector<unsigned char> m_pcm;
};

// The decoding thread: keeps the ring filled ahead of the output, redoes
// the decoding from the target of every seek, and ends when told to quit.
void decodeAhead(Feed &feed, Decoder &decoder)
{
    std::vector<float> piece(size_t(kPieceFrames) * AudioOutput::kChannels);
    std::unique_lock lock(feed.mutex);
    for (;;) {
        feed.decoderWake.wait(lock, [&] {
            return feed.quit || feed.seekPending || (!feed.decodedAll && feed.room() >= kPieceFrames);
        });
        if (feed.quit)
            return;
        const quint64 generation = feed.generation;
        const bool seek = std::exchange(feed.seekPending, false);
        const qint64 targetMs = feed.seekTargetMs;
        feed.busy = true;
        lock.unlock();

        // The file is read here, without the lock: however long a read
        // takes, the player and the output go on.
        bool atEnd = seek && !decoder.seekTo(targetMs);
        int frames = 0;
        if (!atEnd) {
            frames = decoder.decode(piece.data(), kPieceFrames);
            atEnd = frames < kPieceFrames;
        }

        lock.lock();
        feed.busy = false;
        // A seek came in meanwhile: this piece is from before it. The seek
        // is pending, so the next round starts over from its target.
        if (generation != feed.generation)
            continue;
        // Only the output takes from the ring in the meantime: the room seen
        // before decoding is still there.
        feed.append(piece.data(), frames);
        feed.decodedAll = atEnd;
        feed.published.notify_all();
    }
}

// Decoding threads whose player let go of them while they were reading or
// decoding. Joining one there would make close wait for the read it is in,
// perhaps on a stalled disk; told to quit, it ends as soon as that read
// returns, and is joined then: at a later close, or at the latest at exit.
// Each keeps the output of its player alive, so the sound system is not shut
// down under a converter still in use.
class ReleasedThreads
{
public:
    static ReleasedThreads &instance()
    {
        static ReleasedThreads threads;
        return threads;
    }

    ~ReleasedThreads() { joinAll(); }

    void add(std::thread thread, std::shared_ptr<Feed> feed, std::shared_ptr<AudioOutput> output)
    {
        std::vector<Entry> ended;
        {
            const std::lock_guard lock(m_mutex);
            m_entries.push_back({std::move(thread), std::move(feed), std::move(output)});
            // Those that have ended meanwhile: joining them does not wait.
            const auto hasEnded = [](const Entry &entry) {
                const std::lock_guard feedLock(entry.feed->mutex);
                return entry.feed->finished;
            };
            const auto split = std::stable_partition(m_entries.begin(), m_entries.end(),
                                                     [&](const Entry &entry) { return !hasEnded(entry); });
            std::move(split, m_entries.end(), std::back_inserter(ended));
            m_entries.erase(split, m_entries.end());
        }
        join(ended);
    }

    void joinAll()
    {
        std::vector<Entry> all;
        {
            const std::lock_guard lock(m_mutex);
            all.swap(m_entries);
        }
        join(all);
    }

private:
    struct Entry
    {
        std::thread thread;
        std::shared_ptr<Feed> feed;
        std::shared_ptr<AudioOutput> output;
    };

    static void join(std::vector<Entry> &entries)
    {
        for (Entry &entry : entries) {
            entry.thread.join();
            --g_decodingThreads;
        }
        entries.clear(); // may let go of the last hold on an output
    }

    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

} // namespace

// The open file as a sounding stream: what the decoding thread has put in
// the feed, taken by the output as it plays.
//
// Threads: the output's thread calls mixInto while it holds the track, the
// decoding thread fills the feed, and the GUI thread does the rest; all meet
// only in the feed, under its mutex. seekTo is called only while the output
// does not hold the track, which AudioOutput::removeVoice guarantees.
class AudioFilePlayer::Track : public AudioVoice
{
public:
    Track(const QString &path, MpegFile file, const MpegScan &scan, const ReadHook &beforeRead,
          std::shared_ptr<AudioOutput> output)
        : m_lengthMs(std::min<qint64>(scan.lengthMs(), std::numeric_limits<qint32>::max())),
          m_feed(std::make_shared<Feed>()),
          m_output(std::move(output))
    {
        auto decoder = std::make_unique<Decoder>(path, std::move(file), scan, beforeRead);
        try {
            m_thread = std::thread([feed = m_feed, decoder = std::move(decoder)]() mutable {
                decodeAhead(*feed, *decoder);
                decoder.reset(); // closes the file
                const std::lock_guard lock(feed->mutex);
                feed->finished = true;
            });
        } catch (const std::system_error &e) {
            throw PlayerError(QStringLiteral("The file %1 cannot be played: %2")
                                  .arg(path, QString::fromLocal8Bit(e.what())));
        }
        ++g_decodingThreads;
    }

    ~Track() override
    {
        bool busy = false;
        {
            const std::lock_guard lock(m_feed->mutex);
            m_feed->quit = true;
            busy = m_feed->busy;
        }
        m_feed->decoderWake.notify_all();
        if (busy) {
            ReleasedThreads::instance().add(std::move(m_thread), m_feed, m_output);
        } else {
            // Waiting or between pieces: it sees quit before it reads again.
            m_thread.join();
            --g_decodingThreads;
        }
    }

    Track(const Track &) = delete;
    Track &operator=(const Track &) = delete;

    qint64 lengthMs() const { return m_lengthMs; }

    // What the output has taken since the last seek, as a track position;
    // the length once the track has played out.
    qint64 positionMs() const
    {
        const std::lock_guard lock(m_feed->mutex);
        if (m_feed->playedOut)
            return m_lengthMs;
        const qint64 heardMs = m_feed->heardFrames * 1000 / AudioOutput::kRate;
        return std::min(m_feed->startMs + heardMs, m_lengthMs);
    }

    bool playedOut() const
    {
        const std::lock_guard lock(m_feed->mutex);
        return m_feed->playedOut;
    }

    // Leaves the track at the position: what was decoded ahead is dropped
    // and the decoding thread starts over from there. Returns at once; only
    // while the output does not hold the track.
    void seekTo(qint64 positionMs)
    {
        {
            const std::lock_guard lock(m_feed->mutex);
            ++m_feed->generation;
            m_feed->head = 0;
            m_feed->count = 0;
            m_feed->decodedAll = false;
            m_feed->seekPending = true;
            m_feed->seekTargetMs = positionMs;
            m_feed->startMs = positionMs;
            m_feed->heardFrames = 0;
            m_feed->playedOut = false;
        }
        m_feed->decoderWake.notify_all();
    }

    bool mixInto(float *mix, int frames) override
    {
        int taken = 0;
        bool over = false;
        {
            const std::lock_guard lock(m_feed->mutex);
            taken = m_feed->takeInto(mix, frames);
            m_feed->heardFrames += taken;
            // Short of sound before the end: decoding is behind (a slow
            // read). What is missing sounds as silence and is not counted as
            // heard; the rest follows when it is ready.
            over = taken < frames && m_feed->decodedAll;
            if (over)
                m_feed->playedOut = true;
        }
        if (taken > 0)
            m_feed->decoderWake.notify_all();
        return !over;
    }

    void waitForFrames(int frames) override
    {
        // The ring cannot hold more than this while a piece is missing.
        frames = std::min(frames, kRingFrames - kPieceFrames + 1);
        std::unique_lock lock(m_feed->mutex);
        m_feed->published.wait(lock, [&] { return m_feed->count >= frames || m_feed->decodedAll; });
    }

private:
    const qint64 m_lengthMs;
    std::shared_ptr<Feed> m_feed;
    std::shared_ptr<AudioOutput> m_output;
    std::thread m_thread;
};

AudioFilePlayer::AudioFilePlayer()
    : AudioFilePlayer(SdlAudioOutput::shared())
{
}

AudioFilePlayer::AudioFilePlayer(std::shared_ptr<AudioOutput> output, ReadHook beforeRead)
    : m_output(std::move(output)),
      m_beforeRead(std::move(beforeRead))
{
}

AudioFilePlayer::~AudioFilePlayer()
{
    close();
}

void AudioFilePlayer::setFileName(const QString &fileName)
{
    m_fileName = fileName;
}

QString AudioFilePlayer::fileName() const
{
    return m_fileName;
}

void AudioFilePlayer::open()
{
    close();
    // Opened and sized once: the scan and then the decoder read through it.
    MpegFile file = openMpegFile(m_fileName);
    if (!file.isOpen())
        throw PlayerError(QStringLiteral("The file cannot be read: %1").arg(m_fileName));
    const MpegScan scan = scanMpegFile(file);
    if (scan.totalSamples() == 0)
        throw PlayerError(QStringLiteral("The file is not a playable MP3 file: %1").arg(m_fileName));
    m_track = std::make_unique<Track>(m_fileName, std::move(file), scan, m_beforeRead, m_output);
    m_mode = Stopped;
    m_output->prepare();
}

void AudioFilePlayer::close()
{
    if (!m_track)
        return;
    silence();
    m_track.reset();
    m_mode = NotReady;
}

void AudioFilePlayer::play()
{
    requireOpen();
    if (mode() == Playing)
        return;
    if (m_track->positionMs() >= m_track->lengthMs()) {
        silence();
        m_track->seekTo(0); // at the end, play starts again from the beginning
    }
    startSounding();
}

void AudioFilePlayer::stop()
{
    requireOpen();
    silence();
    m_mode = Stopped;
}

void AudioFilePlayer::pauseToggle()
{
    requireOpen();
    const Mode current = mode();
    if (current == Playing) {
        silence();
        m_mode = Paused;
    } else if (current == Paused) {
        startSounding();
    }
}

void AudioFilePlayer::resume()
{
    requireOpen();
    if (mode() == Paused)
        startSounding();
    else
        play();
}

void AudioFilePlayer::seek(qint32 positionMs)
{
    requireOpen();
    silence();
    // A target before the start or beyond the end is held to the track.
    const qint64 target = std::clamp<qint64>(positionMs, 0, m_track->lengthMs());
    m_track->seekTo(target);
    m_mode = Stopped;
}

qint32 AudioFilePlayer::position() const
{
    return m_track ? qint32(m_track->positionMs()) : 0;
}

qint32 AudioFilePlayer::length() const
{
    requireOpen();
    return qint32(m_track->lengthMs());
}

int AudioFilePlayer::decodingThreads()
{
    return g_decodingThreads.load();
}

void AudioFilePlayer::joinReleasedThreads()
{
    ReleasedThreads::instance().joinAll();
}

MediaPlayer::Mode AudioFilePlayer::mode() const
{
    if (!m_track)
        return NotReady;
    if (m_track->playedOut())
        return Stopped;
    return m_mode;
}

void AudioFilePlayer::requireOpen() const
{
    if (!m_track)
        throw PlayerError(kNoDevice);
}

void AudioFilePlayer::startSounding()
{
    m_output->addVoice(m_track.get()); // raises when there is no sound device
    m_mode = Playing;
}

void AudioFilePlayer::silence()
{
    m_output->removeVoice(m_track.get());
}
