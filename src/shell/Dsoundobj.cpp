#include "shell/Dsoundobj.h"

#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Resource.h"
#include "shell/Loadfile.h"
#include "shell/Riff.h"

#include <cstdio>
#include <cstring>
#include <memory>

uint32_t ThrottleTime = 0;

namespace {

const char* const Success = "Success";
const char* const ItemOver = "Item_Over";
const char* const DoubleCreate = "Double_Create";
const char* const WaveLoadError = "WAVE_Load_Error";
const char* const BufferCreateError = "Sound_Buffer_Create_Error";
const char* const BufferCopyError = "Sound_Buffer_Copy_Error";

// An effect fired again this soon after the last one is skipped by callers that ask.
const uint32_t ThrottleMs = 50;

struct TErrorName {
    uint32_t Result;
    const char* Name;
};

const TErrorName ErrorNames[] = {
    {0x80004001, "DSERR_UNSUPPORTED"},
    {0x80040110, "DSERR_NOAGGREGATION"},
    {0x8007000E, "DSERR_OUTOFMEMORY"},
    {0x80070057, "DSERR_INVALIDPARAM"},
    {0x8878000A, "DSERR_ALLOCATED"},
    {0x8878001E, "DSERR_CONTROLUNAVAIL"},
    {0x88780064, "DSERR_BADFORMAT"},
    {0x887800AA, "DSERR_UNINITIALIZED"},
};

}  // namespace

std::string DSoundErrorName(uint32_t result)
{
    for (const TErrorName& entry : ErrorNames) {
        if (entry.Result == result)
            return entry.Name;
    }
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(result));
    return text;
}

TDSoundObj::TDSoundObj() : DirectSound(nullptr), Buffer(), Disabled(0), Mute(0) {}

TDSoundObj::~TDSoundObj() { ReleaseAll(); }

bool TDSoundObj::Create(TPlatformWindow* window)
{
    // The mixer needs no window: the sound plays whichever window has the focus.
    if (DirectSound)
        return true;
    DirectSound = OpenAudioDevice().release();
    if (!DirectSound) {
        Disabled = 1;
        ReleaseAll();
        return false;
    }
    return true;
}

std::string TDSoundObj::Fail(const std::string& word)
{
    Disabled = 1;
    return word;
}

std::string TDSoundObj::CheckSlot(int32_t slot) const
{
    if (slot < 0 || slot >= SoundSlotCount || Disabled)
        return ItemOver;
    if (Buffer[slot])
        return DoubleCreate;
    return Success;
}

std::string TDSoundObj::LoadFile(int32_t slot, const std::string& path)
{
    std::string check = CheckSlot(slot);
    if (check != Success)
        return check;
    TLoadFileStream stream;
    uint8_t* image = nullptr;
    int32_t size = stream.Load(path, image);
    if (size <= 0 || !image)
        return Fail(WaveLoadError);
    return CreateBuffer(slot, image, size_t(size));
}

std::string TDSoundObj::LoadResource(int32_t slot, const std::string& name)
{
    std::string check = CheckSlot(slot);
    if (check != Success)
        return check;
    const TProgramResource* resource = FindProgramResource("WAVE", name.c_str());
    if (!resource || !resource->Data || resource->Size == 0)
        return Fail(WaveLoadError);
    return CreateBuffer(slot, resource->Data, resource->Size);
}

std::string TDSoundObj::CreateBuffer(int32_t slot, const uint8_t* image, size_t size)
{
    TWaveImage wave;
    if (!ReadWaveImage(image, size, wave))
        return Fail(WaveLoadError);
    if (!DirectSound)
        return Fail(BufferCreateError + DSoundErrorName(AudioUninitialized));
    // The device converts PCM of any layout it takes; samples of another kind are refused as a
    // buffer of their format would be.
    if (wave.HasFormat && wave.SampleFormat != WaveFormatPcm)
        return Fail(BufferCreateError + DSoundErrorName(AudioBadFormat));

    // A missing fmt or data chunk is left to the device, which refuses a sound without either.
    TPcmFormat format = {wave.Format.Channels, wave.Format.SamplesPerSec, wave.Format.BitsPerSample};
    std::unique_ptr<TSoundBuffer> buffer;
    uint32_t result =
        DirectSound->CreateSoundBuffer(slot, wave.HasFormat ? &format : nullptr, wave.SampleBytes, buffer);
    if (result != AudioOk || !buffer)
        return Fail(BufferCreateError + DSoundErrorName(result));
    Buffer[slot] = buffer.release();

    uint8_t* region = nullptr;
    uint32_t regionBytes = 0;
    if (!Buffer[slot]->Lock(region, regionBytes))
        return Fail(BufferCopyError);
    uint32_t copied = wave.SampleBytes < regionBytes ? wave.SampleBytes : regionBytes;
    if (copied > 0)
        std::memcpy(region, wave.Samples, copied);
    if (!Buffer[slot]->Unlock())
        return Fail(BufferCopyError);
    return Success;
}

bool TDSoundObj::Play(int32_t slot)
{
    if (Disabled || Mute)
        return false;
    if (slot < 0 || slot >= SoundSlotCount || !Buffer[slot])
        return false;
    Buffer[slot]->Play();
    return true;
}

bool TDSoundObj::Throttled()
{
    if (Disabled || Mute)
        return false;
    uint32_t now = PlatformTicks();
    // Departs: By unsigned difference, so that the check holds across the wrap of the tick count; a
    // plain comparison would stay true for 49 days after a stamp taken just before it.
    uint32_t ahead = ThrottleTime - now;
    if (ahead != 0 && ahead <= ThrottleMs)
        return true;
    ThrottleTime = now + ThrottleMs;
    return false;
}

void TDSoundObj::ReleaseAll()
{
    for (TSoundBuffer*& buffer : Buffer) {
        delete buffer;
        buffer = nullptr;
    }
    delete DirectSound;
    DirectSound = nullptr;
}
