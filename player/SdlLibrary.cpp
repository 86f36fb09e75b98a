// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/SdlLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace {

// Loads SDL2 at run time and hands out its functions as one table of pointers. The first get()
// runs load(), which opens the library and fills the table by name; the outcome, table or null,
// lands in g_loaded. After that get() and loaded() read the same pointer, and lastError() chooses
// its text by whether it is null.
std::atomic<const SdlLibrary *> g_loaded{nullptr};
// Written only in load(), under call_once; lastError() reads it after get() has returned, so the
// write is complete by then.
QString g_loadError;

template <typename Function>
bool resolve(void *handle, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

const SdlLibrary *load()
{
    void *handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        g_loadError = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    static SdlLibrary library;
    SdlLibrary &l = library;
    // The chain stops at the first name not found, so dlerror() below describes that one.
    if (!resolve(handle, "SDL_GetError", l.GetError) || !resolve(handle, "SDL_SetHint", l.SetHint)
        || !resolve(handle, "SDL_InitSubSystem", l.InitSubSystem)
        || !resolve(handle, "SDL_QuitSubSystem", l.QuitSubSystem) || !resolve(handle, "SDL_Quit", l.Quit)
        || !resolve(handle, "SDL_OpenAudioDevice", l.OpenAudioDevice)
        || !resolve(handle, "SDL_CloseAudioDevice", l.CloseAudioDevice)
        || !resolve(handle, "SDL_PauseAudioDevice", l.PauseAudioDevice)
        || !resolve(handle, "SDL_LockAudioDevice", l.LockAudioDevice)
        || !resolve(handle, "SDL_UnlockAudioDevice", l.UnlockAudioDevice)
        || !resolve(handle, "SDL_NewAudioStream", l.NewAudioStream)
        || !resolve(handle, "SDL_AudioStreamPut", l.AudioStreamPut)
        || !resolve(handle, "SDL_AudioStreamGet", l.AudioStreamGet)
        || !resolve(handle, "SDL_AudioStreamAvailable", l.AudioStreamAvailable)
        || !resolve(handle, "SDL_AudioStreamFlush", l.AudioStreamFlush)
        || !resolve(handle, "SDL_AudioStreamClear", l.AudioStreamClear)
        || !resolve(handle, "SDL_FreeAudioStream", l.FreeAudioStream)) {
        g_loadError = QString::fromLocal8Bit(dlerror());
        return nullptr; // a library too old: it stays loaded, unused
    }
    return &library;
}

} // namespace

const SdlLibrary *SdlLibrary::get()
{
    static std::once_flag once;
    // A failure is final too: null is stored and later calls do not try again.
    std::call_once(once, [] { g_loaded = load(); });
    return g_loaded;
}

const SdlLibrary *SdlLibrary::loaded()
{
    // This read bypasses call_once, so g_loaded has to be atomic.
    return g_loaded;
}

QString SdlLibrary::lastError()
{
    if (const SdlLibrary *sdl = get())
        return QString::fromUtf8(sdl->GetError());
    return g_loadError;
}
