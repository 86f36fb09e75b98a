// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <SDL.h>

// The functions of SDL2 that the players use, from the library loaded when
// sound is first needed (a file opened, a device opened) rather than when
// the program starts: SDL2 brings some thirty libraries with it (sound
// servers, codecs, display back-ends), and loading them took a good part of
// the time the window needs to appear.
struct SdlLibrary
{
    decltype(&::SDL_GetError) GetError;
    decltype(&::SDL_SetHint) SetHint;
    decltype(&::SDL_InitSubSystem) InitSubSystem;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem;
    decltype(&::SDL_Quit) Quit;
    decltype(&::SDL_OpenAudioDevice) OpenAudioDevice;
    decltype(&::SDL_CloseAudioDevice) CloseAudioDevice;
    decltype(&::SDL_PauseAudioDevice) PauseAudioDevice;
    decltype(&::SDL_LockAudioDevice) LockAudioDevice;
    decltype(&::SDL_UnlockAudioDevice) UnlockAudioDevice;
    decltype(&::SDL_NewAudioStream) NewAudioStream;
    decltype(&::SDL_AudioStreamPut) AudioStreamPut;
    decltype(&::SDL_AudioStreamGet) AudioStreamGet;
    decltype(&::SDL_AudioStreamAvailable) AudioStreamAvailable;
    decltype(&::SDL_AudioStreamFlush) AudioStreamFlush;
    decltype(&::SDL_AudioStreamClear) AudioStreamClear;
    decltype(&::SDL_FreeAudioStream) FreeAudioStream;

    // The library, loaded on the first call (from any thread); null when it
    // cannot be loaded. It stays loaded until the process ends.
    static const SdlLibrary *get();
    // The library when an earlier get() has loaded it, else null: for
    // cleaning up, which must not load it.
    static const SdlLibrary *loaded();
    // SDL's text for its last error, or why the library could not be loaded.
    static QString lastError();
};
