#include "platform/Audio.h"

#include "platform/Mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cstring>
#include <dlfcn.h>
#include <new>

namespace {

// The mixer runs at one fixed format; every sound is converted to it once, when it is handed over.
// The music back ends open the mixer with the same format, so that they share one device.
const int MixerRate = 44100;
const uint16_t MixerFormat = AUDIO_S16SYS;
const int MixerChannels = 2;
// About 23 ms a period: short enough for an effect to follow its cause within a frame or two.
const int MixerChunkSamples = 1024;

// The limits of a static sound buffer on the system the game was made for.
const uint32_t MinSoundBytes = 4;
const uint32_t MaxSoundBytes = 0x0FFFFFFF;
const uint32_t MinSamplesPerSec = 100;
const uint32_t MaxSamplesPerSec = 200000;
// A short file at a low rate grows by the rate ratio when converted: refuse what would not fit.
const uint64_t MaxMixedBytes = uint64_t(64) << 20;

TSilentAudioRecord* SilentRecord = nullptr;

// The sound library's error hook, as it declares it; its messages are dropped.
extern "C" void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// SDL loads the sound library itself when it needs it; it is reached the same way here, so that
// the game needs no build-time dependency on it.
void QuietAlsa()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    void* library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return;
    using THandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using TSetHandler = int (*)(THandler);
    if (auto set = reinterpret_cast<TSetHandler>(dlsym(library, "snd_lib_error_set_handler")))
        set(QuietAlsaError);
    // Kept loaded: the handler must stay in place for as long as SDL uses the library.
}

// Plays through the device's mix, which sums the channels itself (see Mixer.h).
class TMixerSound : public TSoundBuffer {
public:
    TMixerSound(int channel, uint32_t bytes, uint32_t frameBytes, const SDL_AudioCVT& cvt,
        std::unique_ptr<uint8_t[]> source, std::unique_ptr<uint8_t[]> mixed)
        : Channel(channel), Bytes(bytes), FrameBytes(frameBytes), Cvt(cvt), Source(std::move(source)),
          Mixed(std::move(mixed))
    {
    }

    ~TMixerSound() override { Halt(); }

    bool Lock(uint8_t*& data, uint32_t& bytes) override
    {
        data = Source.get();
        bytes = Bytes;
        return true;
    }

    bool Unlock() override
    {
        // The mix may be reading the old samples: let go of them before they are overwritten.
        Halt();
        // A partial frame at the end would make the converter read past the samples.
        uint32_t whole = Bytes - Bytes % FrameBytes;
        std::memcpy(Mixed.get(), Source.get(), whole);
        Cvt.buf = Mixed.get();
        Cvt.len = int(whole);
        if (SDL_ConvertAudio(&Cvt) != 0)
            return false;
        Frames = Cvt.len_cvt > 0 ? size_t(Cvt.len_cvt) / (sizeof(int16_t) * size_t(DeviceMix().Channels())) : 0;
        return true;
    }

    void Play() override
    {
        // On a channel of its own a sound that still plays starts over.
        if (Frames > 0)
            DeviceMix().Start(Channel, reinterpret_cast<const int16_t*>(Mixed.get()), Frames);
    }

private:
    // Stops the channel when it plays this sound.
    void Halt()
    {
        DeviceMix().Halt(Channel, reinterpret_cast<const int16_t*>(Mixed.get()));
        Frames = 0;
    }

    int Channel;
    uint32_t Bytes;
    uint32_t FrameBytes;
    SDL_AudioCVT Cvt;
    std::unique_ptr<uint8_t[]> Source;
    // Large enough for the samples in the mixer's format; the sound plays from here.
    std::unique_ptr<uint8_t[]> Mixed;
    size_t Frames = 0;
};

class TMixerAudio : public TAudioDevice {
public:
    ~TMixerAudio() override
    {
        // Where no device would open the subsystem stays up (see InitAudioSubsystem).
        if (MixerOpen) {
            Mix_CloseAudio();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    bool Open()
    {
        if (!InitAudioSubsystem())
            return false;
        if (Mix_OpenAudio(MixerRate, MixerFormat, MixerChannels, MixerChunkSamples) != 0)
            return false;
        MixerOpen = true;
        // The device may have taken another rate or channel count than asked for.
        if (Mix_QuerySpec(&Rate, &Format, &Channels) == 0 || Format != MixerFormat)
            return false;
        HookDeviceMix(Rate, Channels);
        return true;
    }

    uint32_t CreateSoundBuffer(int channel, const TPcmFormat* format, uint32_t bytes,
        std::unique_ptr<TSoundBuffer>& buffer) override
    {
        buffer.reset();
        uint32_t result = CheckSoundRequest(channel, format, bytes);
        if (result != AudioOk)
            return result;

        SDL_AudioCVT cvt;
        SDL_AudioFormat sourceFormat = format->BitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        if (SDL_BuildAudioCVT(&cvt, sourceFormat, uint8_t(format->Channels), int(format->SamplesPerSec), Format,
                uint8_t(Channels), Rate) < 0)
            return AudioBadFormat;
        uint64_t mixedBytes = uint64_t(bytes) * uint64_t(cvt.len_mult > 1 ? cvt.len_mult : 1);
        if (mixedBytes > MaxMixedBytes)
            return AudioOutOfMemory;

        std::unique_ptr<uint8_t[]> source(new (std::nothrow) uint8_t[bytes]());
        std::unique_ptr<uint8_t[]> mixed(new (std::nothrow) uint8_t[size_t(mixedBytes)]);
        if (!source || !mixed)
            return AudioOutOfMemory;
        uint32_t frameBytes = uint32_t(format->Channels) * format->BitsPerSample / 8;
        buffer.reset(new (std::nothrow)
                TMixerSound(channel, bytes, frameBytes, cvt, std::move(source), std::move(mixed)));
        return buffer ? AudioOk : AudioOutOfMemory;
    }

private:
    bool MixerOpen = false;
    int Rate = 0;
    uint16_t Format = 0;
    int Channels = 0;
};

}  // namespace

uint32_t CheckSoundFormat(const TPcmFormat* format, uint32_t bytes)
{
    if (!format || bytes < MinSoundBytes || bytes > MaxSoundBytes)
        return AudioInvalidParam;
    if (format->Channels != 1 && format->Channels != 2)
        return AudioBadFormat;
    if (format->BitsPerSample != 8 && format->BitsPerSample != 16)
        return AudioBadFormat;
    if (format->SamplesPerSec < MinSamplesPerSec || format->SamplesPerSec > MaxSamplesPerSec)
        return AudioBadFormat;
    return AudioOk;
}

bool InitAudioSubsystem()
{
    QuietAlsa();
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

uint32_t CheckSoundRequest(int channel, const TPcmFormat* format, uint32_t bytes)
{
    uint32_t result = CheckSoundFormat(format, bytes);
    if (result == AudioOk && (channel < 0 || channel >= AudioChannels))
        result = AudioInvalidParam;
    return result;
}

std::unique_ptr<TAudioDevice> OpenMixerAudio()
{
    std::unique_ptr<TMixerAudio> device(new (std::nothrow) TMixerAudio);
    if (!device || !device->Open())
        return nullptr;
    return device;
}

void UseSilentAudio(TSilentAudioRecord* record) { SilentRecord = record; }

std::unique_ptr<TAudioDevice> OpenAudioDevice()
{
    if (SilentRecord)
        return CreateSilentAudio(*SilentRecord);
    return OpenMixerAudio();
}
