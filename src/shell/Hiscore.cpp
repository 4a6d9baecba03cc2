#include "shell/Hiscore.h"

#include "platform/Inifile.h"
#include "platform/Path.h"
#include "shell/Globals.h"
#include "world/Playerbase.h"

#include <cstdio>
#include <utility>

namespace {

const char* const DifficultyFileNames[3] = {"Easy", "Normal", "Expert"};
const char* const NameSection = "Name";
const char* const HiScoreSection = "HiScore";
const char* const CharacterSection = "Character";
const char* const StageStartSection = "StageStart";
const char* const StageSection = "Stage";
const char* const CharaScoreSection = "CharaScore";
const char* const UseSection = "Use";
const char* const PlaySection = "Play";
const char* const PlayStageKey = "Stage";
const char* const StageHiScoreSection = "StageHiScore";
const char* const StageHiCharaSection = "StageHiChara";
const char* const StageHiItemSection = "StageHiItem";
const char* const StageHiSecretSection = "StageHiSecret";

const char* const DefaultName = "---";
const char* const NewEntryName = "   ";
const int32_t TopScore = 50000;
const int32_t ScoreStep = 5000;
const int32_t DefaultBest = 5000;
const int32_t LastStartStage = 6;
// The seven digits the ranking's score columns and the stage's score line show.
const int32_t MaxScoreShown = 9999999;

// One key per difficulty, so that a value cannot be copied between files as it is.
const uint32_t GuardKeys[3] = {0x6B2D19, 0x3AC5E7, 0xD4718B};
const uint32_t ValueMask = 0xFFFFFF;
// CRC-7 (x^7 + x^3 + 1) catches every single changed bit; the start value keeps an all-zero
// value from checking as 0, so a written value is never the stored 0 that means "missing".
const uint32_t CheckPolynomial = 0x09;
const uint32_t CheckStart = 0x5B;

uint32_t CheckOf(uint32_t bits)
{
    uint32_t crc = CheckStart;
    for (int bit = 23; bit >= 0; bit--) {
        uint32_t top = ((crc >> 6) ^ (bits >> bit)) & 1;
        crc = (crc << 1) & 0x7F;
        if (top)
            crc ^= CheckPolynomial;
    }
    return crc;
}

// The settings keep the difficulty in range; anything else uses the settings' default.
int32_t ValidDifficulty(int32_t difficulty) { return difficulty >= 0 && difficulty <= 2 ? difficulty : 1; }

// Departs: Values that index the character tables, or are drawn in a column of fixed width, fall back to
// their default: a score of more digits than its column would be drawn over the next one.
int32_t InRangeOr(int32_t value, int32_t low, int32_t high, int32_t def)
{
    return value >= low && value <= high ? value : def;
}

// A longer name would run into the score column. Blanks the cut leaves at the end are dropped, as
// the file would drop them on the next read.
std::string FieldName(const std::string& text)
{
    std::string name = text.substr(0, NameLength);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r' || name.back() == '\n'))
        name.pop_back();
    return name;
}

void SwapRows(THiScore& h, int32_t a, int32_t b)
{
    std::swap(h.Name[a], h.Name[b]);
    std::swap(h.RankScore[a], h.RankScore[b]);
    std::swap(h.RankCharacter[a], h.RankCharacter[b]);
    std::swap(h.RankStart[a], h.RankStart[b]);
    std::swap(h.RankStage[a], h.RankStage[b]);
}

}  // namespace

std::string THiScore::FileName(int32_t difficulty)
{
    return ProgramFolder() + "\\user\\" + DifficultyFileNames[ValidDifficulty(difficulty)] + "_score.ini";
}

int32_t THiScore::EncodeValue(int32_t difficulty, int32_t value)
{
    uint32_t v = value < 0 ? 0 : uint32_t(value) > ValueMask ? ValueMask
                                                             : uint32_t(value);
    uint32_t bits = (v ^ GuardKeys[ValidDifficulty(difficulty)]) & ValueMask;
    return int32_t((CheckOf(bits) << 24) | bits);
}

int32_t THiScore::DecodeValue(int32_t difficulty, int32_t stored, int32_t def)
{
    // Zero is a missing value; a negative one has bit 31 set, which no written value has.
    if (stored <= 0)
        return def;
    uint32_t word = uint32_t(stored);
    uint32_t bits = word & ValueMask;
    if ((word >> 24) != CheckOf(bits))
        return def;
    return int32_t(bits ^ GuardKeys[ValidDifficulty(difficulty)]);
}

void THiScore::Load(int32_t difficulty)
{
    difficulty = ValidDifficulty(difficulty);
    LoadedDifficulty = difficulty;
    TIniFile ini(FileName(difficulty));

    for (int32_t row = 0; row < RankShown; row++) {
        std::string key = std::to_string(row);
        Name[row] = FieldName(ini.ReadString(NameSection, key, DefaultName));
        const int32_t rowDefault = TopScore - ScoreStep * row;
        RankScore[row] = InRangeOr(ini.ReadInteger(HiScoreSection, key, rowDefault), 0, MaxScoreShown, rowDefault);
        RankCharacter[row] = InRangeOr(ini.ReadInteger(CharacterSection, key, 0), 0, CharacterCount - 1, 0);
        RankStart[row] = InRangeOr(ini.ReadInteger(StageStartSection, key, 1), 1, LastStartStage, 1);
        RankStage[row] = InRangeOr(ini.ReadInteger(StageSection, key, 1), 1, MaxStageReached, 1);
    }
    Name[RankShown].clear();
    RankScore[RankShown] = 0;
    RankCharacter[RankShown] = 0;
    RankStart[RankShown] = 1;
    RankStage[RankShown] = 1;

    for (int32_t c = 0; c < CharacterCount; c++) {
        std::string key = std::to_string(c);
        CharaScore[c] = InRangeOr(ini.ReadInteger(CharaScoreSection, key, DefaultBest), 0, MaxScoreShown, DefaultBest);
        int32_t use = ini.ReadInteger(UseSection, key, 0);
        Use[c] = use < 0 ? 0 : use;
    }

    HighestStage = DecodeValue(difficulty, ini.ReadInteger(PlaySection, PlayStageKey, 0), 1);
    if (HighestStage < 1 || HighestStage > MaxStageReached)
        HighestStage = 1;

    for (int32_t s = 0; s < StageCount; s++) {
        std::string key = std::to_string(s);
        TStageRecord& record = StageBest[s];
        record.Score = InRangeOr(ini.ReadInteger(StageHiScoreSection, key, DefaultBest), 0, MaxScoreShown, DefaultBest);
        record.Chara = InRangeOr(ini.ReadInteger(StageHiCharaSection, key, 0), 0, CharacterCount - 1, 0);
        record.ItemCap = ItemCaps[difficulty][s];
        record.Item = DecodeValue(difficulty, ini.ReadInteger(StageHiItemSection, key, 0), 0);
        if (record.Item > record.ItemCap)
            record.Item = 0;
        record.Secret = ini.ReadInteger(StageHiSecretSection, key, 0);
    }
}

void THiScore::Save(int32_t difficulty)
{
    difficulty = ValidDifficulty(difficulty);
    TIniFile ini(FileName(difficulty));

    for (int32_t row = 0; row < RankShown; row++) {
        std::string key = std::to_string(row);
        ini.WriteString(NameSection, key, Name[row]);
        ini.WriteInteger(HiScoreSection, key, RankScore[row]);
        ini.WriteInteger(CharacterSection, key, RankCharacter[row]);
        ini.WriteInteger(StageStartSection, key, RankStart[row]);
        ini.WriteInteger(StageSection, key, RankStage[row]);
    }
    for (int32_t c = 0; c < CharacterCount; c++) {
        std::string key = std::to_string(c);
        ini.WriteInteger(CharaScoreSection, key, CharaScore[c]);
        ini.WriteInteger(UseSection, key, Use[c]);
    }
    ini.WriteInteger(PlaySection, PlayStageKey, EncodeValue(difficulty, HighestStage));
    for (int32_t s = 0; s < StageCount; s++) {
        std::string key = std::to_string(s);
        const TStageRecord& record = StageBest[s];
        ini.WriteInteger(StageHiScoreSection, key, record.Score);
        ini.WriteInteger(StageHiCharaSection, key, record.Chara);
        ini.WriteInteger(StageHiItemSection, key, EncodeValue(difficulty, record.Item));
        ini.WriteInteger(StageHiSecretSection, key, record.Secret);
    }
    // A score file that cannot be written is no reason to stop; the old one stays whole.
    ini.UpdateFile();
}

int32_t THiScore::AddRanking(int32_t score, int32_t character, int32_t stageReached)
{
    bool known = character >= 0 && character < CharacterCount;
    Name[RankShown] = NewEntryName;
    RankScore[RankShown] = score;
    RankCharacter[RankShown] = known ? character : 0;
    RankStart[RankShown] = StartStage;
    RankStage[RankShown] = stageReached;

    // One pass from the bottom; an equal score stays below the older one. The result follows
    // the new entry, so that a hand-edited table out of order cannot hand its row to another.
    int32_t at = RankShown;
    for (int32_t i = RankShown - 1; i >= 0; i--) {
        if (RankScore[i] < RankScore[i + 1]) {
            SwapRows(*this, i, i + 1);
            if (at == i + 1)
                at = i;
        }
    }

    int32_t reached = stageReached > MaxStageReached ? MaxStageReached : stageReached;
    if (reached > HighestStage)
        HighestStage = reached;
    if (known && score > CharaScore[character])
        CharaScore[character] = score;
    return at < RankShown ? at : -1;
}

void THiScore::UpdateStageRecord(int32_t player, int32_t stage)
{
    if (stage < 1 || stage > StageCount || player < 0 || player > 1 || !Players[player])
        return;
    const TPlayerBase& p = *Players[player];
    TStageRecord& record = StageBest[stage - 1];
    int32_t gain = WrapSub(p.Score, p.StageStartScore);
    if (gain > record.Score) {
        record.Score = gain;
        record.Chara = p.CharacterId;
    }
    if (p.StageCrystals > record.Item)
        record.Item = p.StageCrystals;
    if (p.StageSecrets > record.Secret)
        record.Secret = p.StageSecrets;
}

int32_t THiScore::SumStageItems(int32_t n) const
{
    int32_t sum = 0;
    for (int32_t s = 0; s < n && s < StageCount; s++)
        sum = WrapAdd(sum, StageBest[s].Item);
    return sum;
}

void THiScore::SetName(int32_t row, const std::string& text)
{
    if (row >= 0 && row < RankRows)
        Name[row] = text.substr(0, NameLength);
}

// The texts stay short enough to live inside the string itself: the ranking draws them every frame.
std::string THiScore::RankText(int32_t row) const
{
    if (row < 0 || row >= RankRows)
        return std::string();
    const char* suffix = row == 0 ? "ST" : row == 1 ? "ND"
                                       : row == 2   ? "RD"
                                                    : "TH";
    char text[16];
    std::snprintf(text, sizeof(text), "%2d%s", int(row + 1), suffix);
    return text;
}

std::string THiScore::ScoreText(int32_t row) const
{
    if (row < 0 || row >= RankRows)
        return std::string();
    char text[16];
    std::snprintf(text, sizeof(text), "%7d", int(RankScore[row]));
    return text;
}

std::string THiScore::StageText(int32_t row) const
{
    if (row < 0 || row >= RankRows)
        return std::string();
    // Easy ends after stage 5, so reaching 6 there is the full clear.
    int32_t fullClear = LoadedDifficulty == 0 ? 6 : MaxStageReached;
    char text[32];
    if (RankStage[row] >= fullClear) {
        if (RankStart[row] == 1)
            return "ALL";
        std::snprintf(text, sizeof(text), "%d]E", int(RankStart[row]));
    } else {
        std::snprintf(text, sizeof(text), "%d]%d", int(RankStart[row]), int(RankStage[row]));
    }
    return text;
}
