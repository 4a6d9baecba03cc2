// Replay files read from memory, played back through every stage and saved again.
#include "shell/Keyinputex.h"
#include "world/Replay.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Enough calls to run past the end of every short stream, few enough to keep runs fast.
const int CallsPerStage = 600;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TReplay replay;
    const bool loaded = replay.LoadFromMemory(data, size);
    if (loaded != (TReplay::FileError(data, size) == nullptr))
        std::abort();
    if (!loaded)
        return 0;

    // Saving the whole file and loading that again gives the same bytes once more.
    std::string first;
    std::string second;
    if (!replay.BuildFile(replay.FirstStage, replay.LastStage, first))
        std::abort();
    TReplay copy;
    if (!copy.LoadFromMemory(reinterpret_cast<const uint8_t*>(first.data()), first.size()))
        std::abort();
    if (!copy.BuildFile(copy.FirstStage, copy.LastStage, second) || second != first)
        std::abort();
    for (int s = replay.FirstStage; s <= replay.LastStage; s++) {
        std::string alone;
        replay.BuildFile(static_cast<uint8_t>(s), static_cast<uint8_t>(s), alone);
    }

    replay.Playback = true;
    replay.SetStopped(false);
    TReplayHeader header;
    header.FirstStage = replay.FirstStage;
    TReplayStageRecord record;
    replay.BeginGame(header, record);
    for (int s = replay.FirstStage; s < TReplay::StageCount; s++) {
        for (int i = 0; i < CallsPerStage; i++) {
            TKeyBlock held = {};
            TKeyBlock pressed = {};
            replay.ProcessKeys(held, pressed);
            if (held.Button[kbClick] || held.Button[kbPause] || pressed.Button[kbShot])
                std::abort();
        }
        replay.NextStage(record);
    }
    replay.Playback = false;
    return 0;
}
