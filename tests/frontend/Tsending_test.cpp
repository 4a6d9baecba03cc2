/*
 * Plays the ending screen frame by frame and checks its texts, picture, script position and way
 * out. Start sets the difficulty and writes the script file before the screen is built, because
 * Init loads it; Texts, Wait and Press then run the frames. A press moves the script on, and
 * passing an Action line steps the picture. Once the script is over, the next press starts the
 * closing transition, and the screen answers 1 on the sixth frame after it. On difficulty 0 the
 * first press already does that. The last test has no screen and compares the script files in the
 * game's own data.
 */
#include "frontend/Tsending.h"

#include "frontend/Menuscreen.h"
#include "platform/Keycodes.h"
#include "support/Bmpfile.h"
#include "support/Currentfolder.h"
#include "world/Eventscript.h"
#include "world/Gameobj.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const int32_t Player2Cancel = 'K';
const char* const Folders[3] = {"Japanese", "German", "Chinese"};

// Talk lines with the pictures' two Action lines between them.
const char* const TwoActions = "Talk,0,one\nTalk,1,two\nAction,0,\nTalk,2,three\nAction,0,\nTalk,3,four\n";

class TsendingTest : public TMenuScreenOf<TSEnding> {
protected:
    void SetUp() override
    {
        TMenuScreenOf::SetUp();
        // The screen is meant to find its data under the current folder, so the test's folder is
        // entered before any screen is started.
        Here.reset(new TCurrentFolder(Folder.Path));
        ASSERT_TRUE(Here->Entered);
        std::filesystem::create_directories(Folder.File("data/Japanese"));
        Reader2.reset(new TKeyInputEx);
        Reader2->Init(1);
        // Its own key, so that a press reaches player 2 alone.
        Reader2->Config[kcKeyCharge] = Player2Cancel;
        KeyInput2 = Reader2.get();
    }

    void TearDown() override
    {
        // The screen is dropped first, while player 2's reader and the current folder are still
        // there.
        Screen.reset();
        KeyInput2 = nullptr;
        Reader2.reset();
        Here.reset();
        TMenuScreenOf::TearDown();
    }

    void Start(int8_t difficulty, const std::string& script = TwoActions)
    {
        // The base Start creates the screen and calls Init, so the difficulty and the script have
        // to be in place before it. The same world serves every Start of a test.
        World->Difficulty = difficulty;
        Folder.Write("data/Japanese/evt_Ending.txt", script);
        TMenuScreenOf::Start();
    }

    // The GDI texts of one frame; an outlined text's repeated draws count once.
    std::vector<std::string> Texts()
    {
        // Old draws are cleared so that the list holds this frame alone. Each call therefore costs
        // one frame, and it must be one that does not close the screen.
        Window.Display.TextDraws.clear();
        EXPECT_EQ(Run(), 0);
        std::vector<std::string> texts;
        // Only neighbouring repeats are merged; a text drawn again after a different one would be
        // listed twice.
        for (const TTextDraw& draw : Window.Display.TextDraws)
            if (texts.empty() || texts.back() != draw.Text)
                texts.push_back(draw.Text);
        return texts;
    }
    // Frames enough apart that a press is never taken for the quick double press.
    void Wait()
    {
        for (int i = 0; i < 15; i++)
            ASSERT_EQ(Run(), 0);
    }
    int32_t Press(int key)
    {
        Keys.Press(key);
        const int32_t result = Run();
        // The key is let go only after the frame, so another frame has to run before the same key
        // can count as newly pressed.
        Keys.Release(key);
        return result;
    }
    const TSpriteData& Picture() const { return World->Sprites[Screen->PictureSprite]; }

    std::unique_ptr<TCurrentFolder> Here;
    std::unique_ptr<TKeyInputEx> Reader2;
};

TEST_F(TsendingTest, InitFadesFromWhiteAndCentresThePictureSeries)
{
    // Three pictures of different sizes tell the series' files apart.
    std::filesystem::create_directories(Folder.File("bmp"));
    // The sizes run 10 by 4, 11 by 5 and 12 by 6, so the slot sizes below prove that each file
    // went to its own place in order.
    for (int32_t j = 0; j < 3; j++) {
        const std::string name = std::string("bmp/Ending0") + char('0' + j) + ".bmp";
        Folder.Write(name, SolidBmp(10 + j, 4 + j, TPixel{9, 9, 9}));
    }
    for (int8_t difficulty : {int8_t(0), int8_t(1), int8_t(2)}) {
        SCOPED_TRACE(int(difficulty));
        Start(difficulty);
        EXPECT_EQ(World->TransitionMode, 2);
        EXPECT_EQ(World->TransitionLevel, 0);
        EXPECT_EQ(World->TransitionStep, 50);
        for (int32_t j = 0; j < 3; j++) {
            EXPECT_EQ(Display->SlotWidth(Screen->TplPicture.Image + j), 10 + j);
            EXPECT_EQ(Display->SlotHeight(Screen->TplPicture.Image + j), 4 + j);
        }
        ASSERT_NE(Screen->PictureSprite, 0);
        EXPECT_EQ(World->SlotGroup[Screen->PictureSprite], 6);
        // The picture takes the last free place of group 6. The world outlives the rounds, so that
        // place has to be free again at each Init.
        EXPECT_EQ(World->FreeCount(6), 0);
        EXPECT_EQ(Picture().X, 256 * 128);
        EXPECT_EQ(Picture().Y, 138 * 128);
        EXPECT_EQ(Picture().Frame, 0);
        // Mode 1 keeps the picture hidden, as on difficulty 0, and mode 2 shows it.
        EXPECT_EQ(Picture().DrawMode, difficulty == 0 ? 1 : 2);
        EXPECT_EQ(Screen->Script->Running, 1);
        EXPECT_EQ(Screen->Script->LineCount, 6);
    }
}

TEST_F(TsendingTest, NormalPlaysTheScriptStepsThePicturesAndLeavesOnlyAfterIt)
{
    for (int8_t difficulty : {int8_t(1), int8_t(2)}) {
        SCOPED_TRACE(int(difficulty));
        Start(difficulty);
        EXPECT_EQ(Texts(), (std::vector<std::string>{"Congratulations", "one"}));
        // The outline first, then the text in its own colour.
        const std::vector<TTextDraw>& draws = Window.Display.TextDraws;
        // The script line is the last draw of the frame, so the one before it is the title in its
        // own colour, drawn after its outline.
        ASSERT_GE(draws.size(), 3u);
        EXPECT_EQ(draws[0].Color, 0x3278u);
        EXPECT_EQ(draws[draws.size() - 2].Color, 0x5AFFD5u);

        struct {
            const char* Line;
            int32_t Frame;
        } const steps[] = {{"two", 0}, {"three", 1}, {"four", 2}};
        // The press to "two" passes no Action line and keeps picture 0. The presses to "three" and
        // "four" pass one each and give pictures 1 and 2.
        for (const auto& step : steps) {
            Wait();
            ASSERT_EQ(Press(VK_SHIFT), 0);
            EXPECT_EQ(Picture().Frame, step.Frame) << step.Line;
            EXPECT_EQ(Texts(), (std::vector<std::string>{"Congratulations", step.Line}));
            EXPECT_EQ(Picture().DrawMode, 2) << step.Line;
            // A negative step would mean that the press had already begun to close the screen.
            EXPECT_GE(World->TransitionStep, 0) << step.Line;
        }

        // Past the last line: the script ends, the picture goes and the closing line stays.
        Wait();
        ASSERT_EQ(Press(VK_SHIFT), 0);
        EXPECT_EQ(Screen->Script->Running, 0);
        EXPECT_EQ(Texts(), (std::vector<std::string>{"Congratulations"}));
        EXPECT_EQ(Picture().DrawMode, 1);
        // The end of the script does not close the screen by itself; thirty frames without a press
        // must all answer 0.
        for (int i = 0; i < 30; i++)
            ASSERT_EQ(Run(), 0);

        ASSERT_EQ(Press(VK_SHIFT), 0);
        EXPECT_EQ(World->TransitionMode, 1);
        EXPECT_EQ(World->TransitionStep, -50);
        EXPECT_EQ(Answer(), std::make_pair(1, 6));
    }
}

TEST_F(TsendingTest, EasyNeverShowsThePictureAndTheFirstPressLeaves)
{
    Start(0);
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(Texts(), (std::vector<std::string>{"Congratulations"}));
        EXPECT_EQ(Picture().DrawMode, 1);
    }
    ASSERT_EQ(Press(VK_SHIFT), 0);
    EXPECT_EQ(World->TransitionStep, -50);
    EXPECT_EQ(Screen->Script->Cursor, 0);
    EXPECT_EQ(Answer(), std::make_pair(1, 6));
    EXPECT_EQ(Picture().DrawMode, 1);
}

TEST_F(TsendingTest, CongratulationsIsTheEndingsOwnLargeTitle)
{
    // On Easy nothing after the title sets a text style of its own.
    Start(0);
    ASSERT_EQ(Texts(), (std::vector<std::string>{"Congratulations"}));
    const TTextStyle& style = World->TextStyle;
    EXPECT_EQ(style.Height, 56);
    EXPECT_EQ(style.Weight, 400);
    EXPECT_EQ(style.Color, 0x5AFFD5);
    EXPECT_EQ(style.Centered, 1);
    EXPECT_EQ(style.Outline, 1);
    EXPECT_EQ(style.OutlineColor, 0x3278);
    EXPECT_EQ(style.CharSet, 128);
}

TEST_F(TsendingTest, EitherPlayersClickOrCancelAdvancesAlike)
{
    struct {
        const char* Name;
        int Key;
    } const keys[] = {{"1p click", VK_SHIFT}, {"1p cancel", VK_CONTROL}, {"2p cancel", Player2Cancel}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Name);
        Start(1);
        ASSERT_EQ(Run(), 0);
        for (int32_t cursor : {1, 3, 5}) {
            Wait();
            ASSERT_EQ(Press(k.Key), 0);
            EXPECT_EQ(Screen->Script->Cursor, cursor);
        }
        EXPECT_EQ(Picture().Frame, 2);
        Wait();
        // Two presses remain after the last line: this one ends the script and the next one
        // leaves.
        ASSERT_EQ(Press(k.Key), 0);
        Wait();
        ASSERT_EQ(Press(k.Key), 0);
        EXPECT_EQ(Answer(), std::make_pair(1, 6));
    }
}

TEST_F(TsendingTest, OnlyAPressThatPassesAnActionLineStepsThePicture)
{
    struct {
        const char* Name;
        const char* Script;
        bool Quick;  // the press comes right after the first
        int32_t Frame;
        bool Running;
    } const cases[] = {
        // The player (character 0 without speakers) sees A; the press skips the Action of B's place.
        {"skipped alternative", "If,0,\nTalk,0,A\nAction,0,\nTalk,1,C\nTalk,1,D\n", false, 0, true},
        {"other alternative", "If,5,\nTalk,0,A\nAction,0,\nTalk,1,C\nTalk,1,D\n", false, 0, true},
        {"after the alternatives", "If,0,\nTalk,0,A\nTalk,0,B\nAction,0,\nTalk,1,C\n", false, 1, true},
        // The quick double press ends the script before the Action line is reached.
        {"double press", "Talk,0,A\nTalk,0,B\nAction,0,\nTalk,1,C\n", true, 0, false},
        // An Action line at the very end still steps; the script ends on the next frame.
        {"action last", "Talk,0,A\nAction,0,\n", false, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Start(1, c.Script);
        Wait();
        ASSERT_EQ(Press(VK_SHIFT), 0);
        // The single frame between lets the key be seen as up, and the second press comes two
        // frames after the first, well short of the fifteen that Wait puts between presses.
        if (c.Quick) {
            ASSERT_EQ(Run(), 0);
            ASSERT_EQ(Press(VK_SHIFT), 0);
        }
        EXPECT_EQ(Picture().Frame, c.Frame);
        EXPECT_EQ(Screen->Script->Running != 0, c.Running);
    }

    // More Action lines than pictures: the last picture stays.
    Start(1, "Talk,0,A\nAction,0,\nTalk,0,B\nAction,0,\nTalk,0,C\nAction,0,\nTalk,0,D\n");
    // Three Action lines are passed, but the pictures are numbered 0 to 2, so the frame goes 1, 2
    // and then stays at 2.
    for (int i = 0; i < 3; i++) {
        Wait();
        ASSERT_EQ(Press(VK_SHIFT), 0);
    }
    EXPECT_EQ(Picture().Frame, 2);
}

TEST_F(TsendingTest, WithoutItsScriptOrPicturesTheEndingStillCloses)
{
    // Start is not used here because it would write a script file. The folder holds no script and
    // no pictures when Init runs.
    World->Difficulty = 1;
    Screen.reset(new TSEnding);
    Screen->Init(0);
    EXPECT_EQ(Screen->Script->LineCount, 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Congratulations"}));
    EXPECT_EQ(Picture().DrawMode, 1);
    Wait();
    // With no lines to play, a single press leaves even on difficulty 1, where the script would
    // otherwise have to finish first.
    ASSERT_EQ(Press(VK_SHIFT), 0);
    EXPECT_EQ(Answer(), std::make_pair(1, 6));
}

// The ending's script as the data tree ships it: every language has the same lines, and the
// two Action lines step through the three pictures.
TEST(TsendingDataTest, TheShippedScriptsMatchAcrossLanguages)
{
    TGameObj world;
    TGameObj* const saved = GameObj;
    // Load works with the global game object, so a plain one stands in for it, and its Language
    // selects which folder the script is read from.
    GameObj = &world;
    {
        // The inner block ends the scripts and the folder change while world is still the global
        // object; the saved pointer is put back after that.
        TCurrentFolder here(LMV_GAME_DIR);
        ASSERT_TRUE(here.Entered);
        TEventScript scripts[3];
        for (int32_t language = 0; language < 3; language++) {
            SCOPED_TRACE(Folders[language]);
            world.Language = language;
            scripts[language].Load("evt_Ending.txt");
            EXPECT_GT(scripts[language].LineCount, 2);
            for (const std::string& name : scripts[language].SpeakerNames)
                EXPECT_FALSE(name.empty());
        }
        int32_t actions = 0;
        for (int32_t i = 0; i < scripts[0].LineCount; i++) {
            const TEventScript::TEventData& line = scripts[0].Lines[i];
            // Kind 2 marks an Action line and Kind 1 a Talk line. The comparison yields 0 or 1, so
            // the sum is the number of Action lines.
            actions += line.Kind == 2;
            if (line.Kind == 1) {
                EXPECT_FALSE(line.Text.empty()) << i;
            }
            for (int32_t language = 1; language < 3; language++) {
                // The count is asserted before Lines is indexed, so a shorter translation stops
                // the test instead of being read past its end.
                ASSERT_EQ(scripts[language].LineCount, scripts[0].LineCount) << Folders[language];
                EXPECT_EQ(scripts[language].Lines[i].Kind, line.Kind) << Folders[language] << " " << i;
                EXPECT_EQ(scripts[language].Lines[i].Arg, line.Arg) << Folders[language] << " " << i;
            }
        }
        // The picture starts at 0, so two steps are just enough to reach the third one.
        EXPECT_EQ(actions, 2);
    }
    GameObj = saved;
}

} // namespace
