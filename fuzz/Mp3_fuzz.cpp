// Sound files as anyone may have put them in the bgm folder: opened from their bytes, decoded to
// their end through the music stream, then once more from the start.
#include "platform/Mp3player.h"
#include "platform/Musicstream.h"

#include <cstdint>
#include <cstdlib>

namespace {

const int32_t Chunk = 1024;
// Far beyond what an input of the fuzzer's size can hold even at the lowest rate: a player that
// is still going by then never ends.
const int MaxChunks = 20000;

int16_t Samples[Chunk * MusicChannels];

void PlayToEnd(TMp3Player& player)
{
    if (!player.Play())
        std::abort();
    int chunks = 0;
    while (player.Playing()) {
        if (++chunks > MaxChunks)
            std::abort();
        RenderMusic(Samples, Chunk);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMp3Player player;
    if (!player.OpenBytes(data, size)) {
        if (player.IsOpen() || player.Play())
            std::abort();
        return 0;
    }
    PlayToEnd(player);
    if (!player.SeekToStart())
        std::abort();
    PlayToEnd(player);
    return 0;
}
