#include "playback/AudioFilePlayer.h"

#include "playback/AudioOutput.h"
#include "playback/MpegScan.h"

#include <QFile>
#include <QFileInfo>

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

namespace {

const QString kNoDevice = QStringLiteral("No MCI device open");

// Decoded 16-bit sound per read: a few frames, so one pull of the output
// (about 23 ms) takes one or two reads.
constexpr size_t kPcmBytes = 4 * 1152 * 2 * sizeof(qint16);
constexpr int kFrameBytes = int(sizeof(float)) * AudioOutput::kChannels;
constexpr int kConvertFrames = 1024;

} // namespace

// The open file as a sounding stream: libmpg123 decodes, an SDL audio stream
// converts to the output's rate and channels, and the output pulls.
//
// Threads: while the track is held by the output, only the output's thread
// calls mixInto, and the GUI thread only reads the atomics (positionMs,
// playedOut). Everything else (seekTo, destruction) happens while the output
// does not hold the track, which AudioOutput::removeVoice guarantees.
class AudioFilePlayer::Track : public AudioVoice
{
public:
    Track(const QString &path, const MpegScan &scan)
        : m_lengthMs(std::min<qint64>(scan.lengthMs(), std::numeric_limits<qint32>::max())),
          m_pcm(kPcmBytes),
          m_converted(size_t(kConvertFrames) * AudioOutput::kChannels)
    {
        m_handle = newDecoder();
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        if (!m_handle || mpg123_open(m_handle, QFile::encodeName(path).constData()) != MPG123_OK
            || mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK) {
            release();
            throw PlayerError(QStringLiteral("The file is not a playable MP3 file: %1").arg(path));
        }
        m_firstRate = rate;
        // The frame offsets found by the scan: seeks go straight to the
        // right frame instead of reading the file up to it.
        if (!scan.frameIndex.empty()) {
            std::vector<off_t> offsets(scan.frameIndex.begin(), scan.frameIndex.end());
            mpg123_set_index(m_handle, offsets.data(), off_t(scan.indexStep), offsets.size());
        }
        if (!makeConverter(rate, channels)) {
            release();
            throw PlayerError(QStringLiteral("The sound of %1 cannot be converted for output: %2")
                                  .arg(path, QString::fromUtf8(SDL_GetError())));
        }
    }

    ~Track() override { release(); }
    Track(const Track &) = delete;
    Track &operator=(const Track &) = delete;

    qint64 lengthMs() const { return m_lengthMs; }

    // What has been pulled by the output since the last seek, as a track
    // position; the length once the track has played out.
    qint64 positionMs() const
    {
        if (m_playedOut.load(std::memory_order_acquire))
            return m_lengthMs;
        const qint64 heard = m_heardFrames.load(std::memory_order_relaxed) * 1000 / AudioOutput::kRate;
        return std::min(m_startMs + heard, m_lengthMs);
    }

    bool playedOut() const { return m_playedOut.load(std::memory_order_acquire); }

    // Moves to the position, sample-accurately (libmpg123 decodes from a
    // frame or two before the target and drops what precedes it). Only
    // while the output does not hold the track.
    void seekTo(qint64 positionMs)
    {
        const off_t sample = off_t(positionMs * m_firstRate / 1000);
        mpg123_seek(m_handle, sample, SEEK_SET);
        if (m_stream)
            SDL_AudioStreamClear(m_stream);
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        // In a stream whose format changes the target may lie in another part.
        // A converter that could not be made earlier is tried again.
        if (mpg123_getformat(m_handle, &rate, &channels, &encoding) == MPG123_OK
            && (rate != m_streamRate || channels != m_streamChannels || !m_stream))
            makeConverter(rate, channels);
        m_draining = false;
        m_formatPending = false;
        m_startMs = positionMs;
        m_heardFrames.store(0, std::memory_order_relaxed);
        m_playedOut.store(false, std::memory_order_release);
    }

    bool mixInto(float *mix, int frames) override
    {
        int done = 0;
        while (done < frames && m_stream) {
            const int available = SDL_AudioStreamAvailable(m_stream) / kFrameBytes;
            if (available > 0) {
                const int take = std::min({frames - done, available, kConvertFrames});
                const int got = SDL_AudioStreamGet(m_stream, m_converted.data(), take * kFrameBytes) / kFrameBytes;
                if (got <= 0)
                    break;
                float *out = mix + size_t(done) * AudioOutput::kChannels;
                for (int i = 0; i < got * AudioOutput::kChannels; ++i)
                    out[i] += m_converted[size_t(i)];
                done += got;
            } else if (!refill()) {
                break;
            }
        }
        m_heardFrames.fetch_add(done, std::memory_order_relaxed);
        if (done < frames) {
            m_playedOut.store(true, std::memory_order_release);
            return false;
        }
        return true;
    }

private:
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
        const int ret = mpg123_read(m_handle, m_pcm.data(), m_pcm.size(), &got);
        if (got > 0 && SDL_AudioStreamPut(m_stream, m_pcm.data(), int(got)) != 0) {
            drain(); // out of memory in the converter: end here
            return true;
        }
        if (ret == MPG123_OK) {
            // A read that yields nothing again and again would spin forever.
            m_emptyReads = got > 0 ? 0 : m_emptyReads + 1;
            if (m_emptyReads > 64)
                drain();
            return true;
        }
        if (ret == MPG123_NEW_FORMAT) {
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
        SDL_AudioStreamFlush(m_stream);
        m_draining = true;
        m_formatPending = false;
    }

    bool makeConverter(long rate, int channels)
    {
        if (m_stream)
            SDL_FreeAudioStream(m_stream);
        m_stream = SDL_NewAudioStream(AUDIO_S16SYS, Uint8(channels), int(rate), AUDIO_F32SYS,
                                      AudioOutput::kChannels, AudioOutput::kRate);
        m_streamRate = rate;
        m_streamChannels = channels;
        return m_stream != nullptr;
    }

    void release()
    {
        if (m_stream)
            SDL_FreeAudioStream(m_stream);
        m_stream = nullptr;
        if (m_handle) {
            mpg123_close(m_handle);
            mpg123_delete(m_handle);
        }
        m_handle = nullptr;
    }

    const qint64 m_lengthMs;
    mpg123_handle *m_handle = nullptr;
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
    std::vector<float> m_converted;

    qint64 m_startMs = 0; // written only while the output does not hold the track
    std::atomic<qint64> m_heardFrames{0};
    std::atomic<bool> m_playedOut{false};
};

AudioFilePlayer::AudioFilePlayer()
    : AudioFilePlayer(SdlAudioOutput::shared())
{
}

AudioFilePlayer::AudioFilePlayer(std::shared_ptr<AudioOutput> output)
    : m_output(std::move(output))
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
    const QFileInfo info(m_fileName);
    if (m_fileName.isEmpty() || !info.isFile() || !info.isReadable())
        throw PlayerError(QStringLiteral("The file cannot be read: %1").arg(m_fileName));
    const MpegScan scan = scanMpegFile(m_fileName);
    if (scan.totalSamples() == 0)
        throw PlayerError(QStringLiteral("The file is not a playable MP3 file: %1").arg(m_fileName));
    m_track = std::make_unique<Track>(m_fileName, scan);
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
