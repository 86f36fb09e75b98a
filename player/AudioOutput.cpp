// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/AudioOutput.h"

#include "player/MediaPlayer.h"

#include "player/SdlLibrary.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {
// SDL_Quit ends every subsystem at once; only the last output may call it.
std::atomic<int> g_outputs{0};
} // namespace

std::shared_ptr<AudioOutput> SdlAudioOutput::shared()
{
    static std::mutex mutex;
    static std::weak_ptr<AudioOutput> current;
    const std::lock_guard lock(mutex);
    std::shared_ptr<AudioOutput> output = current.lock();
    if (!output) {
        output = std::make_shared<SdlAudioOutput>();
        current = output;
    }
    return output;
}

SdlAudioOutput::SdlAudioOutput()
{
    ++g_outputs;
}

SdlAudioOutput::~SdlAudioOutput()
{
    const SdlLibrary *sdl = SdlLibrary::loaded();
    if (m_device != 0)
        sdl->CloseAudioDevice(m_device); // waits for the device's thread to end
    if (m_sdlStarted)
        sdl->QuitSubSystem(SDL_INIT_AUDIO);
    if (--g_outputs == 0 && sdl)
        sdl->Quit();
}

QString SdlAudioOutput::openDevice()
{
    if (m_device != 0)
        return QString();
    const SdlLibrary *sdl = SdlLibrary::get();
    if (!sdl)
        return QStringLiteral("No sound output is available: %1").arg(SdlLibrary::lastError());
    if (!m_sdlStarted) {
        // SDL would otherwise catch SIGINT and SIGTERM and turn them into
        // quit events that this program never reads.
        sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0)
            return QStringLiteral("No sound output is available: %1").arg(SdlLibrary::lastError());
        m_sdlStarted = true;
    }
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = 1024; // about 23 ms: the position lags the speaker by no more
    want.callback = &SdlAudioOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have;
    // No changes allowed: SDL converts to whatever the hardware takes. The
    // device starts paused.
    m_device = sdl->OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0)
        return QStringLiteral("The sound device could not be opened: %1").arg(SdlLibrary::lastError());
    return QString();
}

void SdlAudioOutput::prepare()
{
    // Connecting to the sound server can take a good part of a second; done
    // here, in open, play returns at once. A failure is raised by play.
    openDevice();
}

void SdlAudioOutput::addVoice(AudioVoice *voice)
{
    if (const QString failure = openDevice(); !failure.isEmpty())
        throw PlayerError(failure);
    const SdlLibrary *sdl = SdlLibrary::loaded();
    sdl->LockAudioDevice(m_device);
    if (std::find(m_voices.begin(), m_voices.end(), voice) == m_voices.end())
        m_voices.push_back(voice);
    sdl->UnlockAudioDevice(m_device);
    sdl->PauseAudioDevice(m_device, 0);
}

void SdlAudioOutput::removeVoice(AudioVoice *voice)
{
    if (m_device == 0)
        return;
    // The callback runs with the device locked, so once the lock is ours
    // the voice is not being called and will not be again.
    const SdlLibrary *sdl = SdlLibrary::loaded();
    sdl->LockAudioDevice(m_device);
    m_voices.erase(std::remove(m_voices.begin(), m_voices.end(), voice), m_voices.end());
    const bool idle = m_voices.empty();
    sdl->UnlockAudioDevice(m_device);
    if (idle)
        sdl->PauseAudioDevice(m_device, 1);
}

void SdlAudioOutput::callback(void *self, quint8 *stream, int bytes)
{
    auto *output = static_cast<SdlAudioOutput *>(self);
    std::memset(stream, 0, static_cast<size_t>(bytes));
    auto *mix = reinterpret_cast<float *>(stream);
    const int frames = bytes / int(sizeof(float) * kChannels);
    auto &voices = output->m_voices;
    voices.erase(std::remove_if(voices.begin(), voices.end(),
                                [&](AudioVoice *voice) { return !voice->mixInto(mix, frames); }),
                 voices.end());
    for (int i = 0; i < frames * kChannels; ++i)
        mix[i] = std::clamp(mix[i], -1.0f, 1.0f);
}
