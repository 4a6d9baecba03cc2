/*
 * Feeds hand-built key blocks straight into a TMenuTable and checks what changes: the cursor, the
 * chosen values, the row containers and the number of sounds played. No screen is created here.
 * The fixture is used for its sound object and silent audio record, through which plays of the
 * cursor and click sounds are counted. Each test builds its own tables with AddItem and AddChoice,
 * where a choice belongs to the row added last, so the order of these calls decides the table's
 * shape.
 */
#include "frontend/Menutable.h"

#include "frontend/Menuscreen.h"
#include "shell/Keyinputex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The block starts all zero, so a button that is not listed counts as up.
TKeyBlock Buttons(std::initializer_list<int> pressed)
{
    TKeyBlock block = {};
    for (int button : pressed)
        block.Button[button] = 1;
    return block;
}

class MenutableTest : public TMenuScreenTest {};

// Three rows, the middle one with three values.
void BuildThreeRows(TMenuTable& menu)
{
    // The values must be added before "last", because AddChoice goes to the newest row. The result
    // is row 1 with values 0 to 2 between two plain rows.
    menu.AddItem("first");
    menu.AddItem("values");
    menu.AddChoice("a");
    menu.AddChoice("b");
    menu.AddChoice("c");
    menu.AddItem("last");
}

TEST_F(MenutableTest, InputMovesOneThingAndSoundsIt)
{
    // Cursor and Chosen are the state before the input, Chosen being the value of row 1, the only
    // row that has values. The Want fields are the state after one Input call, and the sound
    // fields are the plays which that call adds.
    struct TCase {
        const char* Name;
        int32_t Cursor, Chosen;
        std::initializer_list<int> Pressed;
        int32_t WantCursor, WantChosen, CursorSounds, ClickSounds;
    };
    const TCase cases[] = {
        {"up from the first row wraps to the last", 0, 0, {kbUp}, 2, 0, 1, 0},
        {"down from the last row wraps to the first", 2, 0, {kbDown}, 0, 0, 1, 0},
        {"down", 0, 0, {kbDown}, 1, 0, 1, 0},
        {"up and down together move up only", 1, 0, {kbUp, kbDown}, 0, 0, 1, 0},
        {"left from the first value wraps to the last", 1, 0, {kbLeft}, 1, 2, 1, 0},
        {"right from the last value wraps to the first", 1, 2, {kbRight}, 1, 0, 1, 0},
        {"left wins over right", 1, 1, {kbLeft, kbRight}, 1, 0, 1, 0},
        {"a direction wins over the value", 1, 1, {kbDown, kbRight}, 2, 1, 1, 0},
        {"left on a plain row is silent", 0, 0, {kbLeft}, 0, 0, 0, 0},
        {"right on a plain row is silent", 2, 0, {kbRight}, 2, 0, 0, 0},
        {"click alone only clicks", 1, 1, {kbClick}, 1, 1, 0, 1},
        {"click sounds besides a move", 0, 0, {kbDown, kbClick}, 1, 0, 1, 1},
        {"cancel and the game's buttons do nothing", 1, 1, {kbCancel, kbShot, kbPause}, 1, 1, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMenuTable menu;
        BuildThreeRows(menu);
        menu.Cursor = c.Cursor;
        menu.Chosen[1] = c.Chosen;
        // The play counts run on from case to case while the table is new each time, so sounds are
        // compared as differences.
        const int cursorBefore = Plays(CursorSound), clickBefore = Plays(ClickSound);
        menu.Input(Buttons(c.Pressed));
        EXPECT_EQ(menu.Cursor, c.WantCursor);
        EXPECT_EQ(menu.Chosen[1], c.WantChosen);
        // The plain rows must stay at 0, which would show a value written to the wrong row.
        EXPECT_EQ(menu.Chosen[0], 0);
        EXPECT_EQ(menu.Chosen[2], 0);
        EXPECT_EQ(Plays(CursorSound) - cursorBefore, c.CursorSounds);
        EXPECT_EQ(Plays(ClickSound) - clickBefore, c.ClickSounds);
    }
}

TEST_F(MenutableTest, TheCursorStopsOnDisabledRowsAndOnOneRowStays)
{
    TMenuTable menu;
    BuildThreeRows(menu);
    // A disabled row still takes the cursor: down from row 0 gives 1, not 2.
    menu.Enabled[1] = false;
    menu.Input(Buttons({kbDown}));
    EXPECT_EQ(menu.Cursor, 1);

    TMenuTable single;
    single.AddItem("only");
    single.Input(Buttons({kbUp}));
    EXPECT_EQ(single.Cursor, 0);
    single.Input(Buttons({kbDown}));
    EXPECT_EQ(single.Cursor, 0);
}

TEST_F(MenutableTest, AnEmptyTableIgnoresInput)
{
    TMenuTable menu;
    // With no rows there is nothing to wrap to, and even the click stays silent.
    menu.Input(Buttons({kbUp, kbLeft, kbClick}));
    EXPECT_EQ(menu.Cursor, 0);
    EXPECT_EQ(Plays(CursorSound), 0);
    EXPECT_EQ(Plays(ClickSound), 0);
    menu.AddChoice("lost");
    menu.SetChoice(0);
    EXPECT_EQ(menu.Count, 0);
    EXPECT_TRUE(menu.Choices.empty());
    EXPECT_EQ(menu.GetItemText(0), "");
    EXPECT_EQ(menu.GetChoiceText(0), "");
}

TEST_F(MenutableTest, RowsKeepTheirContainersInStepAndChoicesGoToTheLastRow)
{
    TMenuTable menu;
    BuildThreeRows(menu);
    ASSERT_EQ(menu.Count, 3);
    // One row number indexes all four containers, so they have to grow together.
    for (size_t size : {menu.Captions.size(), menu.Choices.size(), menu.Enabled.size(), menu.Chosen.size()})
        EXPECT_EQ(size, 3u);
    EXPECT_TRUE(menu.Enabled[2]);
    EXPECT_TRUE(menu.Choices[0].empty());
    EXPECT_TRUE(menu.Choices[2].empty());
    EXPECT_EQ(menu.GetItemText(1), "values");
    EXPECT_EQ(menu.GetChoiceText(1), "a");
    // A plain row shows no value.
    EXPECT_EQ(menu.GetChoiceText(0), "");

    // Choices of the values row are set while it is the last row.
    TMenuTable chosen;
    chosen.AddItem("values");
    chosen.AddChoice("a");
    chosen.AddChoice("b");
    // Two values allow the indices 0 and 1, so 2 is the first one past the end.
    for (int32_t i : {2, -1, 7})
        chosen.SetChoice(i);
    EXPECT_EQ(chosen.Chosen[0], 0) << "values past the list are refused";
    chosen.SetChoice(1);
    EXPECT_EQ(chosen.GetChoiceText(0), "b");
    chosen.AddItem("plain");
    chosen.SetChoice(0);
    chosen.SetChoice(1);
    EXPECT_EQ(chosen.Chosen[1], 0) << "a plain last row takes no value";
    EXPECT_EQ(chosen.Chosen[0], 1);

    menu.Cursor = 2;
    menu.Clear();
    EXPECT_EQ(menu.Count, 0);
    EXPECT_EQ(menu.Cursor, 0);
    EXPECT_TRUE(menu.Captions.empty() && menu.Choices.empty() && menu.Enabled.empty() && menu.Chosen.empty());
}

TEST_F(MenutableTest, SortingOrdersTheCaptionsAloneIgnoringCase)
{
    TMenuTable menu;
    for (const char* name : {"b02.rpy", "C01.rpy", "a10.rpy", "B01.rpy"})
        menu.AddItem(name);
    // The flag belongs to the position, not the caption: "b02.rpy" is disabled here, but after
    // sorting "a10.rpy" stands in row 0 and is the disabled one.
    menu.Enabled[0] = false;
    menu.SortItems();
    EXPECT_EQ(menu.Captions, (std::vector<std::string>{"a10.rpy", "B01.rpy", "b02.rpy", "C01.rpy"}));
    EXPECT_EQ(menu.Enabled, (std::vector<bool>{false, true, true, true}));
}

} // namespace
