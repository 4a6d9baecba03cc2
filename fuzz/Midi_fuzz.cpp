// MIDI songs as anyone may have replaced them: read, then played from the start and from a loop
// tick through the synthesizer for a moment.
#include "platform/Midiplayer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

TMidiPlayer* Player()
{
    static TMidiPlayer player;
    static bool opened = false;
    if (!opened) {
        if (player.Open(DefaultSoundFont) != MidiOk)
            std::abort();
        opened = true;
    }
    return &player;
}

// A tenth of a second, in blocks of the size the music stream asks for.
void Play(TMidiPlayer& player, int32_t handle)
{
    if (player.Play(handle) != MidiOk)
        std::abort();
    std::vector<int16_t> samples(512 * MusicChannels);
    for (int i = 0; i < 9; i++) {
        player.Render(samples.data(), 512);
        if (player.Position() < 0)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMidiPlayer& player = *Player();
    int32_t handle = -1;
    const int32_t result = player.LoadMemory(handle, data, size);
    if (result != MidiOk) {
        if (result != MidiBadSong || handle != 0)
            std::abort();
        return 0;
    }
    Play(player, handle);
    // A loop tick taken from the song's own bytes: anywhere, before or past its end.
    const int32_t tick = size >= 4 ? int32_t(data[size - 1]) << 8 | data[size - 2] : 0;
    player.SetLoop(handle, tick);
    Play(player, handle);
    player.Stop();
    if (player.Playing() || player.Free(handle) != MidiOk)
        std::abort();
    return 0;
}
