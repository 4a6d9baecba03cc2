/*
 * Drives the key configuration screen frame by frame and checks which keys it binds, when they
 * reach the player's reader, and how its rows are drawn. The fixture fills both readers with
 * recognizable bindings, Start opens the screen for player 0 or 1, and Tap and Decide feed it
 * keys. The screen edits its own Config array, so the tests compare that copy with the reader's
 * Config before and after APPLY, CANCEL or DEFAULT. A new Start opens on whatever the readers hold
 * by then, so a case that applies changes has to put them back.
 */
#include "frontend/Tskeyconfig.h"

#include "frontend/Menuscreen.h"
#include "frontend/Menutable.h"
#include "platform/Keycodes.h"
#include "support/Codefont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {

// Bindings unlike any default, so that every copy shows.
const int32_t Masks[kcKeyUp] = {3, 5, 6, 9, 10, 12, 17, 16};
// The keys follow the masks in Config, so entry kcKeyUp + i starts as '1' + i: Shot is '5',
// Disguise '8' and Pause '9'.
const int32_t StartKeys[KeyConfigCount - kcKeyUp] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

class TskeyconfigTest : public TMenuScreenTest {
protected:
    // The constructor runs before SetUp, so the font file and FontFile are in place when the base
    // class sets up.
    TskeyconfigTest()
    {
        Folder.Write("font.bmp", CodeFontBmp());
        FontFile = Folder.File("font.bmp");
    }
    void SetUp() override
    {
        TMenuScreenTest::SetUp();
        Reader2.Init(1);
        KeyInput2 = &Reader2;
        // Written after Init, so these values replace whatever it left. The masks fill the entries
        // below kcKeyUp and the keys fill the rest, so no entry keeps a default.
        for (TKeyInputEx* reader : {Reader.get(), &Reader2}) {
            std::memcpy(reader->Config, Masks, sizeof(Masks));
            std::memcpy(reader->Config + kcKeyUp, StartKeys, sizeof(StartKeys));
        }
    }
    void TearDown() override
    {
        // The screen goes while both readers still exist. KeyInput2 points at a member of this
        // fixture and must not outlive it.
        Screen.reset();
        KeyInput2 = nullptr;
        TMenuScreenTest::TearDown();
    }

    void Start(int32_t player)
    {
        // The new screen is constructed before reset deletes the old one, so for a moment both
        // exist when a test calls Start twice.
        Screen.reset(new TSKeyConfig);
        Screen->Init(player);
        for (int i = 0; i < 8; i++)
            ASSERT_EQ(Run(), 0);
    }
    int32_t Run() { return Screen->Run(&Window); }
    int32_t Tap(int key)
    {
        Keys.Press(key);
        const int32_t result = Run();
        Keys.Release(key);
        // The reader sees the key let go, so the next tap is a new press.
        KeyInput1->Update();
        return result;
    }
    // Decides the row; the screen steers by player 1's Shift whoever is configured.
    std::pair<int32_t, int> Decide(int32_t row)
    {
        Screen->Menu->Cursor = row;
        EXPECT_EQ(Tap(VK_SHIFT), 0);
        // Counts the frames after the tap up to the first nonzero result. A row that leaves gives
        // -1 with its frame number; {0, 20} means the screen was still open after twenty frames.
        for (int n = 1; n <= 20; n++) {
            const int32_t result = Run();
            if (result != 0)
                return {result, n};
        }
        return {0, 20};
    }
    // Key rows and key entries run in the same order, so the distance from kkUp is also the
    // distance from kcKeyUp: kkDown reads the second key, '2' at the start. Pass only key rows.
    int32_t Bound(int32_t row) const { return Screen->Config[kcKeyUp + row - kkUp]; }
    std::string TextAt(int32_t x, int32_t y)
    {
        // Only pixels of exactly 0xFFFF count as ink, so a row written in another colour reads as
        // empty text.
        return ReadCodeText([this](int32_t px, int32_t py) { return FramePixel(px, py) == 0xFFFF; }, x, y);
    }

    TKeyInputEx Reader2;
    std::unique_ptr<TSKeyConfig> Screen;
};

TEST(TskeyconfigNames, KeysAreNamedByLetterNumpadTableOrHex)
{
    // Codes 96 to 105 count up from NUMPAD 0, and a code without a name shows two hex digits, so 5
    // becomes 05h. The escaped question marks keep older language modes from reading the
    // characters as a trigraph for an opening bracket.
    const std::pair<int32_t, const char*> cases[] = {{'Q', "Q"}, {'A', "A"}, {'Z', "Z"}, {'0', "0"}, {'9', "9"},
        {96, "NUMPAD 0"}, {104, "NUMPAD 8"}, {105, "NUMPAD 9"}, {8, "BSPACE"}, {13, "ENTER"}, {32, "SPACE"},
        {33, "PAGE UP"}, {34, "PAGEDOWN"}, {46, "DELETE"}, {106, "NUMPAD *"}, {110, "NUMPAD ."},
        {111, "NUMPAD /"}, {108, "?\?\?(6Ch)"}, {112, "?\?\?(70h)"}, {186, "?\?\?(BAh)"}, {5, "?\?\?(05h)"},
        {0, "?\?\?(00h)"}, {255, "?\?\?(FFh)"}};
    for (const auto& c : cases)
        EXPECT_EQ(TSKeyConfig::KeyName(c.first), c.second) << c.first;
}

TEST_F(TskeyconfigTest, AKeyRowTakesTheFirstNewKeyButNotTheFixedOnes)
{
    Start(0);
    // These keys steer the menu, so none may become a binding. The cursor is put back each round
    // because Up and Down move it, and the whole key block is compared so that a write to a
    // neighbouring row shows too.
    for (int key : {VK_SHIFT, VK_CONTROL, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}) {
        // From DOWN every one of them leaves the cursor on a key row.
        Screen->Menu->Cursor = kkDown;
        ASSERT_EQ(Tap(key), 0);
        EXPECT_TRUE(Screen->KeyRow(Screen->Menu->Cursor));
        EXPECT_EQ(std::memcmp(Screen->Config + kcKeyUp, StartKeys, sizeof(StartKeys)), 0) << key;
    }
    Screen->Menu->Cursor = kkUp;
    ASSERT_EQ(Tap('Q'), 0);
    EXPECT_EQ(Bound(kkUp), 'Q');
    EXPECT_EQ(Reader->Config[kcKeyUp], '1') << "the reader waits for APPLY";
    ASSERT_EQ(Tap(VK_F1), 0);
    EXPECT_EQ(Bound(kkUp), VK_F1);

    // Two keys at once: the lower code counts, and an excluded lower one binds nothing.
    Keys.Press('W');
    // 'E' is 69 and 'W' is 87, so E is bound although W was pressed first.
    Keys.Press('E');
    ASSERT_EQ(Run(), 0);
    Keys.Release('W');
    Keys.Release('E');
    EXPECT_EQ(Bound(kkUp), 'E');
    // VK_SHIFT is 16, below 'W', so it is the key found and W is passed over for this frame.
    Keys.Press(VK_SHIFT);
    Keys.Press('W');
    ASSERT_EQ(Run(), 0);
    Keys.Release(VK_SHIFT);
    Keys.Release('W');
    EXPECT_EQ(Bound(kkUp), 'E');

    // Moving down with a key still held from the row before: it is not taken again.
    Keys.Press('T');
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Bound(kkUp), 'T');
    // T is down both before and after the move, and Down itself is a fixed key, so the new row
    // keeps its starting '2'.
    ASSERT_EQ(Tap(VK_DOWN), 0);
    EXPECT_EQ(Screen->Menu->Cursor, kkDown);
    EXPECT_EQ(Bound(kkDown), '2');
    Keys.Release('T');

    // A key that went down away from the key rows is taken on arrival.
    Screen->Menu->Cursor = kkDefault;
    // Y is already down for a frame when the cursor arrives, yet it binds, unlike T above. The
    // difference is that T had been seen on a key row before.
    Keys.Press('Y');
    ASSERT_EQ(Run(), 0);
    Screen->Menu->Cursor = kkPause;
    ASSERT_EQ(Run(), 0);
    Keys.Release('Y');
    EXPECT_EQ(Bound(kkPause), 'Y');
}

TEST_F(TskeyconfigTest, RowsThatDoNotApplyBindNothing)
{
    // Player 1 has no mouse row, player 2 no pause key.
    Start(0);
    Screen->Menu->Cursor = kkMouse;
    ASSERT_EQ(Tap('Q'), 0);
    EXPECT_TRUE(Screen->Menu->Choices[kkMouse].empty());
    EXPECT_FALSE(Screen->Menu->Enabled[kkMouse]);

    Start(1);
    Screen->Menu->Cursor = kkPause;
    ASSERT_EQ(Tap('Q'), 0);
    EXPECT_EQ(Bound(kkPause), '9');
    EXPECT_FALSE(Screen->Menu->Enabled[kkPause]);
    // The same key does bind on another row of player 2, so the unchanged Pause key above is due
    // to the row. The reader still holds '8' because nothing was applied.
    Screen->Menu->Cursor = kkDisguise;
    ASSERT_EQ(Tap('Q'), 0);
    EXPECT_EQ(Bound(kkDisguise), 'Q');
    EXPECT_EQ(Reader2.Config[kcKeyDisguise], '8');
}

TEST_F(TskeyconfigTest, ApplyWritesTheCopyCancelDropsItDefaultResetsTheKeys)
{
    struct TCase {
        int32_t Player;
        int32_t Defaults[9];
    };
    // Key codes in Config order from kcKeyUp. A code may appear twice, as 34 does for player 2.
    const TCase cases[] = {{0, {85, 74, 72, 75, 65, 83, 90, 88, 32}}, {1, {104, 101, 100, 102, 46, 35, 34, 34, 32}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("player " + std::to_string(c.Player + 1));
        TKeyInputEx& reader = c.Player == 0 ? *Reader : Reader2;
        TKeyInputEx& other = c.Player == 0 ? Reader2 : *Reader;

        // Cancelled after changes: the reader is as it was.
        Start(c.Player);
        Screen->Menu->Cursor = kkShot;
        ASSERT_EQ(Tap('Q'), 0);
        // DEFAULT keeps the screen open, hence {0, 20}. It also overwrites the Q just bound to
        // Shot, which becomes 65 for player 1 and 46 for player 2.
        ASSERT_EQ(Decide(kkDefault), std::make_pair(0, 20));
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(Screen->Config[kcKeyUp + i], c.Defaults[i]) << i;
        EXPECT_EQ(Screen->Config[kcJoyShot], Masks[kcJoyShot]) << "masks are not keys";
        EXPECT_EQ(Decide(kkCancel), std::make_pair(-1, 6));
        EXPECT_EQ(std::memcmp(reader.Config + kcKeyUp, StartKeys, sizeof(StartKeys)), 0);
        EXPECT_EQ(std::memcmp(reader.Config, Masks, sizeof(Masks)), 0);

        // Applied: the keys, and the menu buttons follow Shot and Charge.
        Start(c.Player);
        Screen->Menu->Cursor = kkShot;
        ASSERT_EQ(Tap('Q'), 0);
        EXPECT_EQ(Decide(kkApply), std::make_pair(-1, 6));
        EXPECT_EQ(reader.Config[kcKeyShot], 'Q');
        EXPECT_EQ(reader.Config[kcKeyUp], '1');
        // The entries of Masks all differ, so a match shows which mask was copied. Click and
        // Cancel take over those of Shot and Charge, while Pause keeps its own.
        EXPECT_EQ(reader.Config[kcJoyClick], Masks[kcJoyShot]);
        EXPECT_EQ(reader.Config[kcJoyCancel], Masks[kcJoyCharge]);
        EXPECT_EQ(reader.Config[kcJoyPause], Masks[kcJoyPause]);
        EXPECT_EQ(other.Config[kcKeyShot], '5');
        // APPLY changed this reader, and the next case uses it as the other one, whose Shot key
        // must still be '5'.
        std::memcpy(reader.Config, Masks, sizeof(Masks));
        reader.Config[kcKeyShot] = '5';
    }
}

TEST_F(TskeyconfigTest, PlayerTwoChoosesTheMouse)
{
    // Set before Start, because the row opens on the reader's setting: 1 selects WITH, 0 selects
    // WITH OUT.
    Reader2.MouseEnabled = 1;
    Start(1);
    EXPECT_EQ(Screen->Menu->Choices[kkMouse], (std::vector<std::string>{"WITH OUT", "WITH"}));
    EXPECT_EQ(Screen->Menu->Chosen[kkMouse], 1);
    Screen->Menu->Cursor = kkMouse;
    ASSERT_EQ(Tap(VK_LEFT), 0);
    EXPECT_EQ(Reader2.MouseEnabled, 1) << "the reader waits for APPLY";
    EXPECT_EQ(Decide(kkApply).first, -1);
    EXPECT_EQ(Reader2.MouseEnabled, 0);

    Start(1);
    EXPECT_EQ(Screen->Menu->Chosen[kkMouse], 0);
    Screen->Menu->Cursor = kkMouse;
    ASSERT_EQ(Tap(VK_RIGHT), 0);
    EXPECT_EQ(Decide(kkCancel).first, -1);
    EXPECT_EQ(Reader2.MouseEnabled, 0);
}

TEST_F(TskeyconfigTest, RowsAreDrawnOnTheirLines)
{
    // Rows at 55, then 75 + 20i, DEFAULT 295, APPLY 335, CANCEL 355.
    Start(0);
    // Changed behind the screen's back; the next frame shows it, so the rows are drawn from the
    // copy in Config and not from the reader.
    Screen->Config[kcKeyPause] = 186;
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(TextAt(80, 55), "");
    EXPECT_EQ(TextAt(80, 95), "UP");
    EXPECT_EQ(TextAt(280, 95), "1");
    // The text after the comma is the fixed key that works beside the configured one. The braces
    // and the bar are the font's codes for arrows: } on the UP row, { on the LEFT row.
    EXPECT_EQ(TextAt(376, 95), ",ARROW}");
    EXPECT_EQ(TextAt(80, 135), "LEFT");
    EXPECT_EQ(TextAt(376, 135), ",ARROW{");
    EXPECT_EQ(TextAt(80, 195), "FAIRY (CHARGE)");
    EXPECT_EQ(TextAt(376, 195), ",CTRL");
    EXPECT_EQ(TextAt(376, 215), "");
    EXPECT_EQ(TextAt(80, 255), "PAUSE");
    EXPECT_EQ(TextAt(280, 255), "?\?\?(BAh)");
    EXPECT_EQ(TextAt(80, 295), "DEFAULT");
    EXPECT_EQ(TextAt(80, 335), "APPLY");
    EXPECT_EQ(TextAt(80, 355), "CANCEL");

    Start(1);
    EXPECT_EQ(TextAt(80, 55), "MOUSE");
    EXPECT_EQ(TextAt(300, 55), "WITH OUT");
    EXPECT_EQ(TextAt(280, 55), "{");
    EXPECT_EQ(TextAt(404, 55), "|");
    EXPECT_EQ(TextAt(280, 95), "1");
    EXPECT_EQ(TextAt(376, 95), "") << "player 2's reader has no fixed keys";
    EXPECT_EQ(TextAt(280, 235), "8");
    EXPECT_EQ(TextAt(80, 255), "");
    EXPECT_EQ(TextAt(280, 255), "");
}

} // namespace
