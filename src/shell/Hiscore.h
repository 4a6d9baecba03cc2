// The ranking and the stage records of one difficulty, kept in that difficulty's score file.
#pragma once
#include "shell/Mymath.h"

#include <cstdint>
#include <string>

constexpr int RankRows = 11;  // rows 0..9 and the insertion row 10
constexpr int RankShown = 10;
constexpr int StageCount = 6;
constexpr int NameLength = 4;           // the name entry's field: three letters and the end mark
constexpr int32_t MaxStageReached = 7;  // 7: the last stage was cleared

struct TStageRecord {
    int32_t Score = 5000;  // best score gained within the stage
    int32_t Chara = 0;     // character id of that best
    int32_t Item = 0;      // best number of crystals collected
    int32_t ItemCap = 0;   // the stage's crystal cap on the loaded difficulty; not stored
    int32_t Secret = 0;    // best number of secrets found
};

// Crystal caps by difficulty and stage.
inline constexpr int32_t ItemCaps[3][StageCount] = {
    {51, 53, 118, 126, 135, 0},
    {51, 65, 118, 126, 163, 0},
    {51, 65, 118, 126, 163, 0},
};

class THiScore {
public:
    // Reads the difficulty's file; a missing file gives the fresh ranking.
    void Load(int32_t difficulty);
    // Writes everything to the difficulty's file; a file that cannot be written keeps its old state.
    void Save(int32_t difficulty);

    // The row (0..9) the new entry holds, or -1 when it stays below the top ten.
    int32_t AddRanking(int32_t score, int32_t character, int32_t stageReached);
    // Merges the stage result of Players[player] into the record of stage 1..6.
    void UpdateStageRecord(int32_t player, int32_t stage);
    // The best crystals of stages 1..n: what a game started at stage n + 1 carries in.
    int32_t SumStageItems(int32_t n) const;
    void SetName(int32_t row, const std::string& text);

    // The ranking's columns as the screen draws them; empty for a row outside the table.
    std::string RankText(int32_t row) const;
    std::string ScoreText(int32_t row) const;
    std::string StageText(int32_t row) const;

    static std::string FileName(int32_t difficulty);
    // Guarded values: a stored 0 or a failed check gives def.
    static int32_t EncodeValue(int32_t difficulty, int32_t value);
    static int32_t DecodeValue(int32_t difficulty, int32_t stored, int32_t def);

    std::string Name[RankRows];
    int32_t RankScore[RankRows] = {};
    int32_t RankCharacter[RankRows] = {};
    int32_t RankStart[RankRows] = {};
    int32_t RankStage[RankRows] = {};
    TStageRecord StageBest[StageCount];
    int32_t CharaScore[CharacterCount] = {};  // best game score per character
    int32_t Use[CharacterCount] = {};         // times each character was chosen
    int32_t LoadedDifficulty = 0;             // 0 Easy, 1 Normal, 2 Expert
    int32_t StartStage = 1;                   // 1-based start stage of the game in progress
    int32_t HighestStage = 1;                 // furthest stage reached, 1..7
};
