/*
 * Checks how menu items keep their checked state and answer clicks. Items are added under a menu
 * or another item, and the tests then set their public fields and call them directly.
 */
#include "platform/Menu.h"

#include <gtest/gtest.h>

TEST(MenuTest, RadioItemsUncheckOnlyTheirOwnGroup)
{
    TMainMenu menu("menu");
    TMenuItem* parent = menu.Add("p", "P");
    TMenuItem* a1 = parent->Add("a1", "A1");
    TMenuItem* a2 = parent->Add("a2", "A2");
    TMenuItem* b1 = parent->Add("b1", "B1");
    TMenuItem* check = parent->Add("c", "C");
    for (TMenuItem* item : {a1, a2})
        item->RadioItem = true, item->GroupIndex = 1;
    b1->RadioItem = true;
    b1->GroupIndex = 2;

    // The order matters: a2 is checked last, when the other three are already on, so only a1,
    // which shares its group 1, may go off.
    a1->SetChecked(true);
    b1->SetChecked(true);
    check->SetChecked(true);
    a2->SetChecked(true);
    EXPECT_FALSE(a1->Checked());
    EXPECT_TRUE(a2->Checked());
    EXPECT_TRUE(b1->Checked());
    EXPECT_TRUE(check->Checked());
}

TEST(MenuTest, DisabledItemsIgnoreClicks)
{
    TMainMenu menu("menu");
    int clicks = 0;
    TMenuItem* item = menu.Add("i", "I", [&](TMenuItem* sender) {
        EXPECT_EQ(sender->Name, "i");
        clicks++;
    });
    // Only this click counts; the second comes after Enabled is cleared, so the total stays at 1.
    item->Click();
    item->Enabled = false;
    item->Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(menu.Find("i"), item);
    EXPECT_EQ(menu.Find("none"), nullptr);
}
