#include "platform/Musicstream.h"

#include "platform/Audio.h"
#include "platform/Mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstring>
#include <mutex>

namespace {

// The same as the sound effects', so that one device serves both.
const uint16_t MixerFormat = AUDIO_S16SYS;
const int MixerChunkSamples = 1024;

// Recursive: a source that changes itself from inside a lock of its own must not deadlock.
std::recursive_mutex MusicMutex;
TMusicSource* Current = nullptr;
bool Opened = false;
bool Silent = false;

void RenderLocked(int16_t* samples, int32_t frames)
{
    if (Current)
        Current->Render(samples, frames);
    else
        std::memset(samples, 0, size_t(frames) * MusicChannels * sizeof(int16_t));
}

}  // namespace

void UseSilentMusic(bool silent) { Silent = silent; }

bool OpenMusicOutput()
{
    if (Silent)
        return false;
    if (Opened)
        return true;
    if (!InitAudioSubsystem())
        return false;
    // Without a device the subsystem stays up (see InitAudioSubsystem).
    if (Mix_OpenAudio(MusicRate, MixerFormat, MusicChannels, MixerChunkSamples) != 0)
        return false;
    int rate = 0, channels = 0;
    uint16_t format = 0;
    // The samples are written as they are: a device of another format plays no music.
    if (Mix_QuerySpec(&rate, &format, &channels) == 0 || rate != MusicRate || format != MixerFormat ||
        channels != MusicChannels) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> hold(MusicMutex);
        Opened = true;
    }
    HookDeviceMix(rate, channels);
    return true;
}

void CloseMusicOutput()
{
    if (!Opened)
        return;
    // The hook stays: the sound effects may still play through it.
    {
        std::lock_guard<std::recursive_mutex> hold(MusicMutex);
        Opened = false;
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SetMusicSource(TMusicSource* source)
{
    std::lock_guard<std::recursive_mutex> hold(MusicMutex);
    Current = source;
}

TMusicSource* MusicSource()
{
    std::lock_guard<std::recursive_mutex> hold(MusicMutex);
    return Current;
}

TMusicLock::TMusicLock() { MusicMutex.lock(); }
TMusicLock::~TMusicLock() { MusicMutex.unlock(); }

void RenderMusic(int16_t* samples, int32_t frames)
{
    if (!samples || frames <= 0)
        return;
    std::lock_guard<std::recursive_mutex> hold(MusicMutex);
    RenderLocked(samples, frames);
}

float RenderDeviceMusic(int16_t* samples, int32_t frames)
{
    std::lock_guard<std::recursive_mutex> hold(MusicMutex);
    if (Opened && Current) {
        Current->Render(samples, frames);
        return Current->Level();
    }
    std::memset(samples, 0, size_t(frames) * MusicChannels * sizeof(int16_t));
    return 1.0f;
}
