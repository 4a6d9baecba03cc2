// A score file as a player may have edited it: the first byte picks the difficulty, the rest is the file.
#include "Scratch.h"
#include "platform/Path.h"
#include "shell/Hiscore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const char* const FileNames[3] = {"Easy_score.ini", "Normal_score.ini", "Expert_score.ini"};

std::string Folder()
{
    static std::string folder;
    if (folder.empty()) {
        folder = ScratchFolder();
        ForceDirectories(folder + "/user");
        SetProgramFolder(folder);
    }
    return folder;
}

// What the ranking screens index by and draw must stay within their tables and columns.
void CheckRanges(const THiScore& h)
{
    for (int row = 0; row < RankShown; row++) {
        if (h.Name[row].size() > size_t(NameLength) || h.RankCharacter[row] < 0 || h.RankCharacter[row] >= CharacterCount ||
            h.RankStart[row] < 1 || h.RankStart[row] > 6 || h.RankStage[row] < 1 || h.RankStage[row] > 7)
            std::abort();
    }
    for (int c = 0; c < CharacterCount; c++) {
        if (h.Use[c] < 0)
            std::abort();
    }
    if (h.HighestStage < 1 || h.HighestStage > 7)
        std::abort();
    for (const TStageRecord& s : h.StageBest) {
        if (s.Chara < 0 || s.Chara >= CharacterCount || s.Item < 0 || s.Item > s.ItemCap)
            std::abort();
    }
}

bool Same(const THiScore& a, const THiScore& b)
{
    for (int row = 0; row < RankShown; row++) {
        if (a.Name[row] != b.Name[row] || a.RankScore[row] != b.RankScore[row] ||
            a.RankCharacter[row] != b.RankCharacter[row] || a.RankStart[row] != b.RankStart[row] ||
            a.RankStage[row] != b.RankStage[row])
            return false;
    }
    for (int c = 0; c < CharacterCount; c++) {
        if (a.CharaScore[c] != b.CharaScore[c] || a.Use[c] != b.Use[c])
            return false;
    }
    for (int s = 0; s < StageCount; s++) {
        const TStageRecord& x = a.StageBest[s];
        const TStageRecord& y = b.StageBest[s];
        if (x.Score != y.Score || x.Chara != y.Chara || x.Item != y.Item || x.ItemCap != y.ItemCap ||
            x.Secret != y.Secret)
            return false;
    }
    return a.HighestStage == b.HighestStage && a.LoadedDifficulty == b.LoadedDifficulty;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    int difficulty = data[0] % 3;
    std::string path = Folder() + "/user/" + FileNames[difficulty];
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    THiScore h;
    h.Load(difficulty);
    CheckRanges(h);

    // What was read reads back the same once written (a file the reader refused is left alone,
    // and then both reads give the defaults).
    h.Save(difficulty);
    THiScore back;
    back.Load(difficulty);
    if (!Same(h, back))
        std::abort();

    for (int row = -1; row <= RankRows; row++) {
        h.RankText(row);
        h.ScoreText(row);
        h.StageText(row);
    }
    int32_t row = h.AddRanking(h.RankScore[4], h.RankCharacter[0], h.RankStage[0]);
    if (row < -1 || row >= RankShown)
        std::abort();
    h.SumStageItems(StageCount);
    CheckRanges(h);
    return 0;
}
