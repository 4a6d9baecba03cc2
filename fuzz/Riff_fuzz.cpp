// Wave files as anyone may have replaced them: the chunk walk, then the whole load through the
// mixer (over SDL's dummy driver, which needs no sound card) and a play.
#include "Scratch.h"
#include "platform/Audio.h"
#include "shell/Dsoundobj.h"
#include "shell/Riff.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const char* const Answers[] = {"Success", "WAVE_Load_Error", "Sound_Buffer_Copy_Error",
    "Sound_Buffer_Create_ErrorDSERR_INVALIDPARAM", "Sound_Buffer_Create_ErrorDSERR_BADFORMAT",
    "Sound_Buffer_Create_ErrorDSERR_OUTOFMEMORY"};

TSilentAudioRecord Silent;

std::string Path()
{
    static std::string path;
    if (path.empty()) {
        path = ScratchFolder() + "/x.wav";
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Held for the whole run, so that every load below shares one open mixer.
        static std::unique_ptr<TAudioDevice> mixer = OpenMixerAudio();
        if (!mixer)
            UseSilentAudio(&Silent);
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TWaveImage wave;
    bool read = ReadWaveImage(data, size, wave);
    if (wave.HasSamples && (wave.Samples < data || size_t(wave.Samples - data) + wave.SampleBytes > size))
        std::abort();

    std::string path = Path();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    TDSoundObj sound;
    if (!sound.Create(nullptr))
        std::abort();
    std::string answer = sound.LoadFile(0, path);
    bool known = false;
    for (const char* word : Answers)
        known = known || answer == word;
    if (!known)
        std::abort();
    bool success = answer == "Success";
    // Only PCM samples ever reach a buffer.
    if (success && (!read || !wave.HasFormat || wave.SampleFormat != WaveFormatPcm))
        std::abort();
    if (success != (sound.Buffer[0] != nullptr && !sound.Disabled))
        std::abort();
    if (sound.Play(0) != success)
        std::abort();
    return 0;
}
