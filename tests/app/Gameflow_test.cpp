// The game from its boot on its own screens and data, headless: the title, the character select
// and the first stage, driven by the keys a player presses.
#include "app/Unit1.h"

#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/Musicstream.h"
#include "platform/Path.h"
#include "platform/Window.h"
#include "shell/Globals.h"
#include "stages/sunset/Tsstageyuyake.h"
#include "support/Currentfolder.h"
#include "support/Stepclock.h"
#include "support/Tempfolder.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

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

} // namespace
