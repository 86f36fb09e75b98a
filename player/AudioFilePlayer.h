// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "player/MediaPlayer.h"

#include <functional>
#include <memory>

class AudioOutput;

// The player of MP3 files: decoding by libmpg123, sound through an
// AudioOutput (by default the process-wide SDL2 output that all players
// share). open learns the exact length in one fast pass over the file.
//
// Each open player has a decoding thread that reads the file and decodes a
// little ahead (under 200 ms) of what the output has taken; the output's
// thread only copies from that, so a read held up by a slow disk or a long
// resync over junk never holds up the output or the GUI thread. stop, pause,
// seek and close only tell the decoding thread and return. A seek that
// libmpg123 cannot make (the file has become unreadable or shorter since it
// was opened) leaves the track at its end: play then sounds nothing and
// stops at the length, as a read error in the middle of playing does.
class AudioFilePlayer : public MediaPlayer
{
public:
    // Called before every read of the file by the decoder: on the decoding
    // thread, and during open on the caller's. Returning false fails the read
    // as an I/O error would. Tests hold a read up in it the way a stalled
    // disk would; the player reads plainly when none is given.
    using ReadHook = std::function<bool()>;

    // A player that sounds through the shared sound device.
    AudioFilePlayer();
    // A player that sounds through the given output (tests drive its time).
    explicit AudioFilePlayer(std::shared_ptr<AudioOutput> output, ReadHook beforeRead = {});
    ~AudioFilePlayer() override;
    AudioFilePlayer(const AudioFilePlayer &) = delete;
    AudioFilePlayer &operator=(const AudioFilePlayer &) = delete;

    // Decoding threads of the process not yet ended and joined: one per open
    // player, and those that a closing player left to end by themselves
    // because a read was holding them up.
    static int decodingThreads();
    // Waits until those left to end have ended, and joins them. The process
    // does it at exit; tests call it to see that no thread is left over.
    static void joinReleasedThreads();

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
    ReadHook m_beforeRead;
    QString m_fileName;
    std::unique_ptr<Track> m_track;
    // Stopped, Playing or Paused as the caller left it; a track that has
    // played out reads as Stopped whatever this says.
    Mode m_mode = NotReady;
};
