#pragma once

#include "playback/MediaPlayer.h"

#include <memory>

class AudioOutput;

// The player of MP3 files: decoding by libmpg123, sound through an
// AudioOutput (by default the process-wide SDL2 output that all players
// share). open learns the exact length in one fast pass over the file;
// playing decodes on the output's thread as the sound is pulled, so the GUI
// thread never waits for more than a lock.
class AudioFilePlayer : public MediaPlayer
{
public:
    // A player that sounds through the shared sound device.
    AudioFilePlayer();
    // A player that sounds through the given output (tests drive its time).
    explicit AudioFilePlayer(std::shared_ptr<AudioOutput> output);
    ~AudioFilePlayer() override;
    AudioFilePlayer(const AudioFilePlayer &) = delete;
    AudioFilePlayer &operator=(const AudioFilePlayer &) = delete;

    void setFileName(const QString &fileName) override;
    QString fileName() const override;

    void open() override;
    void close() override;

    void play() override;
    void stop() override;
    void pauseToggle() override;
    void resume() override;
    void seek(qint32 positionMs) override;

    qint32 position() const override;
    qint32 length() const override;
    Mode mode() const override;

private:
    class Track;

    void requireOpen() const;
    void startSounding();
    void silence();

    std::shared_ptr<AudioOutput> m_output;
    QString m_fileName;
    std::unique_ptr<Track> m_track;
    // Stopped, Playing or Paused as the caller left it; a track that has
    // played out reads as Stopped whatever this says.
    Mode m_mode = NotReady;
};
