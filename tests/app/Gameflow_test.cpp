// The game from its boot on its own screens and data, headless: the title, the character select
// and the first stage, driven by the keys a player presses; and whole games through the stages,
// the ending, the ranking and the replay screens, with the recorded games' scripted player.
#include "app/Unit1.h"

#include "frontend/Menutable.h"
#include "frontend/Tstitle.h"
#include "frontend/Tstitlebase.h"
#include "harness/Gamescript.h"
#include "harness/Harness.h"

#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/Musicstream.h"
#include "platform/Path.h"
#include "platform/Window.h"
#include "shell/Globals.h"
#include "shell/Hiscore.h"
#include "shell/Keyinputex.h"
#include "shell/Mymath.h"
#include "stages/sunset/Tsstageyuyake.h"
#include "support/Currentfolder.h"
#include "support/Stepclock.h"
#include "support/Tempfolder.h"
#include "world/Enemyboss.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Replay.h"
#include "world/Statehash.h"
#include "world/Tsstagebase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int ShotKey = 65;   // A, player 1's Shot and menus' decide

class GameFlowRealTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application.Title = ApplicationTitle;
        Clock.PerTick = 1;
        SetClockSource(&Clock);
        UseSilentAudio(&Audio);
        UseSilentMusic(true);
        SetInputSource(&Input);
        // The game's data tree as the current folder, with a settings folder of the test's own.
        std::error_code error;
        for (const char* part : {"bmp", "se", "data", "bgm"})
            std::filesystem::create_directory_symlink(std::string(LMV_GAME_DIR) + "/" + part, Folder.File(part), error);
        std::filesystem::create_directory(Folder.File("user"), error);
        SetProgramFolder(Folder.Path);
        Here.reset(new TCurrentFolder(Folder.Path));
        ASSERT_TRUE(Here->Entered);
        Form.reset(new TForm1(&Window));
    }

    void TearDown() override
    {
        Form.reset();
        Here.reset();
        SetProgramFolder(std::string());
        SetInputSource(nullptr);
        UseSilentMusic(false);
        UseSilentAudio(nullptr);
        SetClockSource(nullptr);
    }

    void Step()
    {
        bool done = true;
        Form->ApplicationEvents1Idle(done);
    }

    // Presses Shot every few steps until the form is in state, at most steps steps.
    bool ShootUntil(uint8_t state, int steps)
    {
        for (int i = 0; i < steps && Form->State != state; i++) {
            Input.SetKey(ShotKey, i % 8 < 2);
            Step();
        }
        Input.SetKey(ShotKey, false);
        return Form->State == state;
    }

    // The settings file the form reads at its boot.
    void WriteSettings(int difficulty)
    {
        std::ofstream(Folder.File("user/config.ini")) << "[Option]\nDifficulty=" << difficulty << "\nBG=2\n";
    }

    void Tap(int key)
    {
        Input.SetKey(key, true);
        Step();
        Input.SetKey(key, false);
        Step();
    }

    // The title's menu to row, decided on, and the title faded out.
    bool ChooseOnTitle(int32_t row)
    {
        for (int i = 0; i < 600 && !(Form->State == ssTitle && Menu() && Menu()->Cursor == row); i++)
            Tap(KeyInput1->Config[kcKeyDown]);
        if (!Menu() || Menu()->Cursor != row)
            return false;
        Tap(ShotKey);
        for (int i = 0; i < 600 && Form->State == ssTitle; i++)
            Step();
        return Form->State != ssTitle;
    }

    void ReleaseKeys()
    {
        for (TKeyInputEx* reader : {KeyInput1, KeyInput2})
            for (int k = kcKeyUp; k < KeyConfigCount; k++)
                Input.SetKey(reader->Config[k], false);
    }

    TMenuTable* Menu() const
    {
        TSTitleBase* screen = dynamic_cast<TSTitleBase*>(Form->Scene);
        return screen ? screen->Menu : nullptr;
    }

    // What a game through the stages saw: the state hash after each stage's first frame and on
    // the frame its boss was beaten (the recording's end within the stage), and the stages played.
    struct TGameLog {
        std::vector<uint64_t> StageStarts;
        std::vector<uint64_t> BossBeaten;
        std::vector<int32_t> Stages;
        int32_t Frames = 0;
        // Each player's score, crystals and secrets gained in each stage cleared.
        std::vector<TStageRecord> Gained[2];
    };

    // Plays stage after stage until the state machine leaves them (the ending, the ranking) or
    // frames run out: the recorded games' scripted player at the keys, drawing skipped, and the
    // players kept alive as in the recorded games. A playback gets only the moves and Shot of the
    // same script, as the other buttons are its Cancel; it reads none of them until the recording
    // of the stage ends with its boss, and from there the game gets the same.
    TGameLog PlayStages(int32_t characters[2], int32_t frames, bool playback)
    {
        TGameLog log;
        TInputScript script;
        std::string error;
        if (!script.Parse(WeaveScript(MaxStageFrames, characters), error))
            return log;
        TScene* seen = nullptr;
        int32_t frame = 0;
        int32_t startHp[2] = {0, 0};
        bool beaten = false;
        // The centre of the stage-clear wipe is the last game's boss's, which the world's hash sees:
        // both runs start from the centre of a world just made.
        GameObj->TransitionCenterX = GameObj->TransitionCenterY = 0;
        for (; log.Frames < frames; log.Frames++) {
            if (Form->State == ssNextStage) {
                // The next stage may come at the address of the last.
                seen = nullptr;
                // The effects' random table is read from wherever the screens and frames before
                // left it (a stage's end runs on live keys, which differ), and the world's hash
                // sees the effects: both runs read it alike from each stage's making on.
                TMyMath::Index = 0;
                Step();
                continue;
            }
            if (Form->State != ssStage)
                break;
            TSStageBase* stage = dynamic_cast<TSStageBase*>(Form->Scene);
            if (!stage)
                break;
            if (Form->Scene != seen) {
                seen = Form->Scene;
                frame = 0;
                for (int32_t i = 0; i < 2; i++)
                    startHp[i] = Players[i] ? Players[i]->Hp : 0;
                log.Stages.push_back(Form->StageNo);
                beaten = false;
            }
            frame++;
            TKeyInputEx* readers[2] = {KeyInput1, KeyInput2};
            for (int32_t p = 0; p < GameObj->PlayerCount; p++) {
                const uint32_t buttons = SteerAtBoss(*stage, p, script.Buttons(frame, p));
                for (int b = kbUp; b <= kbRight; b++)
                    Input.SetKey(readers[p]->Config[kcKeyUp + b], (buttons >> b) & 1);
                const int game[] = {kbShot, kbCharge, kbCrystal, kbDisguise};
                for (int k = 0; k < (playback || beaten ? 1 : 4); k++)
                    Input.SetKey(readers[p]->Config[kcKeyShot + k], (buttons >> game[k]) & 1);
            }
            GameObj->FrameSkip = 2;
            Step();
            if (frame == 1)
                log.StageStarts.push_back(WorldStateHash(stage));
            for (int32_t i = 0; i < 2; i++)
                if (Players[i] && Players[i]->Hp < startHp[i])
                    Players[i]->Hp = startHp[i];
            if (Form->State != ssStage && Form->State != ssPause)
                for (int32_t i = 0; i < GameObj->PlayerCount; i++) {
                    TStageRecord gained;
                    gained.Score = Players[i]->Score - Players[i]->StageStartScore;
                    gained.Chara = Players[i]->CharacterId;
                    gained.Item = Players[i]->StageCrystals;
                    gained.Secret = Players[i]->StageSecrets;
                    log.Gained[i].push_back(gained);
                }
            if (!beaten && Form->State == ssStage && stage->Boss && stage->Boss->State >= 99) {
                beaten = true;
                log.BossBeaten.push_back(WorldStateHash(stage));
            }
        }
        ReleaseKeys();
        return log;
    }

    // Presses Shot for both players every few steps until the form is in state.
    bool BothShootUntil(uint8_t state, int steps)
    {
        for (int i = 0; i < steps && Form->State != state; i++) {
            Input.SetKey(KeyInput1->Config[kcKeyShot], i % 8 < 2);
            Input.SetKey(KeyInput2->Config[kcKeyShot], i % 8 >= 4 && i % 8 < 6);
            Step();
        }
        ReleaseKeys();
        return Form->State == state;
    }

    void WholeGame(int difficulty, int players, int lastStage)
    {
        Form.reset();
        WriteSettings(difficulty);
        Form.reset(new TForm1(&Window));
        for (int i = 0; i < 3; i++)
            Step();
        ASSERT_EQ(Form->State, ssTitle);
        ASSERT_EQ(GameObj->Difficulty, difficulty);
        ASSERT_TRUE(ChooseOnTitle(players == 2 ? trTwoPlayers : trOnePlayer));
        ASSERT_TRUE(BothShootUntil(ssNextStage, 2400));
        int32_t characters[2] = {0, 0};
        for (int32_t i = 0; i < players; i++) {
            ASSERT_NE(Players[i], nullptr);
            characters[i] = Players[i]->CharacterId;
        }

        const TGameLog game = PlayStages(characters, 6 * MaxStageFrames, false);
        ASSERT_EQ(Form->State, ssEnding) << "the game stopped in state " << int(Form->State) << " after stages "
                                         << game.Stages.size();
        std::vector<int32_t> stages;
        for (int32_t s = 1; s <= lastStage; s++)
            stages.push_back(s);
        EXPECT_EQ(game.Stages, stages);
        ASSERT_EQ(game.StageStarts.size(), size_t(lastStage));
        EXPECT_EQ(game.BossBeaten.size(), size_t(lastStage));
        int32_t scores[2] = {0, 0};
        for (int32_t i = 0; i < players; i++) {
            scores[i] = Players[i]->Score;
            EXPECT_GT(scores[i], 0);
            ASSERT_EQ(game.Gained[i].size(), size_t(lastStage));
        }

        // The ending, then the names: Shot takes the first letter in every cell and the end.
        ASSERT_TRUE(BothShootUntil(ssRanking, 20000));
        ASSERT_TRUE(BothShootUntil(ssTitle, 3000));
        // What the records should hold, from what the game earned.
        std::vector<int32_t> ranked(scores, scores + players);
        std::sort(ranked.rbegin(), ranked.rend());
        for (size_t r = 0; r < ranked.size(); r++) {
            EXPECT_EQ(HiScore->RankScore[r], ranked[r]);
            EXPECT_EQ(HiScore->Name[r].substr(0, 1), "A") << HiScore->Name[r];
            EXPECT_EQ(HiScore->RankStage[r], lastStage + 1);
        }
        TStageRecord best[StageCount];
        for (int32_t i = 0; i < players; i++)
            for (int32_t s = 0; s < lastStage; s++) {
                const TStageRecord& g = game.Gained[i][size_t(s)];
                if (g.Score > best[s].Score) {
                    best[s].Score = g.Score;
                    best[s].Chara = g.Chara;
                }
                best[s].Item = std::max(best[s].Item, g.Item);
                best[s].Secret = std::max(best[s].Secret, g.Secret);
            }
        for (int32_t s = 0; s < StageCount; s++) {
            SCOPED_TRACE(s + 1);
            EXPECT_EQ(HiScore->StageBest[s].Score, best[s].Score);
            EXPECT_EQ(HiScore->StageBest[s].Chara, best[s].Chara);
            EXPECT_EQ(HiScore->StageBest[s].Item, best[s].Item);
            EXPECT_EQ(HiScore->StageBest[s].Secret, best[s].Secret);
        }

        // The replay into the first slot, all its stages.
        ASSERT_TRUE(ChooseOnTitle(trSaveReplay));
        ASSERT_TRUE(ShootUntil(ssTitle, 3000));
        std::vector<std::string> saved;
        for (const auto& entry : std::filesystem::directory_iterator(Folder.File("user")))
            if (entry.path().filename().string().find("_0.dat") != std::string::npos)
                saved.push_back(entry.path().string());
        ASSERT_EQ(saved.size(), 1u);
        std::ifstream in(saved[0], std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string file = bytes.str();
        // For a look with replayinfo (tests/app/wholegame_replayinfo.sh).
        if (const char* keep = std::getenv("LMV_WHOLEGAME_REPLAY")) {
            const char* const names[] = {"easy", "normal", "expert"};
            std::ofstream(std::string(keep) + "/" + names[difficulty] + "_" + std::to_string(players) + "p.dat",
                std::ios::binary) << file;
        }
        const uint8_t* data = reinterpret_cast<const uint8_t*>(file.data());
        EXPECT_EQ(TReplay::FileError(data, file.size()), nullptr);
        TReplay read;
        ASSERT_TRUE(read.LoadFromMemory(data, file.size()));
        EXPECT_EQ(read.FirstStage, 0);
        EXPECT_EQ(read.LastStage, lastStage - 1);
        EXPECT_EQ(read.Players, players);
        EXPECT_EQ(read.Difficulty, difficulty);

        // Loaded on the load screen and played back from the first stage.
        Replay->HasData = 0;
        ASSERT_TRUE(ChooseOnTitle(trLoadReplay));
        ASSERT_TRUE(ShootUntil(ssTitle, 3000));
        ASSERT_NE(Replay->HasData, 0);
        ASSERT_TRUE(ChooseOnTitle(trReplay));
        ASSERT_EQ(Form->State, ssNextStage);
        ASSERT_NE(Replay->Playback, 0);
        const TGameLog playback = PlayStages(characters, 6 * MaxStageFrames, true);
        EXPECT_EQ(playback.Stages, game.Stages);
        EXPECT_EQ(playback.StageStarts, game.StageStarts);
        EXPECT_EQ(playback.BossBeaten, game.BossBeaten);
        for (int32_t i = 0; i < players; i++) {
            ASSERT_NE(Players[i], nullptr);
            EXPECT_EQ(Players[i]->Score, scores[i]);
        }

        // A playback records nothing; the score file holds what the game earned.
        ASSERT_TRUE(BothShootUntil(ssTitle, 3000));
        std::vector<std::string> names(HiScore->Name, HiScore->Name + ranked.size());
        Form->Close();
        THiScore stored;
        stored.Load(difficulty);
        for (size_t r = 0; r < ranked.size(); r++) {
            EXPECT_EQ(stored.RankScore[r], ranked[r]);
            EXPECT_EQ(stored.Name[r], names[r]);
        }
        for (int32_t s = 0; s < StageCount; s++) {
            EXPECT_EQ(stored.StageBest[s].Score, best[s].Score);
            // A count above the stage's cap reads back as none, and the scripted players, kept
            // alive, collect more than some stages' caps.
            EXPECT_EQ(stored.StageBest[s].Item, best[s].Item > ItemCaps[difficulty][s] ? 0 : best[s].Item);
        }
    }

    static constexpr int32_t MaxStageFrames = 40000;

    TStepClock Clock;
    TSilentAudioRecord Audio;
    TFakeInput Input;
    TTempFolder Folder;
    THeadlessWindow Window;
    std::unique_ptr<TCurrentFolder> Here;
    std::unique_ptr<TForm1> Form;
};

TEST_F(GameFlowRealTest, TheFirstChoicesLeadFromTheTitleIntoTheFirstStage)
{
    for (int i = 0; i < 3; i++)
        Step();
    ASSERT_EQ(Form->State, ssTitle);
    ASSERT_NE(Form->Scene, nullptr);

    ASSERT_TRUE(ShootUntil(ssPlayerSelect, 600));
    ASSERT_TRUE(ShootUntil(ssStage, 1200));
    ASSERT_NE(Players[0], nullptr);
    EXPECT_EQ(Players[1], nullptr);
    EXPECT_EQ(Form->StageNo, 1);
    ASSERT_NE(dynamic_cast<TSStageYuyake*>(Form->Scene), nullptr);

    // The stage runs on by itself, its player in play.
    const int32_t start = Form->Scene->FrameCount;
    for (int i = 0; i < 300 && Form->State == ssStage; i++)
        Step();
    EXPECT_EQ(Form->State, ssStage);
    EXPECT_EQ(Form->Scene->FrameCount, start + 300);
    EXPECT_GT(Players[0]->Hp, 0);
}

// The whole game, as players would play it, on the settings' difficulty: the title, the stages
// to the ending, the names in the ranking; then its replay saved into a slot, loaded on the load
// screen and played back from the title, which must repeat the game at every stage start and
// where each boss is beaten. The ranking, the stage records and the score file then hold what
// the game earned.
TEST_F(GameFlowRealTest, AnExpertGameRunsToTheEndingAndItsSavedReplayRepeatsIt)
{
    WholeGame(2, 1, 6);
}

// Easy ends after the fifth stage.
TEST_F(GameFlowRealTest, AnEasyGameEndsAfterTheFifthStageAndItsSavedReplayRepeatsIt)
{
    WholeGame(0, 1, 5);
}

TEST_F(GameFlowRealTest, ATwoPlayerGameOnOneMachineRunsToTheEndingAndItsSavedReplayRepeatsIt)
{
    WholeGame(1, 2, 6);
}

} // namespace
