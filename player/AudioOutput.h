// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

// One sounding stream mixed into an AudioOutput: a player while it plays.
class AudioVoice
{
public:
    virtual ~AudioVoice() = default;

    // Adds up to `frames` frames of sound in the output's format
    // (interleaved float, AudioOutput::kChannels channels) to `mix`. Called
    // by the output, on its own thread, never for two voices at once.
    // Returns false when the voice has played out; the output then drops it.
    virtual bool mixInto(float *mix, int frames) = 0;

    // Returns once the voice can give `frames` frames at one mixInto, or has
    // nothing more to give. A sound device never calls it: its thread must
    // not wait, and a voice that is not ready sounds silence and is asked
    // again. An output that runs faster than real time (a test's) calls it
    // first, so that what it pulls does not depend on how far decoding ahead
    // has got. At most a few thousand frames.
    virtual void waitForFrames(int frames) { Q_UNUSED(frames) }
};

// Where the players' sound goes: a sound device, or for tests a sink whose
// time the test advances by hand. The output pulls sound from the voices it
// holds; the amount it has pulled is what has been heard, so the output is
// also the players' clock.
class AudioOutput
{
public:
    // The format every voice delivers. CD rate, so the most common MP3
    // files need no resampling.
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;

    virtual ~AudioOutput() = default;

    // Gets the sound device ready, so that addVoice need not open it. May
    // take a while (players call it from open); a failure is not reported
    // here but by the next addVoice.
    virtual void prepare() {}
    // Starts pulling from the voice (nothing when it is already held).
    // Raises PlayerError when no sound device can be opened.
    virtual void addVoice(AudioVoice *voice) = 0;
    // Stops pulling from the voice. When it returns, the output no longer
    // calls the voice, so the caller may change or destroy it.
    virtual void removeVoice(AudioVoice *voice) = 0;
};

// The sound device through SDL2, shared by all players of the process:
// SDL's "dummy" and "disk" drivers allow one open device only, so the
// players' sounds are mixed into one device rather than each opening its
// own. The device is opened when a player first opens a file (or failing
// that, when it first sounds), paused while none sounds, and closed with SDL
// shut down when the last player lets go of it.
class SdlAudioOutput : public AudioOutput
{
public:
    // The process-wide output; created on first use, destroyed when the
    // last holder releases it (so nothing of SDL is left for static
    // destruction at exit).
    static std::shared_ptr<AudioOutput> shared();

    SdlAudioOutput();
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput &) = delete;
    SdlAudioOutput &operator=(const SdlAudioOutput &) = delete;

    void prepare() override;
    void addVoice(AudioVoice *voice) override;
    void removeVoice(AudioVoice *voice) override;

private:
    static void callback(void *self, quint8 *stream, int bytes);
    // Opens the device when it is not open; the reason when that fails.
    QString openDevice();

    bool m_sdlStarted = false;
    quint32 m_device = 0;
    // Touched by the device's thread inside the callback, and by the GUI
    // thread only with the device locked.
    std::vector<AudioVoice *> m_voices;
};
