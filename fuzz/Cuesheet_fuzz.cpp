// A CD image's cue sheet as anyone may have edited it, beside a short image: the table of
// contents must make sense, and a few sectors of it play.
#include "Scratch.h"
#include "platform/Cdplayer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const int32_t ImageSectors = 8;

void WriteFile(const std::string& path, const void* bytes, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(bytes, 1, size, f);
    std::fclose(f);
}

} // namespace

// The library's cue parser drops a string on some malformed sheets; the leaks of our own code
// are still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libcdio.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string cue;
    if (cue.empty()) {
        const std::string folder = ScratchFolder();
        std::vector<uint8_t> image(size_t(ImageSectors) * CdSectorBytes);
        for (size_t i = 0; i < image.size(); i++)
            image[i] = uint8_t(i * 7);
        WriteFile(folder + "/x.bin", image.data(), image.size());
        cue = folder + "/x.cue";
    }
    WriteFile(cue, data, size);

    std::unique_ptr<TCdPlayer> player = TCdPlayer::Open(cue);
    if (!player)
        return 0;
    const int32_t first = player->FirstTrack(), last = player->LastTrack();
    if (first < 1 || last > CdMaxTrack || first > last || player->LeadOut() <= 0)
        std::abort();
    for (int32_t track = first; track <= last; track++) {
        const int32_t start = player->TrackStart(track);
        if (start < 0 || start > player->LeadOut() || (track > first && start < player->TrackStart(track - 1)))
            std::abort();
    }
    const int32_t from = player->TrackStart(first);
    const int32_t to = std::min(player->LeadOut(), from + 3);
    if (from < to && player->Play(from, to)) {
        std::vector<int16_t> samples(CdSectorFrames * MusicChannels);
        for (int i = 0; i < 4; i++)
            player->Render(samples.data(), CdSectorFrames);
        player->Stop();
    }
    return 0;
}
