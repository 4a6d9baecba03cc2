/*
 * Runs the game's form headless, one idle step at a time, and checks its start-up, settings file,
 * menu, display switches, screen changes and network set-up. The fixtures build on each other:
 * FormTest puts idle screens into the global maker tables, MenuFlowTest puts in screens that
 * answer scripted results, GameFlowTest adds scripted stages and test players, and NetworkFlowTest
 * adds a played peer. A test queues an answer, a key or a message, steps the form, then reads the
 * form's state and the shell's global objects. Each derived SetUp calls its base first, because
 * the base saves the real makers before they are replaced. The script queues are static, so the
 * fixtures clear them before each test.
 */
#include "app/Unit1.h"

#include "frontend/Tsnetwork.h"
#include "music/Musicobj.h"
#include "platform/Audio.h"
#include "platform/Bytes.h"
#include "platform/Inifile.h"
#include "platform/Input.h"
#include "platform/Keycodes.h"
#include "platform/Musicstream.h"
#include "platform/Path.h"
#include "shell/Ddrawobj.h"
#include "shell/Dsoundobj.h"
#include "shell/Globals.h"
#include "shell/Hiscore.h"
#include "shell/Keyinputex.h"
#include "shell/Tscene.h"
#include "support/Currentfolder.h"
#include "support/Netplay.h"
#include "support/Stepclock.h"
#include "support/Tempfolder.h"
#include "support/Testplayer.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Replay.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include <unistd.h>

namespace {

// The screen a form test runs where it needs none of its own: a cleared frame, and no answer.
class TIdleScreen : public TScene {
public:
    // Presenting a cleared frame makes a step visible as one more entry in Window.Display.Shows,
    // which the display tests count. The answer 0 leaves the state machine where it is.
    int32_t Frame() override
    {
        if (DDraw) {
            DDraw->Clear(0);
            DDraw->Present(Window);
        }
        return 0;
    }
    void Init(int32_t) override {}
};

// A plain function, since the maker tables hold function pointers without any context. The form
// gets a new screen to own and destroys it when it closes.
TScene* MakeIdleScreen() { return new TIdleScreen; }

// A plain TEST without the fixture, so it sees the game's own tables; FormTest puts those back in
// TearDown, which keeps this check independent of the order the tests run in.
TEST(ScreenMakersTest, EveryScreenAndStageHasItsMaker)
{
    for (int kind = 0; kind < ScreenKindCount; kind++)
        EXPECT_NE(ScreenMakers[kind], nullptr) << "screen kind " << kind;
    // Stage numbers index the table directly, so the stages are entries 1 to 6; entry 0 stands for
    // no stage and is not checked.
    for (int n = 1; n <= 6; n++)
        EXPECT_NE(StageMakers[n], nullptr) << "stage " << n;
}

// Base of the form fixtures: a form on a headless window with a stepped clock, silent sound and a
// temporary program folder. It is not created in SetUp, so that a test can first write a settings
// file or make the display fail.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application.Title = ApplicationTitle;
        // Mode 3 spins on the clock's readings.
        Clock.PerTick = 1;
        SetClockSource(&Clock);
        // The silent devices go in before a form exists, because the boot step already creates the
        // sound and music objects.
        UseSilentAudio(&Audio);
        UseSilentMusic(true);
        // The settings and score files are found under the program folder, so this keeps the
        // tests' files inside the temporary one.
        SetProgramFolder(Folder.Path);
        // Made up front so that a test can place config.ini before its form boots. The form also
        // makes the folder when it writes at close, which one test shows by deleting it first.
        ForceDirectories(Folder.File("user"));
        // The form runs idle screens unless a test gives it others; the game's own come back after.
        for (int kind = 0; kind < ScreenKindCount; kind++) {
            // The saving has to come before the replacing, and a derived fixture may put in its
            // own makers only after this SetUp has run, or the restored table would hold test
            // makers.
            SavedMakers[kind] = ScreenMakers[kind];
            ScreenMakers[kind] = MakeIdleScreen;
        }
        // Seven entries, 0 to 6. Entry 0 is saved and put back like the others, whatever it holds.
        for (int n = 0; n < 7; n++) {
            SavedStages[n] = StageMakers[n];
            StageMakers[n] = MakeIdleScreen;
        }
    }

    void TearDown() override
    {
        // The form goes first, while the program folder, the silent devices and the clock it was
        // booted with are still in place. Removed earlier, they would be gone under a form that is
        // still alive.
        Form.reset();
        SetProgramFolder(std::string());
        UseSilentAudio(nullptr);
        UseSilentMusic(false);
        SetClockSource(nullptr);
        // The tables are global and outlive the fixture; without this, later tests would find idle
        // screens in place of the game's.
        for (int kind = 0; kind < ScreenKindCount; kind++)
            ScreenMakers[kind] = SavedMakers[kind];
        for (int n = 0; n < 7; n++)
            StageMakers[n] = SavedStages[n];
    }

    TScreenMaker SavedMakers[ScreenKindCount] = {};
    TScreenMaker SavedStages[7] = {};

    // Takes effect only if called before Boot, since the boot step is what reads the file. After a
    // close it serves to show whether the file is written again.
    void WriteConfig(const std::string& text) { Folder.Write("user/config.ini", text); }
    std::string ConfigText() { return Folder.Read("user/config.ini"); }

    // Creates the form and runs the boot step, which reads the settings.
    void Boot()
    {
        // The new form is constructed before reset destroys the old one, so two would overlap for
        // a moment. Tests that boot in a loop therefore drop the form at the end of each round.
        Form.reset(new TForm1(&Window));
        Step();
        // A failed ASSERT leaves only this helper, not the test that called it; the failure is
        // still reported.
        ASSERT_NE(GameObj, nullptr);
    }

    // One pass of the state machine, as the application's idle event would run it. The value left
    // in done is not looked at.
    void Step()
    {
        bool done = true;
        Form->ApplicationEvents1Idle(done);
    }

    // The names of the checked items among parent's children.
    static std::vector<std::string> Checked(TMenuItem* parent)
    {
        // Only direct children are visited, in menu order. Comparing the whole list shows at once
        // that a radio group has exactly one mark, or none when the setting matches no item.
        std::vector<std::string> names;
        for (int i = 0; i < parent->Count(); i++) {
            if (parent->Item(i)->Checked())
                names.push_back(parent->Item(i)->Name);
        }
        return names;
    }

    // Boot, window style, display.
    void StartUp()
    {
        // Boot leaves the state at ssCreateDisplay with the window style pending. The second step
        // applies the style, and the third makes the display and starts the title.
        Boot();
        Step();
        Step();
        ASSERT_NE(DDraw, nullptr);
    }

    TStepClock Clock;
    TSilentAudioRecord Audio;
    TTempFolder Folder;
    THeadlessWindow Window;
    // Declared last, so that even without TearDown it would be destroyed before the window and the
    // folder above it.
    std::unique_ptr<TForm1> Form;
};

// The menu marks follow the numbers: FullScreen 3 is the fourth size item, 640 x 480 with 16 bits,
// and FPSWait 1 is the second wait item, MMTimer1.
TEST_F(FormTest, NoSettingsFileGivesTheDefaults)
{
    Boot();
    EXPECT_EQ(Form->Window, 1);
    EXPECT_EQ(Form->FullScreen, 3);
    EXPECT_EQ(Form->FPSWait, 1);
    EXPECT_EQ(GameObj->BG, 2);
    EXPECT_FALSE(Form->SEMute1->Checked());
    EXPECT_EQ(Form->BGMDevice, 0);
    EXPECT_EQ(GameObj->Difficulty, 1);
    EXPECT_EQ(GameObj->Language, 0);
    EXPECT_EQ(GameObj->ShowBuffer, 0);
    EXPECT_EQ(Form->TripleBuffer, 0);
    EXPECT_EQ(Form->VRam, 0);
    EXPECT_EQ(GameObj->FrameResolution, 60);
    EXPECT_FALSE(Form->BGMMute1->Checked());
    EXPECT_EQ(Checked(Form->FullScreenSize1), std::vector<std::string>{"N64048016bit1"});
    EXPECT_EQ(Checked(Form->Wait1), std::vector<std::string>{"MMTimer1"});
    EXPECT_EQ(Form->State, ssCreateDisplay);
    // The window style is still pending, so the next step goes to it and the display comes only
    // with the one after.
    EXPECT_EQ(Form->ApplyWindowStyle, 1);
}

// The running value and the stored text may differ: a FrameResolution of 5 runs as 20, yet the
// file must still say 5 after the close. Sections and keys that the form does not know must
// survive as well.
TEST_F(FormTest, OddValuesAreKeptAndWrittenBackUnchanged)
{
    WriteConfig("[Option]\nFrameResolution=5\nFullScreen=4\nFPSWait=7\nSEMute=1\nBGMMute=1\n"
                "[KeyBoardConfig0]\nShot=90\n[Mine]\nkept=yes\n");
    Boot();
    EXPECT_EQ(GameObj->FrameResolution, 20);
    // The size items stand for 0 to 3 and the wait items for 0 to 3, so FullScreen 4 and FPSWait 7
    // mark nothing while the numbers themselves are kept.
    EXPECT_TRUE(Checked(Form->FullScreenSize1).empty());
    EXPECT_TRUE(Checked(Form->Wait1).empty());
    EXPECT_TRUE(Form->SEMute1->Checked());
    EXPECT_TRUE(Form->BGMMute1->Checked());
    EXPECT_EQ(Form->FPSWait, 7);

    Form->FormKeyDown(VK_ESCAPE, 0);
    Step(); // the window style comes first
    Step();
    ASSERT_TRUE(Form->Closed());
    // Closing already drops the global objects, although the form itself still exists until it is
    // reset.
    EXPECT_EQ(GameObj, nullptr);

    TIniFile ini(Folder.File("user/config.ini"));
    EXPECT_EQ(ini.ReadString("Option", "FrameResolution", ""), "5");
    EXPECT_EQ(ini.ReadString("Option", "FullScreen", ""), "4");
    EXPECT_EQ(ini.ReadString("Option", "FPSWait", ""), "7");
    EXPECT_EQ(ini.ReadString("Option", "SEMute", ""), "1");
    EXPECT_EQ(ini.ReadString("Option", "BGMMute", ""), "1");
    EXPECT_EQ(ini.ReadString("KeyBoardConfig0", "Shot", ""), "90");
    EXPECT_EQ(ini.ReadString("Mine", "kept", ""), "yes");
    // Keys absent from the file read at boot are added with their current values at close.
    for (const char* key : {"Window", "BG", "BGMDevice", "Difficulty", "Language", "ShowBuffer", "TripleBuffer", "VRam"})
        EXPECT_TRUE(ini.ValueExists("Option", key)) << key;
}

// Difficulty and Language outside 0 to 2 fall back to their defaults, 1 and 0, while
// FrameResolution is brought to the nearer end of 20 to 1000: 19 gives 20 and 1001 gives 1000.
TEST_F(FormTest, SettingsOutsideTheirRangeGetSafeValues)
{
    // In the third row 256 and 258 would become 0 and 2 if cut to a byte, so the expected 1 and 0
    // show that the range is judged on the full number. In the last row the text x gives the
    // default difficulty.
    struct TCase {
        const char* Text;
        int Difficulty, Language, FrameResolution;
    } cases[] = {
        {"Difficulty=3\nLanguage=3\nFrameResolution=1001\n", 1, 0, 1000},
        {"Difficulty=-1\nLanguage=-1\nFrameResolution=19\n", 1, 0, 20},
        {"Difficulty=256\nLanguage=258\nFrameResolution=2147483647\n", 1, 0, 1000},
        {"Difficulty=0\nLanguage=2\nFrameResolution=1000\n", 0, 2, 1000},
        {"Difficulty=2\nLanguage=1\nFrameResolution=20\n", 2, 1, 20},
        {"Difficulty=x\nLanguage=0x1\nFrameResolution=60.5\n", 1, 0, 60},
    };
    for (const TCase& c : cases) {
        WriteConfig(std::string("[Option]\n") + c.Text);
        Boot();
        EXPECT_EQ(GameObj->Difficulty, c.Difficulty) << c.Text;
        EXPECT_EQ(GameObj->Language, c.Language) << c.Text;
        EXPECT_EQ(GameObj->FrameResolution, c.FrameResolution) << c.Text;
        // Dropped here so that the next round's form is not constructed while this one is alive.
        Form.reset();
    }
}

// Section and key names match in either case, and spaces around names and values are dropped: "
// window = 0 " gives 0, and "fpswait= 2" marks the third wait item.
TEST_F(FormTest, ReadingIgnoresCaseAndSpaces)
{
    WriteConfig("[option]\n window = 0 \nFULLSCREEN=1\nfpswait= 2\nbg=1\n");
    Boot();
    EXPECT_EQ(Form->Window, 0);
    EXPECT_EQ(Checked(Form->FullScreenSize1), std::vector<std::string>{"N51238416bit1"});
    EXPECT_EQ(Checked(Form->Wait1), std::vector<std::string>{"WaitVBlank1"});
    EXPECT_EQ(GameObj->BG, 1);
}

// Without a step the form holds no values from the file, so writing at close would replace the
// player's settings and lose the comment line. The same close with no file present must not create
// one.
TEST_F(FormTest, ShutdownBeforeTheSettingsWereReadWritesNothing)
{
    const std::string original = "[Option]\nWindow=0\nDifficulty=2\n; the player's own note\n";
    WriteConfig(original);
    Form.reset(new TForm1(&Window));
    Form->Close();
    EXPECT_TRUE(Form->Closed());
    EXPECT_EQ(ConfigText(), original);

    std::remove(Folder.File("user/config.ini").c_str());
    Form.reset(new TForm1(&Window));
    Form->Close();
    EXPECT_FALSE(Folder.Exists("user/config.ini"));
}

TEST_F(FormTest, ClosingWritesTheSettingsInOrderAndCreatesTheFolder)
{
    // The folder made by SetUp is removed, so the file can only appear if closing creates the
    // folder again.
    std::system(("rm -rf '" + Folder.File("user") + "'").c_str());
    Boot();
    GameObj->Difficulty = 2;
    Form->Close();
    std::string written = ConfigText();
    // The first section ends at the first blank line, so the cut compares its exact text and key
    // order. Difficulty is 2 because it was changed in memory after the boot; the other values are
    // defaults.
    EXPECT_EQ(written.substr(0, written.find("\n\n")),
        "[Option]\nWindow=1\nFullScreen=3\nFPSWait=1\nBG=2\nSEMute=0\nBGMMute=0\nBGMDevice=0\nDifficulty=2\n"
        "Language=0\nShowBuffer=0\nTripleBuffer=0\nVRam=0");
    // The input readers' sections follow, written in the same pass.
    EXPECT_NE(written.find("[KeyBoardConfig0]\nUp="), std::string::npos);
    // The second reader's section opens with Mouse, while the first one's opens with Up.
    EXPECT_NE(written.find("[KeyBoardConfig1]\nMouse="), std::string::npos);
}

// The rows list each parent's children in menu order, and the loop depends on that order. The
// settings are chosen to move the marks off the defaults: size item 0, wait item 3 and a muted SE.
TEST_F(FormTest, MenuHoldsItsItemsCaptionsAndGroups)
{
    WriteConfig("[Option]\nFullScreen=0\nFPSWait=3\nSEMute=1\n");
    Boot();
    struct TRow {
        const char* Parent;
        const char* Name;
        const char* Caption;
        bool Radio;
        int Group;
        bool Checked;
    } rows[] = {
        {"MainMenu1", "Screen1", "Screen", false, 0, false},
        {"Screen1", "N256192", "256*192", false, 0, false},
        {"Screen1", "N512384", "512*384", false, 0, false},
        {"Screen1", "ScreenChange", "FullScreen (F1 key)", false, 0, false},
        {"MainMenu1", "Settings", "Settings", false, 0, false},
        {"Settings", "FullScreenSize1", "FullScreenSize", false, 0, false},
        {"FullScreenSize1", "N5123848bit1", "512 * 384 (8 bit)", true, 1, true},
        {"FullScreenSize1", "N51238416bit1", "512 * 384 (16 bit)", true, 1, false},
        {"FullScreenSize1", "N6404808bit1", "640 * 480 (8 bit)", true, 1, false},
        {"FullScreenSize1", "N64048016bit1", "640 * 480 (16 bit)", true, 1, false},
        {"Settings", "Wait1", "Wait", false, 0, false},
        {"Wait1", "NoWait1", "NoWait", true, 2, false},
        {"Wait1", "MMTimer1", "MMTimer ( Default )", true, 2, false},
        {"Wait1", "WaitVBlank1", "WaitVBlank", true, 2, false},
        {"Wait1", "WaitVBlankMMTimer", "WaitVBlank + MMTimer", true, 2, true},
        {"Settings", "SEMute1", "SE Mute", false, 0, true},
        {"Settings", "BGMMute1", "BGM Mute", false, 0, false},
    };
    // Counts the rows seen so far for each parent, which is also the index expected for the next
    // child. N512384 is the second row under Screen1, so it must be Item(1).
    std::map<std::string, int> childCount;
    for (const TRow& row : rows) {
        TMenuItem* item = Form->MainMenu1.Find(row.Name);
        ASSERT_NE(item, nullptr) << row.Name;
        EXPECT_EQ(item->Parent()->Name, row.Parent) << row.Name;
        EXPECT_EQ(item->Parent()->Item(childCount[row.Parent]++), item) << row.Name << " is out of order";
        EXPECT_EQ(item->Caption, row.Caption);
        EXPECT_EQ(item->RadioItem, row.Radio) << row.Name;
        EXPECT_EQ(item->GroupIndex, row.Group) << row.Name;
        EXPECT_EQ(item->Checked(), row.Checked) << row.Name;
    }
    // After the rows each count must equal the real number of children, so an item that the table
    // does not list fails here.
    for (const auto& parent : childCount)
        EXPECT_EQ(Form->MainMenu1.Find(parent.first)->Count(), parent.second) << parent.first;
    EXPECT_EQ(Window.Menu(), &Form->MainMenu1);
}

TEST_F(FormTest, CaptionCarriesTheVersion)
{
    // No step is run: the constructor alone sets the caption.
    Form.reset(new TForm1(&Window));
    EXPECT_EQ(Window.Caption(), "LUMIVEL KESTRA SHOOT [ Ver 2004/04/19 bugfix 2 ]");
}

TEST_F(FormTest, EscapeQuitsAtTheNextStepAndF1RequestsTheScreenChange)
{
    Boot();
    // Uses up the pending window style, so that the step after Escape goes straight to closing.
    Step();
    Form->FormKeyDown(VK_F1, 0);
    EXPECT_EQ(Form->ScreenChangeRequest, 1);
    // Taken back by hand, so that the Escape part below is not mixed with a display switch.
    Form->ScreenChangeRequest = 0;
    Form->FormKeyDown('A', ShiftStateShift);
    EXPECT_EQ(Form->State, ssCreateDisplay);

    // This time the key comes through the window's event queue instead of a direct call. The
    // handler only sets ssQuit; the closing itself waits for the next step.
    Window.Queue(THeadlessWindow::TEventKind::KeyDown, VK_ESCAPE);
    Window.PumpEvents(*Form);
    EXPECT_EQ(Form->State, ssQuit);
    EXPECT_FALSE(Form->Closed());
    Step();
    EXPECT_TRUE(Form->Closed());
    EXPECT_TRUE(Folder.Exists("user/config.ini"));
}

TEST_F(FormTest, CloseBoxClosesAndWritesOnce)
{
    Boot();
    Window.Queue(THeadlessWindow::TEventKind::Close);
    Window.PumpEvents(*Form);
    EXPECT_TRUE(Form->Closed());
    std::string written = ConfigText();
    EXPECT_FALSE(written.empty());
    // Overwriting the file makes a second write visible: Close on a closed form must leave this
    // text alone.
    WriteConfig("changed");
    Form->Close();
    EXPECT_EQ(ConfigText(), "changed");
}

TEST_F(FormTest, WindowStyleStepFollowsTheMode)
{
    Boot();
    // A size other than 512 x 384, so that the style step has something to set back.
    Window.SetClientSize(300, 200);
    Step();
    EXPECT_EQ(Form->ApplyWindowStyle, 0);
    EXPECT_TRUE(Window.Bordered());
    EXPECT_FALSE(Window.CursorHidden());
    EXPECT_EQ(Window.ClientWidth, 512);
    EXPECT_EQ(Window.ClientHeight, 384);

    Form->Window = 0;
    // The step before cleared the flag, so changing Window alone would not bring on another style
    // step.
    Form->ApplyWindowStyle = 1;
    Step();
    EXPECT_FALSE(Window.Bordered());
    EXPECT_TRUE(Window.CursorHidden());
}

// FullScreen 4 is no display mode but a maximized window without border and menu. Style steps
// switch between it and the normal window with the menu.
TEST_F(FormTest, MaximizedBorderlessModeAlternatesWithTheMenuWindow)
{
    WriteConfig("[Option]\nFullScreen=4\n");
    Boot();
    Step();
    Form->ScreenChangeRequest = 1;
    Form->ApplyWindowStyle = 1;
    Step();
    EXPECT_EQ(Window.Menu(), nullptr);
    EXPECT_EQ(Window.WindowState(), TWindowState::Maximized);
    EXPECT_FALSE(Window.Bordered());
    EXPECT_TRUE(Window.CursorHidden());

    // Raising the style flag again is enough to go back; the test leaves ScreenChangeRequest as
    // the last step left it.
    Form->ApplyWindowStyle = 1;
    Step();
    EXPECT_EQ(Window.Menu(), &Form->MainMenu1);
    EXPECT_EQ(Window.WindowState(), TWindowState::Normal);
    EXPECT_TRUE(Window.Bordered());
    EXPECT_FALSE(Window.CursorHidden());
    EXPECT_EQ(Window.ClientHeight, 384);

    // Closing from the borderless mode gives the window its menu back.
    Form->ApplyWindowStyle = 1;
    Step();
    ASSERT_EQ(Window.Menu(), nullptr);
    // Closed while the menu is detached. The window must have it back afterwards, and the file
    // keeps FullScreen=4.
    Form->Close();
    EXPECT_EQ(Window.Menu(), &Form->MainMenu1);
    EXPECT_NE(ConfigText().find("FullScreen=4"), std::string::npos);
}

TEST_F(FormTest, DeactivatedGameStandsStill)
{
    Form.reset(new TForm1(&Window));
    // Only a hidden cursor is held inside the window on activation, so it is hidden first.
    Window.SetCursorHidden(true);
    Form->ApplicationEvents1Activate();
    EXPECT_TRUE(Window.CursorClipped());

    Form->ApplicationEvents1Deactivate();
    EXPECT_EQ(Form->Inactive, 1);
    EXPECT_FALSE(Window.CursorClipped());
    bool done = false;
    // An idle event on an inactive form does nothing: the state stays at ssBoot and GameObj is not
    // made. The same event after activation runs the boot.
    Form->ApplicationEvents1Idle(done);
    EXPECT_EQ(Form->State, ssBoot);
    EXPECT_EQ(GameObj, nullptr);

    Form->ApplicationEvents1Activate();
    EXPECT_EQ(Form->Inactive, 0);
    Step();
    EXPECT_EQ(Form->State, ssCreateDisplay);

    // A visible cursor is never held in the window.
    Form->ApplicationEvents1Deactivate();
    Window.SetCursorHidden(false);
    Form->ApplicationEvents1Activate();
    EXPECT_FALSE(Window.CursorClipped());
}

TEST_F(FormTest, WindowSizeItemsWorkOnlyInWindowMode)
{
    Boot();
    Form->N256192->Click();
    EXPECT_EQ(Window.ClientWidth, 256);
    EXPECT_EQ(Window.ClientHeight, 192);
    Form->N512384->Click();
    EXPECT_EQ(Window.ClientWidth, 512);
    EXPECT_EQ(Window.ClientHeight, 384);

    Form->Window = 0;
    // With Window 0 the click is ignored, so the width stays at the 512 set before.
    Form->N256192->Click();
    EXPECT_EQ(Window.ClientWidth, 512);

    Form->ScreenChange->Click();
    EXPECT_EQ(Form->ScreenChangeRequest, 1);
}

// After Boot alone there is no display yet, so a click changes neither the setting nor the mark,
// and the two cannot drift apart.
TEST_F(FormTest, ModeItemsAreIgnoredWithoutADisplay)
{
    Boot();
    Form->N5123848bit1->Click();
    Form->NoWait1->Click();
    EXPECT_EQ(Form->FullScreen, 3);
    EXPECT_EQ(Form->FPSWait, 1);
    EXPECT_TRUE(Form->N64048016bit1->Checked());
    EXPECT_TRUE(Form->MMTimer1->Checked());
}

TEST_F(FormTest, TheThirdStepMakesTheDisplayForTheSettings)
{
    WriteConfig("[Option]\nFPSWait=3\n");
    StartUp();
    EXPECT_EQ(Form->State, ssTitle);
    EXPECT_EQ(DDraw->Window, 1);
    EXPECT_EQ(DDraw->WaitMode, 3);
    EXPECT_EQ(Form->ScreenChange->Caption, "FullScreen (F1 key)");
    EXPECT_TRUE(Form->N256192->Enabled);
    EXPECT_TRUE(Form->N512384->Enabled);

    // Each step now shows a frame, and so does a repaint.
    int shows = Window.Display.Shows;
    // One show comes from the idle screen's frame and one from the repaint, which gives shows + 2.
    // In ssNetDialog the repaint must add none.
    Step();
    Form->FormPaint();
    EXPECT_EQ(Window.Display.Shows, shows + 2);
    Form->State = ssNetDialog;
    Form->FormPaint();
    EXPECT_EQ(Window.Display.Shows, shows + 2);
}

TEST_F(FormTest, WaitItemsTakeEffectAtOnceAndSizeItemsAtTheNextSwitch)
{
    StartUp();
    // Kept to prove that choosing a size leaves the same display object in use until the next
    // switch.
    TDDrawObj* display = DDraw;
    Form->WaitVBlank1->Click();
    EXPECT_EQ(Form->FPSWait, 2);
    EXPECT_EQ(DDraw->WaitMode, 2);
    EXPECT_TRUE(Form->WaitVBlank1->Checked());
    EXPECT_FALSE(Form->MMTimer1->Checked());

    Form->N6404808bit1->Click();
    EXPECT_EQ(Form->FullScreen, 2);
    EXPECT_TRUE(Form->N6404808bit1->Checked());
    EXPECT_EQ(DDraw, display);
    EXPECT_EQ(DDraw->Window, 1);

    // The next switch to full screen takes the 640 x 480 x 8 row.
    Form->FormKeyDown(VK_F1, 0);
    // A switch takes three steps: the old display is dropped, the window style is applied, and the
    // new display is made.
    for (int i = 0; i < 3; i++)
        Step();
    ASSERT_NE(DDraw, nullptr);
    EXPECT_EQ(DDraw->Window, 0);
    EXPECT_EQ(DDraw->ModeWidth, 640);
    EXPECT_EQ(DDraw->BitsPerPixel, 8);
    EXPECT_EQ(DDraw->WaitMode, 2);
}

TEST_F(FormTest, F1SwitchesInThreeStepsAndBack)
{
    StartUp();
    Form->FormKeyDown(VK_F1, 0);
    // The first step only drops the display and turns Window over. DDraw is null until the third
    // step, so code running in between has to allow for that.
    Step();
    EXPECT_EQ(DDraw, nullptr);
    EXPECT_EQ(Form->Window, 0);
    EXPECT_EQ(Form->ApplyWindowStyle, 1);
    Step();
    EXPECT_FALSE(Window.Bordered());
    EXPECT_TRUE(Window.CursorHidden());
    EXPECT_EQ(DDraw, nullptr);
    // Read after the second step, so the time measured belongs to the step that makes the display.
    uint32_t before = Clock.Now;
    Step();
    ASSERT_NE(DDraw, nullptr);
    EXPECT_EQ(DDraw->Window, 0);
    // The screen is given time to settle before and after the mode change.
    EXPECT_GE(Clock.Now - before, 1500u);
    EXPECT_EQ(Form->ScreenChange->Caption, "Window (F1 key)");
    EXPECT_FALSE(Form->N256192->Enabled);
    EXPECT_FALSE(Form->N512384->Enabled);
    EXPECT_EQ(Form->ScreenChangeRequest, 0);
    Step();
    EXPECT_TRUE(Window.Display.LastShownFullScreen);
    EXPECT_EQ(Window.Display.LastShown().Width, 640);

    Form->ScreenChange->Click();
    for (int i = 0; i < 3; i++)
        Step();
    ASSERT_NE(DDraw, nullptr);
    EXPECT_EQ(DDraw->Window, 1);
    EXPECT_EQ(Form->ScreenChange->Caption, "FullScreen (F1 key)");
    EXPECT_TRUE(Form->N256192->Enabled);
    EXPECT_TRUE(Window.Bordered());
    // One live display after two switches shows that each old one was released.
    EXPECT_EQ(Window.Display.LiveDisplays, 1);
}

// F1 here changes the window and not the display mode: DDraw->Window stays 1 although the window
// ends up maximized without a menu.
TEST_F(FormTest, MaximizedBorderlessSwitchKeepsTheDisplayWindowed)
{
    WriteConfig("[Option]\nFullScreen=4\n");
    StartUp();
    Form->FormKeyDown(VK_F1, 0);
    for (int i = 0; i < 3; i++)
        Step();
    ASSERT_NE(DDraw, nullptr);
    EXPECT_EQ(DDraw->Window, 1);
    EXPECT_EQ(Window.Menu(), nullptr);
    EXPECT_EQ(Window.WindowState(), TWindowState::Maximized);
}

TEST_F(FormTest, AFailedDisplayQuitsAndStartsWindowedNextTime)
{
    WriteConfig("[Option]\nWindow=0\n");
    // Window 0 in the settings makes the third step ask for a display mode, which this setting
    // makes fail.
    Window.Display.FailOperation = "SetDisplayMode";
    Boot();
    Step();
    Step();
    EXPECT_EQ(DDraw, nullptr);
    EXPECT_EQ(Form->State, ssQuit);
    // Turned back to 1 before the close writes the settings, so the next start does not run into
    // the same mode again.
    EXPECT_EQ(Form->Window, 1);
    EXPECT_FALSE(Window.CursorHidden());
    EXPECT_EQ(Window.Display.LiveDisplays, 0);
    Step();
    EXPECT_TRUE(Form->Closed());
    EXPECT_NE(ConfigText().find("Window=1"), std::string::npos);
}

TEST_F(FormTest, ClosingDropsTheDisplay)
{
    StartUp();
    Form->Close();
    EXPECT_EQ(DDraw, nullptr);
    EXPECT_EQ(Window.Display.LiveDisplays, 0);
}

TEST_F(FormTest, BootLoadsTheEffectsAndTheMuteItemSwitchesThem)
{
    // The form runs in the program's folder: the effects come from the generated data.
    WriteConfig("[Option]\nSEMute=1\n");
    // The effects are looked up from the current folder and the settings from the program folder.
    // That is why the real data can be used here while config.ini stays in the temporary folder.
    TCurrentFolder inGame(LMV_GAME_DIR);
    ASSERT_TRUE(inGame.Entered);
    Boot();
    ASSERT_NE(DSound, nullptr);
    EXPECT_EQ(DSound->Disabled, 0);
    EXPECT_EQ(Audio.LiveBuffers, 17);
    EXPECT_EQ(DSound->Mute, 1);
    EXPECT_TRUE(Form->SEMute1->Checked());

    Form->SEMute1->Click();
    EXPECT_EQ(DSound->Mute, 0);
    EXPECT_FALSE(Form->SEMute1->Checked());
    Form->Close();
    EXPECT_EQ(DSound, nullptr);
    EXPECT_EQ(Audio.LiveDevices, 0);
    EXPECT_NE(ConfigText().find("SEMute=0"), std::string::npos);
}

// Each reader takes its binding from the section with its own index, so two different Shot values
// show that they are not mixed up.
TEST_F(FormTest, BootMakesBothReadersWithTheirBindings)
{
    WriteConfig("[Option]\n[KeyBoardConfig0]\nShot=66\n[KeyBoardConfig1]\nShot=67\n");
    Boot();
    ASSERT_NE(KeyInput1, nullptr);
    ASSERT_NE(KeyInput2, nullptr);
    EXPECT_EQ(KeyInput1->ConfigIndex, 0);
    EXPECT_EQ(KeyInput2->ConfigIndex, 1);
    EXPECT_EQ(KeyInput1->Config[kcKeyShot], 66);
    EXPECT_EQ(KeyInput2->Config[kcKeyShot], 67);
    Form->Close();
    EXPECT_EQ(KeyInput1, nullptr);
    EXPECT_NE(ConfigText().find("Shot=67"), std::string::npos);
}

// A screen that counts what the state machine does with it.
class TCountingScreen : public TScene {
public:
    // Last lets a test reach the screen that the form owns, and turns null when the form destroys
    // it. It follows one live screen at a time, since the destructor clears it without comparing.
    TCountingScreen() { Last = this; }
    ~TCountingScreen() override { Last = nullptr; }
    int32_t Frame() override
    {
        Frames++;
        return 0;
    }
    void Init(int32_t value) override { InitValue = value; }
    void LoadResources() override { Loads++; }

    static TCountingScreen* Last;
    // Starts at -1 so that a call of Init with 0 can be told from no call.
    int32_t InitValue = -1;
    int Frames = 0;
    int Loads = 0;
};
TCountingScreen* TCountingScreen::Last = nullptr;

TScene* MakeCountingScreen() { return new TCountingScreen; }

class ScreenFlowTest : public FormTest {
protected:
    void SetUp() override
    {
        // The base must save the real title maker and put in the idle one before this replacement.
        // Its TearDown then restores this entry too.
        FormTest::SetUp();
        ScreenMakers[skTitle] = MakeCountingScreen;
    }
    void TearDown() override
    {
        FormTest::TearDown();
    }
};

TEST_F(ScreenFlowTest, TheDisplayStepStartsTheTitleWithTheShellsSettings)
{
    StartUp();
    ASSERT_NE(TCountingScreen::Last, nullptr);
    EXPECT_EQ(Form->Scene, TCountingScreen::Last);
    EXPECT_EQ(TCountingScreen::Last->InitValue, 0);
    EXPECT_EQ(Form->State, ssTitle);
    EXPECT_EQ(KeyInput2->MouseSuspended, 1);
    EXPECT_TRUE(Form->Wait1->Enabled);
    Step();
    Step();
    // StartUp ends with the title made but not yet run, so two further steps give exactly two
    // frames.
    EXPECT_EQ(TCountingScreen::Last->Frames, 2);
    Form->Close();
    EXPECT_EQ(Form->Scene, nullptr);
    EXPECT_EQ(TCountingScreen::Last, nullptr);
}

TEST_F(ScreenFlowTest, F1PassesThreeStepsWithoutAFrameAndReloadsTheScreen)
{
    StartUp();
    Step();
    TCountingScreen* screen = TCountingScreen::Last;
    // Taken as a baseline, because starting the screen may already have loaded its resources. What
    // counts is the one further load on the new display.
    int loads = screen->Loads;
    Form->FormKeyDown(VK_F1, 0);
    for (int i = 0; i < 3; i++)
        Step();
    EXPECT_EQ(screen->Frames, 1);
    EXPECT_EQ(screen->Loads, loads + 1);
    EXPECT_EQ(DDraw->Window, 0);
    Step();
    EXPECT_EQ(screen->Frames, 2);
    // The same screen object lives on through the switch; its resources are loaded again, but it
    // is not made anew.
    EXPECT_EQ(Form->Scene, screen);
}

// An open session overrides the stop on deactivation. For pacing, a WaitMode of 0 during a session
// is what marks the lock-step.
TEST_F(ScreenFlowTest, ANetworkGameKeepsRunningWhenDeactivatedAndKeepsItsPacing)
{
    StartUp();
    Form->ApplicationEvents1Deactivate();
    Step();
    EXPECT_EQ(TCountingScreen::Last->Frames, 0);

    // Connected, though nothing ever arrives.
    DPlay->Active = true;
    Step();
    EXPECT_EQ(TCountingScreen::Last->Frames, 1);
    // A screen outside the lock-step keeps the player's wait when the display is made anew,
    // also while a session is open.
    Form->FPSWait = 3;
    DDraw->WaitMode = 3;
    Form->FormKeyDown(VK_F1, 0);
    for (int i = 0; i < 3; i++)
        Step();
    ASSERT_NE(DDraw, nullptr);
    EXPECT_EQ(DDraw->WaitMode, 3);
    // A lock-step screen leaves the pacing to the lock-step, through the switch and back.
    DDraw->WaitMode = 0;
    // FPSWait is still 3, so a display made from the settings would come back with 3. Two rounds
    // cover the way into full screen and the way back.
    for (int round = 0; round < 2; round++) {
        Form->FormKeyDown(VK_F1, 0);
        for (int i = 0; i < 3; i++)
            Step();
        ASSERT_NE(DDraw, nullptr);
        EXPECT_EQ(DDraw->WaitMode, 0) << round;
    }
}

TEST_F(FormTest, TheBootEndsOnTheTitle)
{
    StartUp();
    EXPECT_NE(Form->Scene, nullptr);
    EXPECT_EQ(Form->State, ssTitle);
    int shows = Window.Display.Shows;
    Step();
    EXPECT_EQ(Window.Display.Shows, shows + 1);
    // The idle screen clears to 0, so a pixel of 0 shows that its frame reached the window.
    EXPECT_EQ(Window.Display.LastShown().At(100, 100), 0u);
    Form->FormKeyDown(VK_ESCAPE, 0);
    Step();
    EXPECT_TRUE(Form->Closed());
}

// A screen that answers a scripted result on each frame (then 0), and remembers its argument.
class TScriptedScreen : public TScene {
public:
    // Takes one result off the front of the queue for each frame. An empty queue answers 0, which
    // lets the form run extra steps without leaving the screen.
    int32_t Frame() override
    {
        if (Results.empty())
            return 0;
        int32_t result = Results.front();
        Results.erase(Results.begin());
        return result;
    }
    void Init(int32_t value) override { Argument = value; }

    // Static, because the test fills it without knowing which screen object the form holds. A
    // result left over would be answered by the next scripted screen.
    static std::vector<int32_t> Results;
    int32_t Argument = -1;
};
std::vector<int32_t> TScriptedScreen::Results;

// Which kind of screen each maker made, in order.
std::vector<TScreenKind> Made;
// The kind is a template argument because a maker is a bare function pointer and cannot be told
// which table entry it was called through. Each kind gets its own function, which notes the kind
// in Made.
template <TScreenKind Kind> TScene* MakeScripted()
{
    Made.push_back(Kind);
    return new TScriptedScreen;
}

class MenuFlowTest : public FormTest {
protected:
    void SetUp() override
    {
        // The base goes first because it fills the whole table with idle makers, which would
        // overwrite those set below.
        FormTest::SetUp();
        Made.clear();
        TScriptedScreen::Results.clear();
        ScreenMakers[skTitle] = MakeScripted<skTitle>;
        ScreenMakers[skLoadReplay] = MakeScripted<skLoadReplay>;
        ScreenMakers[skSaveReplay] = MakeScripted<skSaveReplay>;
        ScreenMakers[skOption] = MakeScripted<skOption>;
        ScreenMakers[skKeyConfig] = MakeScripted<skKeyConfig>;
        ScreenMakers[skJoyPadConfig] = MakeScripted<skJoyPadConfig>;
        ScreenMakers[skRanking] = MakeScripted<skRanking>;
        ScreenMakers[skEnding] = MakeScripted<skEnding>;
    }
    void TearDown() override
    {
        FormTest::TearDown();
    }
    // Runs one step in which the current screen answers result.
    void Answer(int32_t result)
    {
        // Assigning replaces the queue, so an answer that an earlier step did not use cannot slip
        // in before this one.
        TScriptedScreen::Results = {result};
        Step();
    }
    // The cast holds only while a scripted screen is current. Kinds without a scripted maker give
    // a TIdleScreen, and the stages have a class of their own.
    int32_t Argument() const { return static_cast<TScriptedScreen*>(Form->Scene)->Argument; }
};

TEST_F(MenuFlowTest, TitleResultsOpenTheirScreensAndComeBack)
{
    StartUp();
    struct Case {
        int32_t result;
        uint8_t state;
        TScreenKind kind;
    };
    const Case cases[] = {{4, ssLoadReplay, skLoadReplay}, {5, ssSaveReplay, skSaveReplay}, {6, ssRanking, skRanking},
        {7, ssOption, skOption}};
    for (const Case& c : cases) {
        Made.clear();
        Answer(c.result);
        EXPECT_EQ(Form->State, c.state) << c.result;
        ASSERT_EQ(Made, std::vector<TScreenKind>{c.kind});
        // The option screen answers with a word of flags, so its way back is 1, while the other
        // three screens leave with -1.
        if (c.kind == skOption)
            Answer(1);  // back to the title
        else
            Answer(-1);
        EXPECT_EQ(Form->State, ssTitle) << c.result;
        EXPECT_EQ(Made.back(), skTitle);
    }
    // A title result that is no choice keeps it running.
    Made.clear();
    Answer(99);
    EXPECT_EQ(Form->State, ssTitle);
    EXPECT_TRUE(Made.empty());
    Answer(-1);
    EXPECT_EQ(Form->State, ssQuit);
}

TEST_F(MenuFlowTest, TheRankingFromTheTitleIsForOnePlayer)
{
    StartUp();
    GameObj->PlayerCount = 2;
    Form->StageNo = 3;
    Answer(6);
    // The count was set to 2 beforehand, so the 1 comes from opening the ranking. The screen's
    // argument is the current stage number.
    EXPECT_EQ(GameObj->PlayerCount, 1);
    EXPECT_EQ(Argument(), 3);
}

TEST_F(MenuFlowTest, OptionFlagWordsLeadWhereTheySay)
{
    struct Case {
        int32_t flags;
        uint8_t state;
        int32_t device;
        int32_t difficulty;
        int32_t argument;
    };
    // The rows fit two fields that hold a value plus one, with 0 for no change: bits 1 and 2 for
    // the device, bits 3 and 4 for the difficulty. 0x0C holds 2 and 1, giving device 1 and
    // difficulty 0; 0x18 holds 0 and 3, giving difficulty 2 with the device left at 0.
    const Case cases[] = {
        {0x0C, ssTitle, 1, 0, 0},
        {0x21, ssKeyConfig, 0, 1, 1},
        {0x40, ssJoyPadConfig, 0, 1, 0},
        {0x06, ssTitle, 2, 1, 0},
        {0x18, ssTitle, 0, 2, 0},
    };
    for (const Case& c : cases) {
        // Each case from the defaults: the last one wrote its settings at close.
        std::remove(Folder.File("user/config.ini").c_str());
        StartUp();
        Answer(7);
        ASSERT_EQ(Form->State, ssOption);
        Answer(c.flags);
        EXPECT_EQ(Form->State, c.state) << c.flags;
        EXPECT_EQ(Form->BGMDevice, c.device) << c.flags;
        EXPECT_EQ(GameObj->Difficulty, c.difficulty) << c.flags;
        ASSERT_NE(MusicObj, nullptr);
        EXPECT_EQ(MusicObj->Device, c.device) << c.flags;
        if (c.state != ssTitle) {
            EXPECT_EQ(Argument(), c.argument) << c.flags;
            // The configuration screens go back to the options.
            Answer(-1);
            EXPECT_EQ(Form->State, ssOption);
            EXPECT_EQ(Argument(), 0);
        }
        Form->Close();
        Form.reset();
    }
}

TEST_F(MenuFlowTest, TheEndingLeadsToTheRankingWithTheStageNumber)
{
    StartUp();
    Form->StageNo = 6;
    // State and screen are set together to skip the stages. The state decides how an answer is
    // read, so a scene switched alone would have its result taken for another screen's.
    Form->State = ssEnding;
    Form->SwitchScene(skEnding, 0);
    Answer(0);
    EXPECT_EQ(Form->State, ssEnding);
    Answer(1);
    EXPECT_EQ(Form->State, ssRanking);
    EXPECT_EQ(Argument(), 6);
}

TEST_F(FormTest, TheMusicTakesItsMuteFromTheSettingsAndTheMenu)
{
    WriteConfig("[Option]\nBGMMute=1\n");
    Boot();
    ASSERT_NE(MusicObj, nullptr);
    EXPECT_EQ(MusicObj->Device, 0);
    EXPECT_EQ(MusicObj->Muted, 1);
    Form->BGMMute1->Click();
    EXPECT_EQ(MusicObj->Muted, 0);
    EXPECT_FALSE(Form->BGMMute1->Checked());
    Form->Close();
    EXPECT_EQ(MusicObj, nullptr);
    EXPECT_NE(ConfigText().find("BGMMute=0"), std::string::npos);
}

// A stage screen that answers the front of its own queue and counts what the shell asks of it.
class TScriptedStage : public TScene {
public:
    // Has its own queue apart from TScriptedScreen's, so an answer meant for a menu cannot be used
    // up by a stage. Frames also counts the frames that answer 0.
    int32_t Frame() override
    {
        Frames++;
        if (Results.empty())
            return 0;
        int32_t result = Results.front();
        Results.erase(Results.begin());
        return result;
    }
    void Init(int32_t value) override { Started.push_back(value); }
    void Restore() override { Restores++; }

    static std::vector<int32_t> Results;
    // The stage numbers passed to Init, in order. Like the counters it is static, because a game
    // makes a new stage object for each stage.
    static std::vector<int32_t> Started;
    static int Frames;
    static int Restores;
};
std::vector<int32_t> TScriptedStage::Results;
std::vector<int32_t> TScriptedStage::Started;
int TScriptedStage::Frames = 0;
int TScriptedStage::Restores = 0;

TScene* MakeStage()
{
    return new TScriptedStage;
}

// Matches the NewCharacter hook, so the form makes test players, and the character chosen on the
// select screen can be read back from CharacterId.
TPlayerBase* MakeTestPlayer(int32_t id)
{
    TTestPlayer* player = new TTestPlayer;
    player->CharacterId = int8_t(id);
    return player;
}

class GameFlowTest : public MenuFlowTest {
protected:
    // Initialized when the fixture is constructed, before SetUp puts its own hook in, so it holds
    // the hook to restore.
    TPlayerBase* (*SavedCharacter)(int32_t) = NewCharacter;
    void SetUp() override
    {
        MenuFlowTest::SetUp();
        ScreenMakers[skPlayerSelect] = MakeScripted<skPlayerSelect>;
        for (int32_t n = 1; n <= 6; n++)
            StageMakers[n] = MakeStage;
        NewCharacter = MakeTestPlayer;
        SetInputSource(&Input);
        TScriptedStage::Results.clear();
        TScriptedStage::Started.clear();
        TScriptedStage::Frames = 0;
        TScriptedStage::Restores = 0;
    }
    void TearDown() override
    {
        // The base's TearDown destroys the form first, while the player hook and the fake input
        // are still in place.
        MenuFlowTest::TearDown();
        NewCharacter = SavedCharacter;
        SetInputSource(nullptr);
    }
    // One step of the stage, which answers result.
    void StageAnswers(int32_t result)
    {
        // Checked before queueing: in another state the result would stay in the queue and be
        // answered by a later stage frame.
        ASSERT_EQ(Form->State, ssStage);
        TScriptedStage::Results = {result};
        Step();
    }
    // From the title to the first stage's screen.
    void StartGame(int32_t titleResult, int32_t selectResult)
    {
        // Title results 10 and up start one player at that stage index, so 11 starts at the second
        // stage; 20 starts two players. The last step makes the stage, so the form is in ssStage
        // afterwards with no stage frame run.
        Answer(titleResult);
        ASSERT_EQ(Form->State, ssPlayerSelect);
        Answer(selectResult);
        ASSERT_EQ(Form->State, ssNextStage);
        Step();
    }

    TFakeInput Input;
};

TEST_F(GameFlowTest, AnEasyGameEndsAfterStageFiveWithTheEnding)
{
    StartUp();
    GameObj->Difficulty = 0;
    // For one player the select screen answers the character plus 1, so 4 means character 3.
    StartGame(10, 1 + 3);  // one player from the first stage, character 3
    ASSERT_NE(Players[0], nullptr);
    EXPECT_EQ(Players[0]->CharacterId, 3);
    EXPECT_EQ(Players[0]->Difficulty, 0);
    EXPECT_EQ(CurrentPlayer, Players[0]);
    EXPECT_EQ(Players[1], nullptr);
    for (int32_t stage = 1; stage <= 5; stage++) {
        StageAnswers(2);
        if (stage < 5) {
            ASSERT_EQ(Form->State, ssNextStage) << stage;
            Step();
        }
    }
    EXPECT_EQ(TScriptedStage::Started, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Form->State, ssEnding);
    // The replay counts stages from 0, so the fifth stage is 4. The ranking's argument below is
    // one past the last cleared stage, which makes it 6.
    EXPECT_EQ(Replay->LastStage, 4);
    Answer(1);
    EXPECT_EQ(Form->State, ssRanking);
    EXPECT_EQ(Argument(), 6);
}

TEST_F(GameFlowTest, APlaybackEndsInTheRankingAfterItsLastStageWithoutRecords)
{
    StartUp();
    StartGame(11, 1);  // from the second stage
    StageAnswers(2);
    Step();
    StageAnswers(-1);  // lost in the third
    ASSERT_EQ(Form->State, ssRanking);
    // Losing does not advance the stage number: the game ended in stage 3, so the argument is 3.
    // The playback below clears that stage and arrives with 4.
    EXPECT_EQ(Argument(), 3);
    EXPECT_EQ(Replay->FirstStage, 1);
    EXPECT_EQ(Replay->LastStage, 2);
    Answer(1);
    ASSERT_EQ(Form->State, ssTitle);

    // Saved by hand to get the file's text before the playback. The same save afterwards must
    // produce the same text, or the playback has touched the records.
    HiScore->Save(GameObj->Difficulty);
    const std::string saved = Folder.Read("user/Normal_score.ini");
    TScriptedStage::Started.clear();
    Answer(30);
    EXPECT_EQ(Replay->Playback, 1);
    ASSERT_EQ(Form->State, ssNextStage);
    Step();
    StageAnswers(2);
    Step();
    // The recording ends with the third stage, so clearing it leads to the ranking although
    // further stages exist.
    StageAnswers(2);
    EXPECT_EQ(TScriptedStage::Started, (std::vector<int32_t>{2, 3}));
    ASSERT_EQ(Form->State, ssRanking);
    EXPECT_EQ(Argument(), 4);
    HiScore->Save(GameObj->Difficulty);
    EXPECT_EQ(Folder.Read("user/Normal_score.ini"), saved) << "a playback writes no records";
}

TEST_F(GameFlowTest, PauseWaitsForPauseAndF12GivesUpTheGame)
{
    StartUp();
    StartGame(10, 1);
    StageAnswers(1);
    ASSERT_EQ(Form->State, ssPause);
    // A paused game must not run the stage, so this count has to stay the same over the next step.
    const int frames = TScriptedStage::Frames;
    Step();
    EXPECT_EQ(Form->State, ssPause);
    EXPECT_EQ(TScriptedStage::Frames, frames);
    Input.Press(KeyInput1->Config[kcKeyPause]);
    Step();
    Input.Release(KeyInput1->Config[kcKeyPause]);
    EXPECT_EQ(Form->State, ssStage);

    StageAnswers(1);
    Input.Press(VK_F12);
    Step();
    Input.Release(VK_F12);
    EXPECT_EQ(Form->State, ssTitle);
    // Giving up from the pause also discards the recording, so there is no replay left to save or
    // play.
    EXPECT_EQ(Replay->HasData, 0);
}

TEST_F(GameFlowTest, F1DuringAStageReloadsItOnceAndGoesOn)
{
    StartUp();
    StartGame(10, 1);
    Step();
    const int frames = TScriptedStage::Frames;
    Form->FormKeyDown(VK_F1, 0);
    for (int i = 0; i < 3; i++)
        Step();
    // None of the three switch steps runs the stage, so the game loses no frames to the switch;
    // Restore is called once on the new display.
    EXPECT_EQ(TScriptedStage::Frames, frames);
    EXPECT_EQ(TScriptedStage::Restores, 1);
    Step();
    EXPECT_EQ(TScriptedStage::Frames, frames + 1);
    EXPECT_EQ(Form->State, ssStage);
}

TEST_F(GameFlowTest, TheRankingFromTheTitleDropsThePlayers)
{
    StartUp();
    // For two players the answer is 17 plus a byte, with the first character in the low four bits
    // and the second in the high four. Here the byte is 0x25, giving characters 5 and 2.
    StartGame(20, 17 + (2 << 4 | 5));  // two players: characters 5 and 2
    ASSERT_NE(Players[1], nullptr);
    EXPECT_EQ(Players[0]->CharacterId, 5);
    EXPECT_EQ(Players[1]->CharacterId, 2);
    EXPECT_EQ(Players[1]->PlayerNo, 1);
    StageAnswers(-1);
    Answer(1);
    ASSERT_EQ(Form->State, ssTitle);
    Answer(6);
    EXPECT_EQ(Players[0], nullptr);
    EXPECT_EQ(Players[1], nullptr);
    EXPECT_EQ(CurrentPlayer, nullptr);
    EXPECT_EQ(GameObj->PlayerCount, 1);
}

TEST_F(GameFlowTest, ANewDifficultyKeepsTheOldRecordsFirst)
{
    StartUp();
    ASSERT_FALSE(Folder.Exists("user/Normal_score.ini"));
    Answer(7);
    // 0x18 asks for difficulty 2. The records of the old difficulty must be written before those
    // of the new one are loaded, or they would be lost.
    Answer(0x18);
    EXPECT_EQ(GameObj->Difficulty, 2);
    EXPECT_TRUE(Folder.Exists("user/Normal_score.ini"));
    EXPECT_EQ(HiScore->LoadedDifficulty, 2);
}

} // namespace

namespace {

// The peer of a network game as the test plays it: what this machine sent, and what arrives next.
class TPeerSession : public TTestSession {
public:
    struct TSent {
        int32_t To;
        std::vector<uint8_t> Data;
        bool Guaranteed;
    };
    // Notes the role asked for, true for host, before answering, so failed attempts are listed
    // too.
    TSessionResult Open(bool host) override
    {
        Opened.push_back(host);
        return Answer;
    }
    void Send(int32_t to, const uint8_t* data, uint32_t size, bool guaranteed) override
    {
        // The bytes are copied, so a test can look at them after the sender's buffer is gone.
        Sent.push_back({to, std::vector<uint8_t>(data, data + size), guaranteed});
    }
    // Hands out one message per call, oldest first, and leaves both arguments untouched when
    // nothing is waiting.
    bool Receive(int32_t& from, std::vector<uint8_t>& message) override
    {
        if (Inbox.empty())
            return false;
        from = Inbox.front().first;
        message = Inbox.front().second;
        Inbox.pop_front();
        return true;
    }
    void Arrive(int32_t from, std::vector<uint8_t> message) { Inbox.emplace_back(from, std::move(message)); }
    // Swapping empties the list, so the next call returns only what was sent since this one.
    std::vector<TSent> Take()
    {
        std::vector<TSent> sent;
        sent.swap(Sent);
        return sent;
    }

    TSessionResult Answer = TSessionResult::Success;
    std::vector<bool> Opened;
    std::vector<TSent> Sent;
    std::deque<std::pair<int32_t, std::vector<uint8_t>>> Inbox;
};

// The lobby's answer for hosting a game that starts at stage index k.
int32_t LobbyHostAt(int32_t k) { return NetworkHostBase + k; }

// Builds a message from 32-bit words with its type first. A full stage set-up of three words is 12
// bytes, and leaving out the last gives the short message of 8 bytes that the guest must refuse.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t word : words) {
        uint8_t b[4];
        WriteU32(b, word);
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}

class NetworkFlowTest : public GameFlowTest {
protected:
    void SetUp() override
    {
        GameFlowTest::SetUp();
        ScreenMakers[skNetwork] = MakeScripted<skNetwork>;
    }
    // As StartUp, with the peer under the form's session.
    void StartNetworkable()
    {
        // StartUp cannot be used here, because the session maker has to be in place before the
        // first step runs. The session only refers to Peer, so the test can inspect it from
        // outside the form.
        Form.reset(new TForm1(&Window));
        Form->SessionMaker = [this] { return std::make_unique<TSessionRef>(Peer); };
        for (int i = 0; i < 3; i++)
            Step();
        ASSERT_NE(DDraw, nullptr);
        ASSERT_NE(DPlay, nullptr);
    }
    // From the title through the lobby's answer to the wait screen.
    void Lobby(int32_t lobbyResult)
    {
        Answer(2);
        ASSERT_EQ(Form->State, ssNetLobby);
        EXPECT_EQ(Made.back(), skNetwork);
        Answer(lobbyResult);
        ASSERT_EQ(Form->State, ssNetWaitPeer);
    }
    // A step in which msg arrives from the peer; the state must stay as it is when stays.
    void Offer(const std::vector<uint8_t>& msg, bool stays, int32_t from = 2)
    {
        // Read before the step, so the test can tell whether the message moved the state machine
        // on or was ignored.
        const uint8_t state = Form->State;
        Peer.Arrive(from, msg);
        Step();
        EXPECT_EQ(Form->State == state, stays) << "message of " << msg.size() << " bytes";
    }

    // As a member of the derived fixture it is destroyed before the base's Form, which refers to
    // it. This works because TearDown has already reset the form.
    TPeerSession Peer;
};

TEST_F(NetworkFlowTest, TheHostWaitsForTheGuestAndSendsTheSetUpOnce)
{
    StartNetworkable();
    Lobby(LobbyHostAt(2));
    EXPECT_EQ(Peer.Opened, std::vector<bool>{true});
    EXPECT_EQ(Form->StageNo, 2);
    EXPECT_EQ(Form->StageChoice, 2);
    EXPECT_TRUE(DPlay->Host);
    Step();
    EXPECT_EQ(Form->State, ssNetWaitPeer);

    // The guest's player appears: it is pinged.
    Peer.Arrive(SessionSystemId, Words({SessionMsgPlayerCreated, 2}));
    Step();
    std::vector<TPeerSession::TSent> sent = Peer.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].To, 2);
    EXPECT_EQ(sent[0].Data, Words({NetMsgPing}));
    EXPECT_TRUE(sent[0].Guaranteed);
    Offer(Words({NetMsgPong}), false);
    EXPECT_EQ(Form->State, ssNetExchangeSettings);
    EXPECT_FALSE(Form->Wait1->Enabled);
    // From here the lock-step paces the frames, so the display's own wait is off and the wait menu
    // is disabled.
    EXPECT_EQ(DDraw->WaitMode, 0);
    EXPECT_EQ(GameObj->PlayerCount, 2);
    EXPECT_EQ(Replay->Playback, 0);

    Step();
    EXPECT_EQ(Form->State, ssPlayerSelect);
    EXPECT_EQ(Window.Caption(), "Latency" + std::to_string(DPlay->Latency) + "mSec");
    sent = Peer.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Data, Words({NetMsgStageSetup, 2, uint32_t(GameObj->FrameResolution)}));

    Answer(17 + 0x31);
    EXPECT_EQ(Form->State, ssNetSendStartItems);
    ASSERT_NE(Players[1], nullptr);
    EXPECT_EQ(Players[1]->CharacterId, 3);
    Step();
    EXPECT_EQ(Form->State, ssNetSendSeed);
    sent = Peer.Take();
    ASSERT_EQ(sent.size(), 1u);
    // Both players start with the same amount: half of the sum of stage items recorded up to the
    // chosen stage.
    EXPECT_EQ(sent[0].Data, Words({NetMsgStartItems, uint32_t(HiScore->SumStageItems(2) >> 1)}));
    Step();
    EXPECT_EQ(Form->State, ssNextStage);
    sent = Peer.Take();
    ASSERT_EQ(sent.size(), 1u);
    const uint32_t seed = uint32_t(Replay->Stage[Replay->LastStage].Seed);
    EXPECT_EQ(sent[0].Data, Words({NetMsgStageSeed, seed, uint32_t(GameObj->Difficulty)}));
    // The draw is taken first and the generator then seeded again with the sent value. Equal
    // numbers show that the form had seeded it with that value and drawn nothing since.
    const int32_t drawn = GameRandom();
    GameSeed(seed);
    EXPECT_EQ(GameRandom(), drawn);
}

TEST_F(NetworkFlowTest, TheGuestTakesOnlySetUpValuesInRange)
{
    StartNetworkable();
    Lobby(1);
    EXPECT_EQ(Peer.Opened, std::vector<bool>{false});
    // The host's ping names it; the guest answers and is done.
    Offer(Words({NetMsgPing}), false, 1);
    EXPECT_EQ(Form->State, ssNetExchangeSettings);
    EXPECT_EQ(DPlay->RemoteId, 1);
    EXPECT_EQ(DPlay->Latency, 0u);
    std::vector<TPeerSession::TSent> sent = Peer.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].To, 1);
    EXPECT_EQ(sent[0].Data, Words({NetMsgPong}));
    const std::string caption = Window.Caption();

    // In turn: a set-up without its last word, a stage index past 5, frame rates of 0, 19, 1001
    // and the largest word, outside 20 to 1000, and a message of another type. Each must leave the
    // state as it is.
    for (const std::vector<uint8_t>& bad : {Words({NetMsgStageSetup, 3}), Words({NetMsgStageSetup, 6, 60}),
             Words({NetMsgStageSetup, 3, 0}), Words({NetMsgStageSetup, 3, 19}), Words({NetMsgStageSetup, 3, 1001}),
             Words({NetMsgStageSetup, 3, 0xFFFFFFFFu}), Words({NetMsgStartItems, 3, 60})})
        Offer(bad, true, 1);
    // Only the low byte of the stage word counts: 0x103 gives stage 3. The caption stays as it
    // was, since the guest does not show a latency.
    Offer(Words({NetMsgStageSetup, 0x103, 30}), false, 1);
    EXPECT_EQ(Form->State, ssPlayerSelect);
    EXPECT_EQ(Form->StageNo, 3);
    EXPECT_EQ(GameObj->FrameResolution, 30);
    EXPECT_EQ(Window.Caption(), caption);

    Answer(17);
    ASSERT_EQ(Form->State, ssNetSendStartItems);
    // 0x8000 is 32768, one more than a signed 16-bit number holds; both counts are refused before
    // a player gets them.
    for (uint32_t items : {0xFFFFFFFFu, 0x8000u})
        Offer(Words({NetMsgStartItems, items}), true, 1);
    Offer(Words({NetMsgStartItems, 40}), false, 1);
    for (TPlayerBase* player : Players) {
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->Crystals, 40);
        EXPECT_EQ(player->Power, TPlayerBase::LevelForCrystals(40));
    }
    EXPECT_EQ(Replay->Stage[Replay->LastStage].Items[0], 40);
    EXPECT_EQ(Replay->Stage[Replay->LastStage].Items[1], 40);

    ASSERT_EQ(Form->State, ssNetSendSeed);
    // Difficulty 3 is out of range and refused. 0x102 on the next line passes because its low byte
    // is 2, while the seed keeps its full 32 bits.
    Offer(Words({NetMsgStageSeed, 77, 3}), true, 1);
    Offer(Words({NetMsgStageSeed, 0xDEADBEEFu, 0x102}), false, 1);
    EXPECT_EQ(Form->State, ssNextStage);
    EXPECT_EQ(Replay->Stage[Replay->LastStage].Seed, int32_t(0xDEADBEEFu));
    EXPECT_EQ(Replay->Difficulty, 2);
    EXPECT_EQ(Players[0]->Difficulty, 2);
    EXPECT_EQ(Players[1]->Difficulty, 2);
    const int32_t drawn = GameRandom();
    GameSeed(0xDEADBEEFu);
    EXPECT_EQ(GameRandom(), drawn);
}

TEST_F(NetworkFlowTest, AfterTheGameTheHostMeetsTheLobbyAndTheGuestTheTitle)
{
    for (bool host : {true, false}) {
        SCOPED_TRACE(host ? "host" : "guest");
        StartNetworkable();
        Lobby(host ? LobbyHostAt(0) : 1);
        // The first message differs by role: the host has its ping answered with a pong, while the
        // guest is found by the host's ping.
        Offer(host ? Words({NetMsgPong}) : Words({NetMsgPing}), false, host ? 2 : 1);
        // The host sends the set-up and goes on; the guest goes on when it has it.
        const std::vector<uint8_t> setUp[3] = {Words({NetMsgStageSetup, 0, 60}), Words({NetMsgStartItems, 0}),
            Words({NetMsgStageSeed, 1, 1})};
        // The host moves on by itself as it sends each part, and the guest only when that part
        // arrives. After the first part both stop at the select screen, which needs an answer.
        for (int i = 0; i < 3; i++) {
            if (host)
                Step();
            else
                Offer(setUp[i], false, 1);
            if (i == 0) {
                ASSERT_EQ(Form->State, ssPlayerSelect);
                Answer(17);
            }
        }
        ASSERT_EQ(Form->State, ssNextStage);
        Step();
        StageAnswers(-1);
        EXPECT_TRUE(DPlay->Rematch);
        EXPECT_EQ(DDraw->WaitMode, Form->FPSWait);
        if (host) {
            EXPECT_EQ(Form->State, ssNetLobby);
            EXPECT_EQ(Made.back(), skNetwork);
            // Still connected: the session is not opened again.
            Answer(LobbyHostAt(1));
            EXPECT_EQ(Peer.Opened.size(), 1u);
        } else {
            EXPECT_EQ(Form->State, ssTitle);
            Made.clear();
            // The guest is still connected, so choosing the network game skips the lobby: no
            // screen is made and the wait begins at once.
            Answer(2);
            EXPECT_TRUE(Made.empty());
        }
        ASSERT_EQ(Form->State, ssNetWaitPeer);
        // Drops what the first game sent, so the next Take holds only the rematch's greeting. Both
        // sides then open with a pong.
        Peer.Take();
        Step();
        std::vector<TPeerSession::TSent> sent = Peer.Take();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].Data, Words({NetMsgPong}));
        Offer(Words({NetMsgPong}), false, host ? 2 : 1);
        EXPECT_EQ(Form->State, ssNetExchangeSettings);
        Form.reset();
        // Replaced only after the form is gone, since the form's session refers to this object.
        // The next round starts with an empty record.
        Peer = TPeerSession();
    }
}

TEST_F(NetworkFlowTest, AFailedConnectGoesBackToTheTitle)
{
    StartNetworkable();
    Peer.Answer = TSessionResult::NotFound;
    Answer(2);
    // The answer 1 asks to join and LobbyHostAt to host. Both attempts must end on the title, and
    // Opened shows that the second one really was made.
    Answer(1);
    EXPECT_EQ(Form->State, ssTitle);
    EXPECT_FALSE(DPlay->Active);
    Answer(2);
    Answer(LobbyHostAt(3));
    EXPECT_EQ(Form->State, ssTitle);
    EXPECT_EQ(Peer.Opened, (std::vector<bool>{false, true}));
}

TEST_F(NetworkFlowTest, ThePeerLeavingSaysByeAndCloses)
{
    StartNetworkable();
    Lobby(1);
    Offer(Words({NetMsgPing}), false, 1);
    ASSERT_EQ(Form->State, ssNetExchangeSettings);
    const uint32_t before = PlatformTicks();
    Peer.Arrive(SessionSystemId, Words({SessionMsgPlayerDestroyed, 1}));
    // The first step only notes that the peer has left and the form stays open. The second one
    // closes it, and the whole takes at least 1000 ms on the platform's clock.
    Step();
    EXPECT_TRUE(DPlay->PeerLeft);
    EXPECT_FALSE(Form->Closed());
    Step();
    EXPECT_TRUE(Form->Closed());
    EXPECT_GE(PlatformTicks() - before, 1000u);
}

} // namespace
