// An enemy timetable as anyone may have edited it: read, then run the way a stage runs it, with
// skips armed whenever a wave could be cleared.
#include "Scratch.h"
#include "shell/Globals.h"
#include "world/Encount.h"
#include "world/Gameobj.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int32_t Frames = 3000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The table is read from data/ of the current folder, as the game reads it; the fuzzer's
    // own paths may be relative to the folder it was started in, so that one is kept.
    static int home = -1;
    static std::string folder;
    if (home < 0) {
        home = open(".", O_RDONLY | O_DIRECTORY);
        folder = ScratchFolder();
        std::error_code error;
        std::filesystem::create_directory(folder + "/data", error);
        if (home < 0 || error)
            std::abort();
    }
    if (size == 0)
        return 0;
    // The first byte picks the language the numbers are read in, the rest is the file.
    static TGameObj world;
    world.Language = data[0] % 4;
    GameObj = &world;
    FILE* f = std::fopen((folder + "/data/enc_fuzz.txt").c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    TEncountTable table;
    if (chdir(folder.c_str()) != 0)
        std::abort();
    table.Load("fuzz");
    if (fchdir(home) != 0)
        std::abort();
    const std::vector<TEncount>& entries = table.Entries;
    // Sorted by time and closed by the terminator, whatever the file held (a negative kind of its
    // own ends the list early, as the stage reads it).
    if (entries.empty() || entries.back().Kind >= 0 || entries.size() > 65537)
        std::abort();
    for (size_t i = 0; i + 1 < entries.size(); i++) {
        if (i > 0 && entries[i].Time < entries[i - 1].Time)
            std::abort();
    }

    for (int32_t frame = 0; frame < Frames; frame++) {
        table.Tick();
        int32_t taken = 0;
        while (table.IsDue()) {
            TEncount entry;
            table.TakeEntry(entry);
            if (entry.Kind < 0 || ++taken > 65537)
                std::abort();
        }
        if (table.Cursor < 0 || size_t(table.Cursor) >= entries.size())
            std::abort();
        if (frame % 7 == 0)
            table.ArmSkip();
    }
    GameObj = nullptr;
    return 0;
}
