// Runs one stage headless, as the game would between two stage screens: a memory display, a fake
// clock, the input readers fed from a script of frame ranges and buttons, the replay recorder,
// and a test player per player. Tests and the stagerun tool drive it frame by frame.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Window.h"

class TDDrawObj;
class TGameObj;
class TKeyInputEx;
class TPlayerBase;
class TReplay;
class TSStageBase;
class TTestPlayer;

// Which buttons are held on which frames:
//   # a comment
//   FROM[-TO] [p1|p2] BUTTON ...     BUTTON: up down left right shot charge crystal disguise pause
class TInputScript {
public:
    // False with the line and what is wrong in error.
    bool Parse(const std::string& text, std::string& error);
    // Bit b set for button b (TKeyButton) held by player 0 or 1 on that frame.
    uint32_t Buttons(int32_t frame, int32_t player) const;

private:
    struct TSpan {
        int32_t From, To, Player;
        uint32_t Buttons;
    };
    std::vector<TSpan> Spans;
};

struct THarnessConfig {
    uint32_t ClockStart = 1000;  // the recording's seed is the clock at the game's start
    int32_t Difficulty = 1;
    int32_t Players = 1;
    int32_t Characters[2] = {0, 1};
    int32_t StageNo = 1;
    int32_t Frames = 600;        // at most; a stage that ends stops the run
    int32_t BG = 2;
    bool Playback = false;       // play back what the recorder holds instead of recording
    bool RealCharacters = false; // the characters themselves (MakeCharacter) instead of test players
    // Between frames the players get their hit points back, so that a scripted player lives to see
    // the stage's end. Nothing else changes: a game recorded with it plays back only with it.
    bool KeepAlive = false;
    // The crystals each player brings, as a game started at this stage brings its stage records'
    // (the shot level follows them, as at the start of a game). A playback takes the recording's.
    int32_t Crystals[2] = {0, 0};
};

// One picture of many frames of a run, each at half size in rows of six, for a look at a whole
// game at once.
class TContactSheet {
public:
    void Add(const TShownPicture& frame);
    // Answers false when nothing was added or the file cannot be written.
    bool Write(const std::string& path) const;
    size_t Count() const { return Tiles.size(); }
    void Clear() { Tiles.clear(); }

    static constexpr int32_t Columns = 6;
    static constexpr int32_t TileWidth = 256;
    static constexpr int32_t TileHeight = 192;

private:
    std::vector<std::vector<uint32_t>> Tiles;
};

class THarness {
public:
    // Runs in a temporary folder of its own holding "data\enc_" + key + ".txt" with the
    // timetable given, and the game's pictures when gameFolder names a data tree.
    explicit THarness(const std::string& key = "Test", const std::string& timetable = "",
        const std::string& gameFolder = "");
    ~THarness();
    THarness(const THarness&) = delete;
    THarness& operator=(const THarness&) = delete;

    // each is called after every frame with its number (from 1) and the stage's result; the run
    // ends after a result of 2 or -1. Answers the last result.
    int32_t Run(const THarnessConfig& config, TSStageBase* stage, const TInputScript& script,
        const std::function<void(int32_t frame, int32_t result, TSStageBase& stage)>& each);
    // The frame last shown, as a PNG file.
    bool WriteShownFrame(const std::string& path);

    std::string Folder;
    // The game's dialogue and the stage's other timetables (stage 1 has one for two players), from
    // the game's data tree beside the harness's own.
    void LinkGameData(const std::string& game) const;
    // The frame the recorder stopped at (a beaten boss, the game over) in the last run; 0 while it
    // kept recording to the end.
    int32_t StoppedFrame = 0;
    TFakeClock Clock;
    TFakeInput Input;
    THeadlessWindow Window;
    std::unique_ptr<TDDrawObj> Display;
    std::unique_ptr<TGameObj> World;
    std::unique_ptr<TKeyInputEx> Reader1;
    std::unique_ptr<TKeyInputEx> Reader2;
    std::unique_ptr<TReplay> Recorder;
    std::unique_ptr<TTestPlayer> Player[2];
    // The players of a run with RealCharacters.
    std::unique_ptr<TPlayerBase> Character[2];
    // When set, what the players hold on a frame: the script's buttons for player p given, the
    // answer is held instead (a scripted player that looks where the boss is).
    std::function<uint32_t(int32_t frame, int32_t player, uint32_t buttons)> Steer;

private:
    std::string SavedFolder;
    void StartGame(const THarnessConfig& config);
    void PressButtons(const TInputScript& script, int32_t frame);
    void RestoreHitPoints();
    // What the players had when the stage began, for KeepAlive.
    int32_t StartHp[2] = {0, 0};
};
