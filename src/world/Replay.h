// The replay recorder: per stage the seed of the game generator and the players' starting state,
// and every input call as a run-length stream of key pairs; played back, it reseeds the generator
// and hands out the stored input instead of the live one. Replay files hold the same.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TKeyBlock;

// The game's side of a replay, as the player creation hands it over.
struct TReplayHeader {
    uint8_t Characters = 0;  // player 1's id in bits 0-3, player 2's in bits 4-7
    uint8_t FirstStage = 0;
    uint8_t LastStage = 0;
    uint8_t Difficulty = 0;
    uint8_t Players = 1;
};

struct TReplayStageRecord {
    int32_t Seed = 0;
    int32_t StreamOffset = 0;
    uint16_t AvgFps = 0;  // frames per second x 128
    int32_t Score[2] = {0, 0};
    uint8_t Hp[2] = {0, 0};
    int16_t Items[2] = {0, 0};
};

class TReplay {
public:
    static constexpr int32_t StageCount = 6;
    static constexpr size_t HeaderSize = 20;
    static constexpr size_t BlockSize = 172;
    static constexpr size_t FileHeadSize = HeaderSize + BlockSize;
    static constexpr int32_t Version = 12817;

    TReplay();

    void BeginGame(TReplayHeader& header, TReplayStageRecord& stage);
    void ProcessKeys(TKeyBlock& held, TKeyBlock& pressed);
    void NextStage(const TReplayStageRecord& stage);
    void SetStopped(bool stopped);
    // Counts one measured rate into the stage's average. The stage's HUD calls it once a second,
    // when its frame counter turns over, rather than every frame: each count is then one second
    // of play, and the average weighs slow and fast seconds alike.
    void CountFps(int32_t fps);
    // first = last saves that stage alone. False when nothing was written.
    bool SaveToFile(const std::string& fileName, uint8_t first, uint8_t last);
    // HasData tells whether the file was taken; a refused file leaves no replay.
    void LoadFromFile(const std::string& fileName);
    void Reserve(int32_t size);

    // The bytes of a file of stages first..last; false (and bytes empty) when there is no such
    // recording.
    bool BuildFile(uint8_t first, uint8_t last, std::string& bytes) const;
    // Takes the file's contents when they pass every check; otherwise the recorder stays as it was.
    bool LoadFromMemory(const uint8_t* data, size_t size);
    // Why a file's contents are refused; null when they are fine.
    static const char* FileError(const uint8_t* data, size_t size);

    // The first 192 bytes of a file.
    char Magic[4];
    uint8_t HeaderLength;
    int32_t FileVersion;
    uint8_t Characters;
    uint8_t FirstStage;
    uint8_t LastStage;
    uint8_t Difficulty;
    uint8_t Players;
    uint8_t BlockLength;
    TReplayStageRecord Stage[StageCount];

    int32_t PlayStage;
    uint8_t HasData;
    int32_t StreamEnd;
    int32_t Capacity;
    uint8_t Playback;
    uint8_t Stopped;
    std::vector<uint8_t> Stream;
    int32_t Pos;
    int32_t RunCount;
    uint8_t FirstPair;
    int32_t FpsHistogram[31];
};
