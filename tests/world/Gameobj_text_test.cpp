/*
 * Covers the parts of the world that draw without pictures: text slots and styled text, polylines
 * with their shared point pool, and the screen transitions. Most tests clear the 16-bit frame, set
 * fields of World, call one drawing method and read the 512 x 384 frame back. Text slots and pool
 * points are handed out in order until ClearPolyLinesAndTexts gives both back. A transition keeps
 * its mode, level and step in World; each UpdateTransition call draws at the current level and
 * then steps it, so the order of calls and checks matters.
 */
#include "world/Gameobj.h"

#include "platform/Surface.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "support/Worlddisplay.h"
#include "world/Sngdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class WorldTextTest : public TWorldDisplayTest {
protected:
    // Reads the 512 visible pixels of a row and leaves out any padding the surface has behind
    // them.
    std::vector<uint32_t> Row(int32_t y)
    {
        std::vector<uint32_t> row;
        for (int32_t x = 0; x < 512; x++)
            row.push_back(FramePixel(x, y));
        return row;
    }

    // A copy of the whole frame, so that comparing two drawings also finds stray pixels far from
    // the expected place.
    std::vector<uint32_t> Frame()
    {
        std::vector<uint32_t> all;
        for (int32_t y = 0; y < 384; y++) {
            std::vector<uint32_t> row = Row(y);
            all.insert(all.end(), row.begin(), row.end());
        }
        return all;
    }
};

class TextSlotTest : public WorldTextTest {};
class PolyLineTest : public WorldTextTest {};
class TransitionTest : public WorldTextTest {};

const uint32_t White = 0xFFFF;

// Slots are numbered from 1 to 20, which leaves 0 free to report that none is left.
TEST_F(TextSlotTest, AreHandedOutOnceUntilCleared)
{
    for (int32_t n = 1; n <= 20; n++) {
        ASSERT_EQ(World->AllocTextSlot(), n);
        World->SetSlotText(n, "slot" + std::to_string(n));
    }
    EXPECT_EQ(World->AllocTextSlot(), 0);
    EXPECT_EQ(World->TextSlotsUsed, 20);
    for (int32_t n = 1; n <= 20; n++)
        EXPECT_EQ(World->SlotText(n), "slot" + std::to_string(n));

    // Numbers that are no slot change nothing.
    World->SetSlotText(0, "x");
    World->SetSlotText(21, "x");
    World->SetSlotText(-1, "x");
    EXPECT_EQ(World->SlotText(0), "");
    EXPECT_EQ(World->SlotText(21), "");

    World->ClearPolyLinesAndTexts();
    EXPECT_EQ(World->TextSlotsUsed, 0);
    EXPECT_EQ(World->SlotText(5), "");
    // Clearing removes the texts and also restarts the numbering.
    EXPECT_EQ(World->AllocTextSlot(), 1);
}

TEST_F(TextSlotTest, RecordDrawsItsTextCentred)
{
    // Every font pixel non-black, so that any glyph shows.
    TSurface* font = Display->Font;
    ASSERT_NE(font, nullptr);
    for (int32_t y = 0; y < font->Height(); y++)
        for (int32_t x = 0; x < font->Width(); x++) {
            // The value changes from column to column and row to row, so a glyph drawn from the
            // wrong place in the font or shifted by a pixel would alter the frame. The leading 1
            // keeps the first pixel from being black.
            uint16_t value = uint16_t(1 + x + y * 3);
            std::memcpy(font->Bits() + size_t(y) * size_t(font->Pitch()) + size_t(x) * 2, &value, 2);
        }

    World->ResetSprites();
    World->AllocGroup(0, 3);
    int32_t slot = World->AllocTextSlot();
    World->SetSlotText(slot, "ABC");
    TSpriteData text;
    text.DrawMode = 12;
    // Slot numbers start at 1 but the record's Image starts at 0, hence the subtraction.
    text.Image = slot - 1;
    text.Frame = 1;
    ASSERT_NE(World->CreateSprite(&text, 0, 200 * 128, 100 * 128), 0);
    // An empty slot and a slot number out of range draw nothing.
    text.Image = 2;
    text.Frame = 0;
    ASSERT_NE(World->CreateSprite(&text, 0, 300 * 128, 300 * 128), 0);
    text.Image = 40;
    ASSERT_NE(World->CreateSprite(&text, 0, 300 * 128, 200 * 128), 0);

    Display->Clear(0);
    World->DrawSprites();
    // The frame must be copied now, because the expected picture is drawn into the same surface
    // next.
    std::vector<uint32_t> drawn = Frame();

    Display->Clear(0);
    // Three characters of 12 pixels are 36 wide and 16 high, so centring on (200,100) starts half
    // of that to the left and above.
    Display->DrawTextStr("ABC", 200 - 18, 100 - 8);
    std::vector<uint32_t> expected = Frame();
    // Guards the comparison below, which two black frames would pass as well.
    EXPECT_NE(FramePixel(200 - 18, 100 - 8), 0u);
    EXPECT_TRUE(drawn == expected);
}

TEST_F(TextSlotTest, StyleStartsWithTheProportionalFaceAndCutsLongFaces)
{
    const TTextStyle style;
    EXPECT_EQ(style.Surface, -1);
    EXPECT_EQ(style.Color, 0xffffff);
    EXPECT_EQ(style.Height, 16);
    EXPECT_EQ(style.CharSet, 128);
    EXPECT_STREQ(style.Face, FontProportional);
    TTextStyle cut;
    cut.SetFace(std::string(60, 'a'));
    // A face name is cut to 34 characters and still ends with a terminator, so it can be read as a
    // C string.
    EXPECT_EQ(std::string(cut.Face), std::string(34, 'a'));
}

TEST_F(TextSlotTest, OutlinedTextIsDrawnFourTimesAroundThenInItsColour)
{
    World->TextStyle.Outline = 1;
    World->TextStyle.OutlineColor = 0x3278;
    World->TextStyle.Color = 0x5AFFD5;
    World->TextStyle.Centered = 1;
    // Drops draws recorded during set-up, so that the count of five belongs to this call alone.
    Window.Display.TextDraws.clear();
    World->DrawText("OPTIONS", 256, 50);
    const std::vector<TTextDraw>& draws = Window.Display.TextDraws;
    ASSERT_EQ(draws.size(), 5u);
    // The four outline draws sit one pixel left, right, above and below. The coloured text comes
    // last because it has to cover the middle of them.
    const int32_t at[5][2] = {{255, 50}, {257, 50}, {256, 49}, {256, 51}, {256, 50}};
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(draws[i].X, at[i][0]) << i;
        EXPECT_EQ(draws[i].Y, at[i][1]) << i;
        EXPECT_EQ(draws[i].Color, i < 4 ? 0x3278u : 0x5AFFD5u) << i;
        EXPECT_EQ(draws[i].Text, "OPTIONS") << i;
    }
    // The style is the caller's again afterwards.
    EXPECT_EQ(World->TextStyle.Outline, 1);
    EXPECT_EQ(World->TextStyle.Color, 0x5AFFD5);
    // Centred on x with y the baseline: the light pixels straddle x = 256 and end above y = 51.
    int32_t minX = 512, maxX = -1, maxY = -1;
    for (int32_t y = 0; y < 384; y++)
        for (int32_t x = 0; x < 512; x++)
            if (FramePixel(x, y) != 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
    // Must come before the centre check: with nothing drawn the limits would still be 512 and -1,
    // whose mean of 255.5 would pass as centred.
    ASSERT_GE(maxX, 0);
    EXPECT_NEAR((minX + maxX) / 2.0, 256.0, 3.0);
    EXPECT_LE(maxY, 52);
    EXPECT_GT(maxY, 40);
}

TEST_F(TextSlotTest, TextIsLeftAlignedAgainOnTheNextDraw)
{
    // A device context is handed out fresh: a centred draw leaves nothing behind.
    World->TextStyle.Centered = 1;
    World->DrawText("A", 256, 100);
    // Removes the centred letter, so that the scan below sees the second draw only.
    Display->Clear(0);
    World->TextStyle.Centered = 0;
    World->DrawText("A", 256, 100);
    int32_t minX = 512, minY = 384;
    for (int32_t y = 0; y < 384; y++)
        for (int32_t x = 0; x < 512; x++)
            if (FramePixel(x, y) != 0) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
            }
    EXPECT_GE(minX, 256);
    // Without centring, y is the top of the text; with it, y is the baseline.
    EXPECT_GE(minY, 100);
}

TEST(LeadByteTest, FollowsTheLanguagesCodePage)
{
    struct TCase {
        int32_t Language;
        uint8_t Byte;
        bool Lead;
    };
    // The values sit on both sides of the range ends. Language 0 has lead bytes from 0x81 to 0x9F
    // and from 0xE0 to 0xFC, language 1 has none among those tried, and language 2 has two ranges
    // with a gap at 0xC7 and 0xC8.
    const TCase cases[] = {
        {0, 0x82, true}, {0, 0x81, true}, {0, 0x9F, true}, {0, 0xA0, false}, {0, 0xE0, true}, {0, 0xFC, true},
        {0, 0xFD, false}, {0, 0x41, false}, {1, 0x82, false}, {1, 0xE0, false}, {2, 0xA1, true}, {2, 0xC6, true},
        {2, 0xC7, false}, {2, 0xC8, false}, {2, 0xC9, true}, {2, 0xF9, true}, {2, 0xFA, false}, {2, 0x82, false},
    };
    TGameObj world;
    for (const TCase& c : cases) {
        world.Language = c.Language;
        EXPECT_EQ(world.IsLeadByte(c.Byte), c.Lead) << c.Language << " " << int(c.Byte);
    }
}

TEST_F(PolyLineTest, PoolIsSharedWhenFull)
{
    // The pool holds 300 points. The first line takes 200; the second needs 150, does not fit, and
    // is pointed at the start of the pool without raising PointsUsed; the third needs 100 and
    // still fits behind the first.
    TPolyLine first = {nullptr, 200, 0xFFFFFF, 0, 2};
    TPolyLine second = {nullptr, 150, 0xFFFFFF, 0, 2};
    TPolyLine third = {nullptr, 100, 0xFFFFFF, 0, 2};
    EXPECT_EQ(World->AddPolyLine(first), 0);
    EXPECT_EQ(World->AddPolyLine(second), 1);
    EXPECT_EQ(World->PointsUsed, 200);
    EXPECT_EQ(World->PolyLines[0].Points, World->PointPool);
    EXPECT_EQ(World->PolyLines[1].Points, World->PointPool);
    EXPECT_EQ(World->AddPolyLine(third), 2);
    EXPECT_EQ(World->PolyLines[2].Points, World->PointPool + 200);
    EXPECT_EQ(World->PointsUsed, 300);

    // The second polyline shares the first one's points.
    World->SetPolyLinePoint(1, 3, 7, 8);
    EXPECT_EQ(World->GetPolyLinePoint(0, 3).x, 7);
    EXPECT_EQ(World->GetPolyLinePoint(0, 3).y, 8);
    // Points that were not set hold -100, which lies outside the frame.
    EXPECT_EQ(World->GetPolyLinePoint(2, 0).x, -100);
}

TEST_F(PolyLineTest, CountsAndIndicesAreChecked)
{
    TPolyLine huge = {nullptr, 5000, 0, 0, 1};
    // A count above the pool size is cut to 300 and a negative one becomes 0. The line is still
    // added and gets an index in both cases.
    EXPECT_EQ(World->AddPolyLine(huge), 0);
    EXPECT_EQ(World->PolyLines[0].Count, 300);
    EXPECT_EQ(World->PointsUsed, 300);
    TPolyLine negative = {nullptr, -4, 0, 0, 1};
    EXPECT_EQ(World->AddPolyLine(negative), 1);
    EXPECT_EQ(World->PolyLines[1].Count, 0);

    World->SetPolyLinePoint(0, 299, 1, 2);
    EXPECT_EQ(World->PointPool[299].x, 1);
    // Out of range: ignored, and reads give (0, 0).
    World->SetPolyLinePoint(0, 300, 9, 9);
    World->SetPolyLinePoint(0, -1, 9, 9);
    // There is no polyline 5, and polyline 1 has a count of 0, so for it even point 0 is out of
    // range.
    World->SetPolyLinePoint(5, 0, 9, 9);
    World->SetPolyLinePoint(1, 0, 9, 9);
    EXPECT_EQ(World->PointPool[0].x, -100);
    EXPECT_EQ(World->GetPolyLinePoint(0, 300).x, 0);
    EXPECT_EQ(World->GetPolyLinePoint(-1, 0).y, 0);

    World->ClearPolyLinesAndTexts();
    EXPECT_TRUE(World->PolyLines.empty());
    EXPECT_EQ(World->PointsUsed, 0);
    // The clear also rewrites the points, so a new polyline does not start with coordinates of an
    // old one.
    EXPECT_EQ(World->PointPool[299].x, -100);
    EXPECT_EQ(World->PointPool[299].y, -100);
}

TEST_F(TransitionTest, ClosingFadeEndsBlackAndStays)
{
    // Mode 1 is the fade. Level 256 is full view and 0 is black, and a negative step closes the
    // picture.
    World->TransitionMode = 1;
    World->TransitionLevel = 256;
    World->TransitionStep = -10;
    for (int32_t frame = 1; frame <= 26; frame++) {
        // The level is checked before the update because the update draws first and steps
        // afterwards. Frame 26 is drawn at level 6, and its step to -4 is held at 0.
        ASSERT_EQ(World->TransitionLevel, 256 - 10 * (frame - 1)) << frame;
        Display->Clear(uint16_t(White));
        World->UpdateTransition();
        if (frame == 1)
            EXPECT_EQ(FramePixel(100, 100), White);
        else
            EXPECT_NE(FramePixel(100, 100), 0u) << frame;
    }
    // Level 0 has been reached but not drawn yet, so the step is still there. The next update
    // draws black and clears the step, while the mode stays at 1 to keep the screen black.
    EXPECT_EQ(World->TransitionLevel, 0);
    EXPECT_EQ(World->TransitionStep, -10);
    for (int32_t frame = 27; frame <= 29; frame++) {
        Display->Clear(uint16_t(White));
        World->UpdateTransition();
        EXPECT_EQ(FramePixel(100, 100), 0u);
        EXPECT_EQ(World->TransitionLevel, 0);
        EXPECT_EQ(World->TransitionStep, 0);
        EXPECT_EQ(World->TransitionMode, 1);
    }
}

TEST_F(TransitionTest, OpeningEndsTheFrameAfterFullView)
{
    World->TransitionMode = 1;
    World->TransitionLevel = 0;
    World->TransitionStep = 50;
    // Five steps reach 250 and the sixth would give 300, which is held at 256. The mode ends one
    // update later, once full view has itself been drawn.
    for (int32_t frame = 1; frame <= 6; frame++)
        World->UpdateTransition();
    EXPECT_EQ(World->TransitionLevel, 256);
    EXPECT_EQ(World->TransitionMode, 1);
    World->UpdateTransition();
    EXPECT_EQ(World->TransitionMode, 0);
}

TEST_F(TransitionTest, CircleWipeBlackensOutsideTheCircle)
{
    World->TransitionMode = 3;
    // 128 is half of the full level 256, so the circle has half the radius that reaches the
    // farthest corner.
    World->TransitionLevel = 128;
    World->TransitionCenterX = 256;
    World->TransitionCenterY = 192;
    Display->Clear(uint16_t(White));
    World->UpdateTransition();
    // R = 320 (distance to a corner), r = 160; at the centre row d = 160.
    EXPECT_EQ(Row(0), std::vector<uint32_t>(512, 0));
    std::vector<uint32_t> middle = Row(192);
    for (int32_t x = 0; x < 512; x++) {
        // The circle's edge columns, 256 - 160 and 256 + 160, are themselves black.
        bool black = x <= 96 || x >= 416;
        ASSERT_EQ(middle[size_t(x)], black ? 0u : White) << x;
    }
}

TEST_F(TransitionTest, CircleWipeOffFrameStaysInTheRow)
{
    // Each row is cut to the frame, so nothing lands in the next row's start or past the last.
    World->TransitionMode = 3;
    World->TransitionLevel = 128;
    World->TransitionCenterX = 600;
    World->TransitionCenterY = 192;
    Display->Clear(uint16_t(White));
    TSurface* back = Display->Back;
    // Pixels per stored row, padding included. The last loop uses it to look behind column 511,
    // where the clear colour has to survive; with no padding that loop has nothing to check.
    const int32_t pitchPixels = back->Pitch() / int32_t(back->BytesPerPixel());
    World->UpdateTransition();
    // R = hypot(600, 192) = 629, r = 314, d = 314 at the centre row: black from 0 to 286.
    std::vector<uint32_t> middle = Row(192);
    for (int32_t x = 0; x < 512; x++)
        ASSERT_EQ(middle[size_t(x)], x <= 286 ? 0u : White) << x;
    for (int32_t x = 512; x < pitchPixels; x++)
        ASSERT_EQ(FramePixel(x, 192), White) << x;
}

TEST_F(TransitionTest, ResetRestoresFullView)
{
    // Every field gets a value unlike its resting one, so a field the reset skips would show.
    // Result is reset along with the transition.
    World->TransitionMode = 3;
    World->TransitionLevel = 10;
    World->TransitionStep = -5;
    World->TransitionCenterX = 7;
    World->TransitionCenterY = 8;
    World->Result = 2;
    World->ResetTransition();
    EXPECT_EQ(World->TransitionMode, 0);
    EXPECT_EQ(World->TransitionLevel, 256);
    EXPECT_EQ(World->TransitionStep, 0);
    EXPECT_EQ(World->TransitionCenterX, 0);
    EXPECT_EQ(World->TransitionCenterY, 0);
    EXPECT_EQ(World->Result, 0);
}

} // namespace

namespace {

// A drawing of one closed straight line through the points, in the .sng layout.
std::string SngOutline(const std::vector<std::pair<float, float>>& points)
{
    // The length is given because the fourth byte is a zero, at which the literal would otherwise
    // end.
    std::string bytes("SNG\0", 4);
    // Appends the lowest byte first whatever the machine's byte order: 0x01FFFFFF becomes FF FF FF
    // 01.
    auto put32 = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; i++)
            bytes.push_back(char((v >> (8 * i)) & 0xFF));
    };
    put32(0);
    put32(uint32_t(points.size()));
    put32(1);
    for (const auto& point : points) {
        uint32_t bits;
        // Copies the float's bit pattern; a cast would convert the value to an integer instead.
        std::memcpy(&bits, &point.first, 4);
        put32(bits);
        std::memcpy(&bits, &point.second, 4);
        put32(bits);
    }
    bytes.push_back(char(1));
    put32(0x01FFFFFF);  // straight, white
    bytes.push_back(char(points.size() + 1));
    // Runs one step past the last point, and the remainder brings that step back to point 0. Four
    // points give 0 1 2 3 0, which closes the outline and matches the count of points.size() + 1
    // written before.
    for (size_t i = 0; i <= points.size(); i++) {
        uint16_t index = uint16_t(i % points.size());
        bytes.push_back(char(index & 0xFF));
        bytes.push_back(char(index >> 8));
    }
    return bytes;
}

TEST_F(TransitionTest, SilhouetteWipeOpensBetweenTheOutlinesSides)
{
    // At level 256 the drawing maps one to one, one pixel to the right (a = 512, left = -1),
    // and frame row n is drawing row n (n * 384 / 383 for n < 383). The left side runs down.
    const std::string bytes = SngOutline({{100, 100}, {100, 300}, {400, 300}, {400, 100}});
    World->WipeOutline.reset(new TSngDataBase);
    ASSERT_TRUE(World->WipeOutline->LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    World->TransitionMode = 4;
    World->TransitionLevel = 256;
    Display->Clear(uint16_t(White));
    World->UpdateTransition();
    // These rows lie above and below the rectangle. No side of the outline crosses them, so
    // nothing opens them.
    for (int32_t y : {0, 99, 301, 383})
        EXPECT_EQ(Row(y), std::vector<uint32_t>(512, 0)) << y;
    for (int32_t y : {100, 200, 300}) {
        std::vector<uint32_t> row = Row(y);
        // Crossings at 101 (down) and 401 (up), and the closing one at 511.
        for (int32_t x = 0; x < 512; x++)
            ASSERT_EQ(row[size_t(x)], x >= 102 && x <= 400 ? White : 0u) << x << "," << y;
    }
}

TEST_F(TransitionTest, SilhouetteOfTheDataTreeGrowsFromTheCentreToTheWholeFrame)
{
    World->WipeOutline.reset(new TSngDataBase);
    // The drawing is read from the game's data folder, whose path the build supplies through
    // LMV_GAME_DIR.
    ASSERT_TRUE(World->WipeOutline->LoadFromFile(std::string(LMV_GAME_DIR) + "/bmp/FeedSivo.sng"));
    World->TransitionMode = 4;

    // Fully open: every column but the last, which the closing crossing always covers.
    World->TransitionLevel = 256;
    Display->Clear(uint16_t(White));
    World->UpdateTransition();
    for (int32_t y = 0; y < 384; y++) {
        std::vector<uint32_t> row = Row(y);
        for (int32_t x = 0; x < 511; x++)
            ASSERT_EQ(row[size_t(x)], White) << x << "," << y;
    }

    // Small: open around the centre only, each row one open run at most.
    World->TransitionMode = 4;
    World->TransitionLevel = 32;
    Display->Clear(uint16_t(White));
    World->UpdateTransition();
    EXPECT_EQ(FramePixel(255, 192), White);
    int32_t open = 0;
    for (int32_t y = 0; y < 384; y++) {
        std::vector<uint32_t> row = Row(y);
        int32_t runs = 0;
        for (int32_t x = 0; x < 512; x++) {
            if (row[size_t(x)] == White) {
                open++;
                // A run begins at a white pixel with no white pixel directly to its left.
                if (x == 0 || row[size_t(x - 1)] != White)
                    runs++;
                // Level 32 is an eighth of full size, so an opening of up to 128 pixels to each
                // side leaves ample room for the shape.
                ASSERT_LT(std::abs(x - 255), 128) << x << "," << y;
                ASSERT_LT(std::abs(y - 192), 128) << x << "," << y;
            }
        }
        ASSERT_LE(runs, 2) << y;
    }
    // Keeps the test from passing on a frame that is almost black, where the checks inside the
    // loop would hardly run.
    EXPECT_GT(open, 1000);
}

TEST_F(TransitionTest, SilhouetteWipeWithoutOutlineBlackensEveryRow)
{
    // The outline object exists but nothing was loaded into it. Without any crossing no row is
    // opened, so even a half-open level gives a black frame.
    World->WipeOutline.reset(new TSngDataBase);
    World->TransitionMode = 4;
    World->TransitionLevel = 128;
    Display->Clear(uint16_t(White));
    World->UpdateTransition();
    for (int32_t y : {0, 191, 383})
        EXPECT_EQ(Row(y), std::vector<uint32_t>(512, 0)) << y;
}

} // namespace
