/*
 * Tests the script that plays the conversations of a stage, from its text files to the drawn
 * window. Load reads the script and then the setting file from the folder of the current language;
 * Start takes a list of speakers that ends with a null; Update runs once per frame and Advance
 * once per press. The fixture keeps these files in a temporary folder and supplies eight actors,
 * whose talk flags, balloons and action counts show what the script did to them. Drawn texts are
 * read from the test window's record, the window's background from the pixels.
 */
#include "world/Eventscript.h"

#include "shell/Globals.h"
#include "platform/Font.h"
#include "support/Currentfolder.h"
#include "support/Worlddisplay.h"
#include "world/Actor.h"
#include "world/Gameobj.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A speaker whose body and character number are set by the test. Counting the calls of Action
// shows whether a script line reached it, and how often.
class TTestActor : public TActor {
public:
    int32_t GetSpriteIndex() override { return Body; }
    void Action() override { Actions++; }
    int32_t GetCharacterId() override { return Id; }
    int32_t Body = 0;
    int32_t Id = 0;
    int Actions = 0;
};

// Indexed by World->Language, so the order must match the numbers the script uses.
const char* const Folders[3] = {"Japanese", "German", "Chinese"};
const int32_t Boss = 7;  // the entry of the speaker list

class EventScriptTest : public TWorldDisplayTest {
protected:
    void SetUp() override
    {
        TWorldDisplayTest::SetUp();
        // The script's paths are relative, so the temporary folder has to be the current one. If
        // entering it failed, the tests would read whatever lies in the folder they were started
        // from.
        Here.reset(new TCurrentFolder(Folder.Path));
        ASSERT_TRUE(Here->Entered);
        for (const char* name : Folders)
            std::filesystem::create_directories(Folder.File(std::string("data/") + name));
        World->ResetSprites();
        World->AllocGroup(6, 10);
        World->AllocGroup(7, 10);
        TSpriteData body;
        for (int32_t i = 0; i < 8; i++)
            Cast[i].Body = World->CreateSprite(&body, 6, (50 + 40 * i) * 128, 150 * 128);
    }

    void TearDown() override
    {
        // Leaves the temporary folder before the base fixture is torn down.
        Here.reset();
        TWorldDisplayTest::TearDown();
    }

    void Write(const std::string& name, const std::string& text, int32_t language = 0)
    {
        Folder.Write(std::string("data/") + Folders[language] + "/" + name, text);
    }

    // As the stage builds it: the six other characters, the player in entry 6, the boss, a null.
    void Begin(int32_t player)
    {
        // Numbers run upwards and skip the player's own: for player 2 the first six entries get 0,
        // 1, 3, 4, 5, 6 and entry 6 gets 2.
        int32_t id = 0;
        for (int32_t i = 0; i < 6; i++, id++) {
            if (id == player)
                id++;
            Cast[i].Id = id;
        }
        Cast[6].Id = player;
        Cast[Boss].Id = 99;
        for (int32_t i = 0; i < 8; i++) {
            // Marked as ready to talk, because the script does not show its first line until its
            // speakers are.
            Cast[i].InTalk = 1;
            List[i] = &Cast[i];
        }
        List[8] = nullptr;
        Script.Start(List);
    }

    // The texts drawn by the frame's update.
    std::vector<std::string> Frame()
    {
        // Emptied first, so that texts left over from Wait or an earlier frame are not counted.
        Window.Display.TextDraws.clear();
        Script.Update();
        std::vector<std::string> texts;
        for (const TTextDraw& draw : Window.Display.TextDraws)
            texts.push_back(draw.Text);
        return texts;
    }

    void Wait(int32_t frames)
    {
        for (int32_t i = 0; i < frames; i++)
            Script.Update();
    }

    // Falls back to the boss when no actor has the number, so call it after Begin has given the
    // numbers out.
    TTestActor& Character(int32_t id)
    {
        for (TTestActor& actor : Cast)
            if (actor.Id == id)
                return actor;
        return Cast[Boss];
    }

    std::unique_ptr<TCurrentFolder> Here;
    TTestActor Cast[8];
    TActor* List[9] = {};
    TEventScript Script;
};

const char* const FourTalks = "Talk,0,one\nTalk,1,two\nTalk,2,three\nTalk,3,four\n";

// A first word other than Talk, Action or If gives kind 0, and case matters. Numbers are cut
// towards zero, 2.9 to 2 and -1.5 to -1; 1e30 is held at INT32_MAX and a word counts as 0. Quotes
// protect commas and blanks. The record with an empty first word ends the reading.
TEST_F(EventScriptTest, ReadsRecordsOfThreeTokensUpToTwentyOrAnEmptyWord)
{
    Write("evt_a.txt",
          "# a comment line\n"
          "Talk, 2.9, \"Hello, you\"\n"
          "Action,-1.5,ignored\n"
          "If,99,\n"
          "talk,3,lowercase\n"
          "Talk,1e30,far\n"
          "Talk,word,nonumber\n"
          ",1,after the end\n");
    Write("setting.txt", "136,Face Name,N0,N1,N2,N3,N4,N5,N6\n");
    Script.Load("evt_a.txt");

    struct {
        int32_t Kind, Arg;
        const char* Text;
    } const expected[] = {
        {1, 2, "Hello, you"}, {2, -1, "ignored"}, {3, 99, ""}, {0, 3, "lowercase"},
        {1, INT32_MAX, "far"}, {1, 0, "nonumber"},
    };
    ASSERT_EQ(Script.LineCount, 6);
    for (int32_t i = 0; i < 6; i++) {
        EXPECT_EQ(Script.Lines[i].Kind, expected[i].Kind) << i;
        EXPECT_EQ(Script.Lines[i].Arg, expected[i].Arg) << i;
        EXPECT_EQ(Script.Lines[i].Text, expected[i].Text) << i;
    }
    EXPECT_EQ(Script.CharSet, 136);
    EXPECT_EQ(Script.FontFace, "FaceName");  // blanks outside quotes are dropped
    EXPECT_EQ(Script.SpeakerNames[0], "N0");
    EXPECT_EQ(Script.SpeakerNames[6], "N6");

    std::string many;
    // Five records more than the script holds; the surplus is dropped and the first twenty stay.
    for (int32_t i = 0; i < 25; i++)
        many += "Talk,0,line" + std::to_string(i) + "\n";
    Write("evt_many.txt", many);
    Script.Load("evt_many.txt");
    EXPECT_EQ(Script.LineCount, 20);
    EXPECT_EQ(Script.Lines[19].Text, "line19");
}

TEST_F(EventScriptTest, ReadsTheFolderOfTheLanguageAndKeepsTheSettingWhenItIsMissing)
{
    // Each script contains the name of its own folder, so the text that was read tells where it
    // came from.
    for (int32_t language = 0; language < 3; language++)
        Write("evt_x.txt", std::string("Talk,0,") + Folders[language] + "\n", language);
    Write("setting.txt", "1,Face,A,B,C,D,E,F,G\n", 1);

    World->Language = 1;
    Script.Load("evt_x.txt");
    ASSERT_EQ(Script.LineCount, 1);
    EXPECT_EQ(Script.Lines[0].Text, "German");
    EXPECT_EQ(Script.CharSet, 1);
    EXPECT_EQ(Script.SpeakerNames[6], "G");

    // No setting here: names and face stay as they were.
    World->Language = 2;
    Script.Load("evt_x.txt");
    EXPECT_EQ(Script.Lines[0].Text, "Chinese");
    EXPECT_EQ(Script.SpeakerNames[6], "G");
    EXPECT_EQ(Script.CharSet, 1);

    // No script: nothing is read, not even the setting.
    Write("setting.txt", "128,Other,a,b,c,d,e,f,g\n", 2);
    Script.Load("evt_missing.txt");
    EXPECT_EQ(Script.LineCount, 0);
    EXPECT_EQ(Script.SpeakerNames[6], "G");

    // A script that is missing releases the speakers on the first update.
    Begin(0);
    Script.Update();
    EXPECT_EQ(Script.Running, 0);
    for (const TTestActor& actor : Cast)
        EXPECT_EQ(actor.InTalk, 0);
}

// The gap is counted between two presses: after 11 frames the second one ends the script, after 12
// it just moves on. The cursor reaches 2 either way, so Running and the released speakers are what
// tell the cases apart.
TEST_F(EventScriptTest, SecondPressWithinTwelveFramesSkipsTheRest)
{
    Write("evt_a.txt", FourTalks);
    struct {
        int32_t Frames;
        bool Running;
        int32_t Cursor;
    } const cases[] = {{5, false, 2}, {11, false, 2}, {12, true, 2}, {40, true, 2}};
    for (const auto& c : cases) {
        Script.Load("evt_a.txt");
        Begin(0);
        Script.Update();
        Script.Advance();
        ASSERT_EQ(Script.Cursor, 1);
        Wait(c.Frames);
        Script.Advance();
        EXPECT_EQ(Script.Running != 0, c.Running) << c.Frames;
        EXPECT_EQ(Script.Cursor, c.Cursor) << c.Frames;
        EXPECT_EQ(Cast[0].InTalk != 0, c.Running) << c.Frames;
        EXPECT_EQ(Cast[Boss].InTalk != 0, c.Running) << c.Frames;
    }
}

// The two lines after an If are alternatives. Player 2 gets A and then jumps over B to C; the
// others jump over A and get B and C. The If itself takes no press: the first frame already shows
// the chosen line.
TEST_F(EventScriptTest, IfLinePicksTheFirstAlternativeOnlyForTheNamedCharacter)
{
    Write("evt_a.txt", "If,2,\nTalk,0,A\nTalk,1,B\nTalk,3,C\n");
    struct {
        int32_t Player;
        const char* Seen[2];
    } const cases[] = {{2, {"A", "C"}}, {0, {"B", "C"}}, {4, {"B", "C"}}};
    for (const auto& c : cases) {
        Script.Load("evt_a.txt");
        Begin(c.Player);
        for (const char* seen : c.Seen) {
            EXPECT_EQ(Frame(), std::vector<std::string>{seen}) << c.Player;
            // Longer than the twelve frames in which another press would skip the rest of the
            // script.
            Wait(20);
            Script.Advance();
        }
        EXPECT_EQ(Script.Running, 0) << c.Player;
    }

    // Alternatives missing at the end of the script: the script just ends.
    Write("evt_b.txt", "Talk,0,A\nIf,5,\n");
    Script.Load("evt_b.txt");
    Begin(1);
    Wait(20);
    Script.Advance();
    EXPECT_TRUE(Frame().empty());
    Script.Update();
    EXPECT_EQ(Script.Running, 0);
}

// Player stands for the player's name and !Player for the partner's, the partner being (player +
// 1) mod 5: 4 gives 0, 6 gives 2. PlayerS drops the first \x82\xB1 from the name and keeps a later
// one. Each form is replaced once per line, so a second plain Player stays as written.
TEST_F(EventScriptTest, PutsInTheNamesOfThePlayerAndThePartner)
{
    Write("setting.txt", "128,,Ka,Ta,Ru,Si,Pe\x82\xB1li\x82\xB1,Nu,Fi\n");
    struct {
        int32_t Player;
        const char* Line;
        const char* Shown;
    } const cases[] = {
        {0, "I am Player.", "I am Ka."},
        {0, "You are !Player.", "You are Ta."},
        {4, "You are !Player.", "You are Ka."},
        {4, "Short PlayerS, long Player", "Short Peli\x82\xB1, long Pe\x82\xB1li\x82\xB1"},
        {6, "Player Player !Player", "Fi Player Ru"},
        {2, "PlayerPlayerS", "RuRu"},
    };
    for (const auto& c : cases) {
        Write("evt_a.txt", std::string("Talk,0,\"") + c.Line + "\"\n");
        Script.Load("evt_a.txt");
        Begin(c.Player);
        EXPECT_EQ(Frame(), std::vector<std::string>{c.Shown}) << c.Line;
    }

    // Without a setting the names are empty.
    TEventScript fresh;
    // Goes into the German folder, where this test has written no setting. The script object is
    // new as well, because a used one would keep the names it loaded before.
    Write("evt_a.txt", "Talk,0,\"[Player|!Player]\"\n", 1);
    World->Language = 1;
    fresh.Load("evt_a.txt");
    Cast[6].InTalk = 1;
    TActor* one[] = {&Cast[6], nullptr};
    fresh.Start(one);
    Window.Display.TextDraws.clear();
    fresh.Update();
    ASSERT_EQ(Window.Display.TextDraws.size(), 1u);
    EXPECT_EQ(Window.Display.TextDraws[0].Text, "[|]");
}

// A text of more than 60 bytes is split. The break comes after the first space past byte 30,
// unless the rest would be too long: 58 bytes are accepted, 65 are not. Without a usable space it
// comes after byte 50, or one byte later when byte 50 opens a double-byte character.
TEST_F(EventScriptTest, LongLinesBreakAtASpaceAfterByteThirtyOrAfterByteFifty)
{
    const std::string a(34, 'a');
    struct {
        int32_t Language;
        std::string Line;
        size_t FirstBytes;
        int32_t Indent;
    } const cases[] = {
        // A space before byte 31 does not count.
        {1, "aaaa aaaa" + std::string(25, 'a') + " " + std::string(35, 'b'), 35, 0},
        {1, std::string(70, 'a'), 50, 0},
        // Byte 50 starts a double-byte character: it stays whole.
        {0, std::string(49, 'a') + "\x82\xA0" + std::string(19, 'a'), 51, 0},
        {0, std::string(48, 'a') + "\x82\xA0" + std::string(20, 'a'), 50, 0},
        // The part after the space would be 65 bytes: the break falls back to byte 50.
        {1, a + " " + std::string(65, 'b'), 50, 0},
        {1, a + " " + std::string(58, 'b'), 35, 0},
        // The second line is indented to the opening quote.
        {0, "Ka\x81\x75" + std::string(30, 'a') + " " + std::string(35, 'b'), 35, 3 * 8},
        {1, "Name: ''" + std::string(26, 'a') + " " + std::string(35, 'b'), 35, 7 * 6},
        {2, "\xA4\x40\xA1\x75" + std::string(30, 'a') + " " + std::string(35, 'b'), 35, 3 * 8},
    };
    for (const auto& c : cases) {
        World->Language = c.Language;
        Write("evt_a.txt", "Talk,0,\"" + c.Line + "\"\n", c.Language);
        Script.Load("evt_a.txt");
        Begin(0);
        Window.Display.TextDraws.clear();
        Script.Update();
        const std::vector<TTextDraw>& draws = Window.Display.TextDraws;
        ASSERT_EQ(draws.size(), 2u) << c.Line;
        // The space stays at the end of the first part, so the two parts together are the line
        // again with no byte lost.
        EXPECT_EQ(draws[0].Text, c.Line.substr(0, c.FirstBytes)) << c.Line;
        EXPECT_EQ(draws[0].X, 20);
        EXPECT_EQ(draws[0].Y, 300);
        EXPECT_EQ(draws[1].Text, c.Line.substr(c.FirstBytes)) << c.Line;
        // The indent is one more than the byte where the quote starts, times the width of a
        // character. In "Name: ''" the quote starts at byte 6, so 7 x 6 = 42 pixels; the
        // double-byte languages use 8 per byte.
        EXPECT_EQ(draws[1].X, 20 + c.Indent) << c.Line;
        EXPECT_EQ(draws[1].Y, 318);
    }

    // Sixty bytes still fit one line.
    World->Language = 1;
    Write("evt_a.txt", "Talk,0,\"" + std::string(29, 'a') + " " + std::string(30, 'b') + "\"\n", 1);
    Script.Load("evt_a.txt");
    Begin(0);
    EXPECT_EQ(Frame().size(), 1u);
}

TEST_F(EventScriptTest, DrawsTheWindowAndLeavesItsStyleAsTheWorlds)
{
    Write("setting.txt", "136,Some Face,a,b,c,d,e,f,g\n");
    Write("evt_a.txt", FourTalks);
    Script.Load("evt_a.txt");
    Begin(0);
    // Set to the opposite of what the window uses, so the check below shows that Update writes
    // these fields itself.
    World->TextStyle.Outline = 1;
    World->TextStyle.Centered = 1;
    EXPECT_EQ(Frame().size(), 1u);

    // White over black at opacity k: each channel floor(full * k / 256).
    auto white = [](uint32_t k) { return ((31 * k / 256) << 11) | ((63 * k / 256) << 5) | (31 * k / 256); };
    // At opacity 180 the channels are 31 x 180 / 256 = 21 and 63 x 180 / 256 = 44. The two corners
    // show that the window covers rows 284 to 383 over the full width.
    EXPECT_EQ(FramePixel(0, 284), white(180));
    EXPECT_EQ(FramePixel(511, 383), white(180));
    // The fading rows above it: row 283 - i at 180 - 23 i.
    for (int32_t i = 0; i < 8; i++)
        EXPECT_EQ(FramePixel(100, 283 - i), white(uint32_t(180 - 23 * i))) << i;
    // A ninth row would have the opacity 180 - 23 x 8 = -4, so the fade has to stop after eight.
    EXPECT_EQ(FramePixel(100, 275), 0u);

    const TTextStyle& style = World->TextStyle;
    EXPECT_EQ(style.Surface, -1);
    EXPECT_EQ(style.Centered, 0);
    EXPECT_EQ(style.Color, 12920);
    EXPECT_EQ(style.Height, 16);
    EXPECT_EQ(style.Weight, 400);
    EXPECT_EQ(style.CharSet, 136);
    EXPECT_STREQ(style.Face, "SomeFace");
    EXPECT_EQ(style.Outline, 0);
    EXPECT_EQ(Window.Display.TextDraws[0].Color, 12920u);
}

TEST_F(EventScriptTest, LoadingMakesTheFaceAndGlyphsOfEveryLineReady)
{
    // Japanese, as the game ships it: the face and glyphs of a double-byte script.
    Write("setting.txt", "128,MS Gothic,a,b,c,d,e,f,g\n");
    Write("evt_a.txt", "Talk,0,\x82\xa0\x82\xa2 one\nTalk,1,two \x83\x4c\n");
    Script.Load("evt_a.txt");
    Begin(0);
    // Taken after Load, so the misses made there do not count. Drawing the first line and running
    // on must not add another one.
    const int64_t before = FontCacheMisses();
    EXPECT_EQ(Frame().size(), 1u);
    Wait(200);
    EXPECT_EQ(FontCacheMisses(), before);
}

TEST_F(EventScriptTest, WaitsForEverySpeakerBeforeTheFirstLine)
{
    Write("evt_a.txt", FourTalks);
    Script.Load("evt_a.txt");
    Begin(0);
    // A single speaker who is not ready holds up the whole script: nothing is drawn, a press is
    // ignored and the line's timer keeps its starting value.
    Cast[3].InTalk = 0;
    for (int32_t i = 0; i < 30; i++)
        ASSERT_TRUE(Frame().empty());
    Script.Advance();
    EXPECT_EQ(Script.Cursor, 0);
    EXPECT_EQ(Script.LineTimer, 256);
    EXPECT_EQ(Character(0).BalloonSprite, 0);

    Cast[3].InTalk = 1;
    EXPECT_EQ(Frame(), std::vector<std::string>{"one"});
    EXPECT_NE(Character(0).BalloonSprite, 0);

    // Speakers end at the first null of the list: those after it are not waited for.
    TActor* broken[] = {&Cast[0], nullptr, &Cast[1]};
    // Stands behind the null and is not ready, so the script would wait for it if it read past the
    // end of the list.
    Cast[1].InTalk = 0;
    Script.Start(broken);
    EXPECT_EQ(Frame(), std::vector<std::string>{"one"});
    Script.Advance();
    EXPECT_EQ(Script.Cursor, 1);

    // No speakers at all.
    Script.Start(nullptr);
    // The cursor stood at 1 after the press above, so seeing the first line again shows that Start
    // rewinds without a new Load.
    EXPECT_EQ(Frame(), std::vector<std::string>{"one"});
}

// A number that fits nobody in the list, such as 7, 50 or -1, still shows its text; just the
// balloon is left out.
TEST_F(EventScriptTest, BalloonGoesToTheLinesSpeakerAndActionLinesAreHandedToTheirs)
{
    // Player 4: speaker 10 is character 4, 20 the partner (4 + 1) mod 5 = 0.
    struct {
        int32_t Arg;
        int32_t Id;  // -1: nobody
    } const cases[] = {{3, 3}, {10, 4}, {20, 0}, {99, 99}, {6, 6}, {7, -1}, {50, -1}, {-1, -1}};
    for (const auto& c : cases) {
        Write("evt_a.txt", "Talk," + std::to_string(c.Arg) + ",line\nTalk,0,next\n");
        Script.Load("evt_a.txt");
        Begin(4);
        EXPECT_EQ(Frame(), std::vector<std::string>{"line"}) << c.Arg;
        for (TTestActor& actor : Cast)
            EXPECT_EQ(actor.BalloonSprite != 0, actor.Id == c.Id) << c.Arg << " " << actor.Id;
        Wait(20);
        Script.Advance();
        // The press takes the balloon away at once, before the next update gives it to another
        // speaker.
        for (TTestActor& actor : Cast)
            EXPECT_EQ(actor.BalloonSprite, 0) << c.Arg;
    }

    // The press onto an Action line triggers it and moves past it; one with nobody is passed too.
    Write("evt_a.txt", "Talk,0,one\nAction,99,\nTalk,1,two\nAction,42,\nSay,0,silent\nTalk,2,three\n");
    Script.Load("evt_a.txt");
    Begin(0);
    EXPECT_EQ(Frame(), std::vector<std::string>{"one"});
    Wait(20);
    Script.Advance();
    EXPECT_EQ(Cast[Boss].Actions, 1);
    EXPECT_EQ(Script.Cursor, 2);
    EXPECT_EQ(Frame(), std::vector<std::string>{"two"});
    Wait(20);
    Script.Advance();
    EXPECT_EQ(Script.Cursor, 4);
    // A silent line draws nothing and waits for the press.
    EXPECT_TRUE(Frame().empty());
    Wait(20);
    EXPECT_EQ(Script.Running, 1);
    Script.Advance();
    EXPECT_EQ(Frame(), std::vector<std::string>{"three"});
    Wait(20);
    Script.Advance();
    EXPECT_EQ(Script.Running, 0);
    EXPECT_EQ(Cast[Boss].Actions, 1);
}

// With FrameSkip set the update still does its work on the sprites, so that the balloon does not
// lag behind, but leaves out text and window.
TEST_F(EventScriptTest, SkippedFrameMovesTheBalloonButDrawsNothing)
{
    Write("evt_a.txt", FourTalks);
    Script.Load("evt_a.txt");
    Begin(0);
    World->FrameSkip = 3;
    EXPECT_TRUE(Frame().empty());
    EXPECT_NE(Character(0).BalloonSprite, 0);
    EXPECT_EQ(FramePixel(0, 300), 0u);
}

// The text is 3000 characters of two bytes each. The exact limit is left open: the kept part has
// to be shorter, a prefix of the original and even in length, as an odd one would end in half a
// character.
TEST_F(EventScriptTest, OverlongTextIsCutOnACharacterBoundary)
{
    std::string line;
    for (int32_t i = 0; i < 3000; i++)
        line += "\x82\xA0";
    Write("evt_a.txt", "Talk,0,\"" + line + "\"\n");
    Script.Load("evt_a.txt");
    ASSERT_EQ(Script.LineCount, 1);
    const std::string& text = Script.Lines[0].Text;
    EXPECT_LT(text.size(), line.size());
    EXPECT_EQ(text.size() % 2, 0u);
    EXPECT_EQ(text, line.substr(0, text.size()));
    Begin(0);
    EXPECT_EQ(Frame().size(), 2u);
}

} // namespace
