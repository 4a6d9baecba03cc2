// The list of recorded games, tests/replays/games.txt, as the replay tests read it.
#pragma once
#include "harness/Harness.h"

#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

const std::string ReplayDir = std::string(LMV_SOURCE_DIR) + "/tests/replays/";
// Every stage ends well before this, boss fight and result panel included.
const int32_t MaxFrames = 40000;

// One line of games.txt.
struct TRecordedGame {
    std::string Name;
    int32_t StageNo = 0;
    int32_t Difficulty = 0;
    int32_t Players = 1;
    int32_t Characters[2] = {0, 0};
    uint32_t Seed = 0;
    int32_t Crystals = 0;  // each player's at the start
};

// A test's name says which game it plays.
inline void PrintTo(const TRecordedGame& g, std::ostream* out) { *out << g.Name; }

inline bool ReadFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

// games.txt; a line that cannot be read leaves the list empty, which a test reports.
inline std::vector<TRecordedGame> ReadGames()
{
    std::string text;
    std::vector<TRecordedGame> games;
    if (!ReadFile(ReplayDir + "games.txt", text))
        return games;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        TRecordedGame g;
        std::string characters;
        char comma = 0;
        if (!(words >> g.Name >> g.StageNo >> g.Difficulty >> g.Players >> characters >> g.Seed) ||
            g.StageNo < 1 || g.StageNo > 6)
            return {};
        std::istringstream pair(characters);
        if (!(pair >> g.Characters[0] >> comma >> g.Characters[1]) || comma != ',')
            return {};
        // The crystals are optional, none by default.
        if (!(words >> g.Crystals))
            g.Crystals = words.eof() ? 0 : -1;
        if (g.Crystals < 0 || g.Crystals > 32767)
            return {};
        games.push_back(g);
    }
    return games;
}

// The harness set to play g as it was recorded, or to record it when not playback.
inline THarnessConfig GameConfig(const TRecordedGame& g, bool playback)
{
    THarnessConfig config;
    config.ClockStart = g.Seed;
    config.StageNo = g.StageNo;
    config.Frames = MaxFrames;
    config.Difficulty = g.Difficulty;
    config.Players = g.Players;
    config.Characters[0] = g.Characters[0];
    config.Characters[1] = g.Characters[1];
    config.Playback = playback;
    config.RealCharacters = true;
    config.KeepAlive = true;
    config.Crystals[0] = config.Crystals[1] = g.Crystals;
    return config;
}
