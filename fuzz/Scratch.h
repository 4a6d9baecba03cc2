// One private folder a fuzz run writes its files into, removed when the run ends.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string ScratchFolder()
{
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/lmv_fuzz_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            std::abort();
        folder = made;
        // libFuzzer leaves through exit() when its time is up; a crash keeps the folder to look at.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
    }
    return folder;
}
