// Prints what a replay file holds: the header, the six stage records and the first pairs of the
// key stream. Usage: replayinfo FILE [N]
#include "shell/Loadfile.h"
#include "world/Replay.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The limit handed to LoadWholeFile. The error text in main spells out 16 MiB by hand, as the
// usage text does the default of 20, so change them together.
const size_t MaxFileSize = 16 * 1024 * 1024;
const long DefaultPairs = 20;
// Indexed directly by the replay's Difficulty, which must therefore be 0 to 2.
const char* const DifficultyNames[] = {"Easy", "Normal", "Expert"};

// The nine buttons of a pair, in the order of their bits; '+' marks a new press.
std::string ButtonNames(uint8_t b0, uint8_t b1)
{
    // The position in this list is the bit number in b0, so the order matters: 0x11 gives "Up
    // Shot".
    const char* const names[] = {"Up", "Down", "Left", "Right", "Shot", "Charge", "Charge+", "Crystal+"};
    std::string text;
    for (int i = 0; i < 8; i++) {
        if (b0 & (1 << i))
            text += std::string(text.empty() ? "" : " ") + names[i];
    }
    // The ninth button is the top bit of b1. The other seven bits are no buttons; main prints them
    // as a repeat count.
    if (b1 & 0x80)
        text += std::string(text.empty() ? "" : " ") + "Disguise+";
    return text.empty() ? "-" : text;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 stands for a wrong command line, 1 for a file that cannot be used.
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: replayinfo FILE [N]   (N: pairs of the stream to list, 20 by default)\n");
        return 2;
    }
    long pairs = DefaultPairs;
    if (argc == 3) {
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so it has to be zero
        // beforehand.
        errno = 0;
        pairs = std::strtol(argv[2], &end, 10);
        // end == argv[2] catches text without a number, such as "abc", and *end catches leftovers,
        // as in "12x". Zero is accepted and lists no pairs.
        if (errno != 0 || end == argv[2] || *end != '\0' || pairs < 0) {
            std::fprintf(stderr, "replayinfo: N must be a count of pairs, not \"%s\"\n", argv[2]);
            return 2;
        }
    }

    std::string bytes;
    if (!LoadWholeFile(argv[1], MaxFileSize, bytes)) {
        std::fprintf(stderr, "replayinfo: %s: cannot read it (missing, not a regular file, or over 16 MiB)\n",
                     argv[1]);
        return 1;
    }
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // A null answer means no error. The check comes before LoadFromMemory, so a refused file is
    // not loaded.
    if (const char* error = TReplay::FileError(data, bytes.size())) {
        std::fprintf(stderr, "replayinfo: %s: not a replay the game loads: %s\n", argv[1], error);
        return 1;
    }
    TReplay replay;
    replay.LoadFromMemory(data, bytes.size());

    std::printf("file        %s (%zu bytes)\n", argv[1], bytes.size());
    std::printf("version     %d\n", static_cast<int>(replay.FileVersion));
    std::printf("players     %d\n", replay.Players);
    // Two characters share one byte, player 1 in the low four bits: 0x21 means 1 for player 1 and
    // 2 for player 2.
    std::printf("characters  player 1: %d", replay.Characters & 0x0F);
    if (replay.Players == 2)
        std::printf(", player 2: %d", replay.Characters >> 4);
    std::printf("\n");
    std::printf("difficulty  %d (%s)\n", replay.Difficulty, DifficultyNames[replay.Difficulty]);
    std::printf("stages      %d..%d\n", replay.FirstStage, replay.LastStage);
    std::printf("stream      %d bytes, %d pairs\n", static_cast<int>(replay.StreamEnd),
                static_cast<int>(replay.StreamEnd / 2));

    std::printf("\nstage  in file  seed         offset  avg fps  score 1     score 2     hp  items\n");
    // Records outside FirstStage..LastStage are printed too, marked "no" in the second column.
    for (int i = 0; i < TReplay::StageCount; i++) {
        const TReplayStageRecord& r = replay.Stage[i];
        const bool in = i >= replay.FirstStage && i <= replay.LastStage;
        // AvgFps is kept in 128ths: 7680 prints as 60.00.
        std::printf("%-5d  %-7s  %-11d  %-6d  %-7.2f  %-10d  %-10d  %d/%d %d/%d\n", i, in ? "yes" : "no",
                    static_cast<int>(r.Seed), static_cast<int>(r.StreamOffset), r.AvgFps / 128.0,
                    static_cast<int>(r.Score[0]), static_cast<int>(r.Score[1]), r.Hp[0], r.Hp[1], r.Items[0],
                    r.Items[1]);
    }

    const long total = replay.StreamEnd / 2;
    // Capping at total keeps both reads below inside the stream: the last index, 2 * total - 1, is
    // less than StreamEnd.
    const long shown = pairs < total ? pairs : total;
    std::printf("\nfirst %ld of %ld pairs\n", shown, total);
    for (long i = 0; i < shown; i++) {
        const uint8_t b0 = replay.Stream[static_cast<size_t>(2 * i)];
        const uint8_t b1 = replay.Stream[static_cast<size_t>(2 * i + 1)];
        // Mark where each stage of the file begins.
        for (int s = replay.FirstStage; s <= replay.LastStage; s++) {
            // StreamOffset counts bytes, hence 2 * i. Stages that share an offset get a line each.
            if (replay.Stage[s].StreamOffset == 2 * i)
                std::printf("-- stage %d\n", s);
        }
        // The number in front is the byte offset, not the pair's index, so the third pair is
        // labelled 4. The count is stored less one: b1 = 0x83 prints Disguise+ and x4.
        std::printf("%6ld: %02X %02X -> %s x%d\n", 2 * i, b0, b1, ButtonNames(b0, b1).c_str(), (b1 & 0x7F) + 1);
    }
    return 0;
}
