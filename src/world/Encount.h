// The enemy timetable of a stage: entries sorted by the frame they become due, handed to the
// stage one by one, with a clock that skips ahead once a wave is cleared.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TEncount {
    int32_t Kind = -1;  // the stage's meaning; negative ends the list
    int32_t Time = 1;   // clock value (frames) at which it is due
    int32_t X = 0;      // 1/128 px
    int32_t Y = 0;
    int32_t Param = 0;
};

class TEncountTable {
public:
    // Rewinds; reads "data\enc_" + key + ".txt" only when the key is not the loaded one.
    void Load(const std::string& key);
    void Tick();
    // Also disarms the skip when the entry at the cursor is due.
    bool IsDue();
    // Never moves past the terminator.
    void TakeEntry(TEncount& entry);
    void ArmSkip();

    std::string Key;
    int32_t Clock = 0;
    int32_t SkipAt = -1;  // -1: no skip armed
    std::vector<TEncount> Entries{TEncount()};
    int32_t Cursor = 0;

private:
    void ReadFile(const std::string& fileName);
};
