// A fixed scene drawn through the world's sprite pass from pictures this test makes itself, so
// that its checksum moves only when drawing code does. tests/golden/World_scene.png shows the
// frame; set LMV_GOLDEN_UPDATE=1 to rewrite it after a change made on purpose.
#include "world/Gameobj.h"

#include "platform/Bitmap.h"
#include "platform/Surface.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "support/Bmpfile.h"
#include "support/Png.h"
#include "support/Worlddisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// FNV-1a over the frame's 16-bit pixels, low byte first.
uint64_t FrameChecksum(const TSurface& back)
{
    // The pitch can be wider than the 1024 bytes of a 512-pixel row, so each row is found by the
    // pitch and only its visible bytes are hashed; padding can't move the checksum.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (int32_t y = 0; y < 384; y++) {
        const uint8_t* row = back.Bits() + size_t(y) * size_t(back.Pitch());
        for (int32_t i = 0; i < 512 * 2; i++) {
            hash ^= row[i];
            hash *= 0x100000001b3ull;
        }
    }
    return hash;
}

// Gives the frame row by row as 0xRRGGBB for WritePng. Each channel is multiplied before it is
// divided, so full strength reaches 255 exactly: 0xF81F becomes red 255, green 0, blue 255, that
// is 0xFF00FF.
std::vector<uint32_t> FrameColours(const TSurface& back)
{
    std::vector<uint32_t> colours;
    for (int32_t y = 0; y < 384; y++) {
        const uint8_t* row = back.Bits() + size_t(y) * size_t(back.Pitch());
        for (int32_t x = 0; x < 512; x++) {
            const uint32_t v = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
            const uint32_t r = (v >> 11) * 255 / 31, g = ((v >> 5) & 63) * 255 / 63, b = (v & 31) * 255 / 31;
            colours.push_back(r << 16 | g << 8 | b);
        }
    }
    return colours;
}

// Cells of 12 x 16 for codes 0..255: a box with the code's bits as dots, in the font's near white.
std::string TestFont()
{
    // Sixteen cells of 12 pixels make the 192 columns and sixteen of 16 make the 256 rows. Codes
    // outside 32 to 127 keep an all-black cell.
    std::vector<std::vector<TPixel>> rows(256, std::vector<TPixel>(192, TPixel{0, 0, 0}));
    for (int32_t code = 32; code < 128; code++) {
        const int32_t left = (code % 16) * 12, top = (code / 16) * 16;
        for (int32_t x = 1; x < 11; x++) {
            rows[size_t(top + 1)][size_t(left + x)] = {230, 240, 250};
            rows[size_t(top + 14)][size_t(left + x)] = {230, 240, 250};
        }
        for (int32_t y = 1; y < 15; y++) {
            rows[size_t(top + y)][size_t(left + 1)] = {230, 240, 250};
            rows[size_t(top + y)][size_t(left + 10)] = {230, 240, 250};
        }
        // Set bits run down a diagonal, so different codes give different pictures. Code 65 has
        // its cell at (12, 64) and bits 0 and 6 set, which puts dots at (15, 67) and (21, 73).
        for (int32_t bit = 0; bit < 7; bit++) {
            if (code & (1 << bit))
                rows[size_t(top + 3 + bit * 1)][size_t(left + 3 + bit)] = {40, 200, 255};
        }
    }
    return BmpFile(rows);
}

class GoldenTest : public TWorldDisplayTest {
protected:
    GoldenTest()
    {
        Folder.Write("font.bmp", TestFont());
        FontFile = Folder.File("font.bmp");
    }

    // Calls paint once for each pixel and returns the index that sprites then carry in Image. A
    // 24-bit scan line holds blue, green, red, hence the reversed byte order.
    template <typename TPaint>
    int32_t Picture(int32_t width, int32_t height, TPaint paint)
    {
        TBitmap bitmap;
        bitmap.SetSize(width, height, pf24bit);
        for (int32_t y = 0; y < height; y++) {
            uint8_t* row = bitmap.ScanLine(y);
            for (int32_t x = 0; x < width; x++) {
                const TPixel p = paint(x, y);
                row[3 * x] = p.B;
                row[3 * x + 1] = p.G;
                row[3 * x + 2] = p.R;
            }
        }
        return Display->AddBitmap(bitmap);
    }
};

TEST_F(GoldenTest, SceneOfEveryKindOfDrawingHasItsChecksum)
{
    const int32_t background = Picture(512, 384, [](int32_t x, int32_t y) {
        return TPixel{uint8_t(x / 2), uint8_t(y * 2 / 3), uint8_t(64 + ((x ^ y) & 63))};
    });
    // Doubled coordinates run from -15 to 15 and put the centre between pixels 7 and 8, so the
    // disc is symmetrical. Its radius is 15 in those units, and 15 squared is the 225 tested.
    const int32_t ball = Picture(16, 16, [](int32_t x, int32_t y) {
        const int32_t dx = 2 * x - 15, dy = 2 * y - 15;
        if (dx * dx + dy * dy > 225)
            return TPixel{0, 0, 0};
        return TPixel{uint8_t(255 - 8 * y), uint8_t(120 + 8 * x), 255};
    });
    const int32_t box = Picture(24, 24, [](int32_t x, int32_t y) {
        if (x < 2 || y < 2 || x > 21 || y > 21)
            return TPixel{40, 220, 90};
        return (x + y) % 6 < 3 ? TPixel{200, 60, 30} : TPixel{0, 0, 0};
    });
    ASSERT_EQ(Display->SlotCount, 3);

    World->ResetSprites();
    World->AllocGroup(0, 1);
    // Room for the 50 sprites below plus the polyline and the text, 52 in all.
    World->AllocGroup(1, 60);
    TSpriteData record;
    record.DrawMode = 3;
    record.Image = background;
    World->CreateSprite(&record, 0, 256 * 128, 192 * 128);

    const uint8_t Modes[6] = {2, 4, 7, 8, 9, 13};
    // Everything derives from i, so each run builds the same scene. The box goes to multiples of
    // 4, which are even, so it meets modes 2, 7 and 9, while modes 4, 8 and 13 are drawn with the
    // ball.
    for (int32_t i = 0; i < 50; i++) {
        TSpriteData sprite;
        sprite.DrawMode = Modes[i % 6];
        sprite.Image = (i % 4 == 0) ? box : ball;
        switch (sprite.DrawMode) {
        case 4:
            sprite.Param = 64 + 8 * i;
            break;
        case 7:
            sprite.Param = 40 + 4 * i;
            break;
        case 8:
            sprite.Param = 96 + 3 * i;
            break;
        case 9:
            sprite.Param = 100 + 3 * i;
            sprite.Work2 = 0xF81F;
            break;
        case 13:
            sprite.Param = 60 + 3 * i;
            sprite.Work2 = 0x07FF;
            sprite.HitLeft = -10 * 128;
            sprite.HitTop = -6 * 128;
            sprite.HitRight = 14 * 128;
            sprite.HitBottom = 9 * 128;
            break;
        }
        const int32_t x = 20 + (i * 97) % 472, y = 20 + (i * 53) % 344;
        ASSERT_GT(World->CreateSprite(&sprite, 1, x * 128, y * 128), 0);
    }

    // The points are set after the line is added, and in whole pixels, unlike sprite positions.
    // The record of mode 11 carries the polyline's index in Image, as mode 12 carries the text
    // slot.
    TPolyLine line = {nullptr, 5, 0x00FFFF, 0x0000C0, 3};
    const int32_t polyline = World->AddPolyLine(line);
    const int32_t Points[5][2] = {{40, 300}, {140, 250}, {240, 330}, {340, 260}, {470, 320}};
    for (int32_t p = 0; p < 5; p++)
        World->SetPolyLinePoint(polyline, p, Points[p][0], Points[p][1]);
    TSpriteData lineRecord;
    lineRecord.DrawMode = 11;
    lineRecord.Image = polyline;
    World->CreateSprite(&lineRecord, 1, 0, 0);

    const int32_t slot = World->AllocTextSlot();
    World->SetSlotText(slot, "SLOT TEXT");
    TSpriteData textRecord;
    textRecord.DrawMode = 12;
    textRecord.Image = slot;
    World->CreateSprite(&textRecord, 1, 256 * 128, 360 * 128);

    World->DrawSprites();
    Display->DrawText("GOLDEN FRAME 0123", 150, 8);
    // The transition comes after sprites and text, so it acts on both, and the back surface is
    // read only after UnlockBack.
    World->TransitionMode = 1;
    World->TransitionLevel = 128;
    World->UpdateTransition();
    Display->UnlockBack();

    const TSurface& back = *Display->Back;
    const std::vector<uint32_t> colours = FrameColours(back);
    const char* update = std::getenv("LMV_GOLDEN_UPDATE");
    // Rewriting the picture leaves Expected as it is: after an intended change the new checksum,
    // printed by the failure below, has to be entered there by hand.
    if (update && std::strcmp(update, "1") == 0) {
        ASSERT_TRUE(WritePng(std::string(LMV_SOURCE_DIR) + "/tests/golden/World_scene.png", 512, 384, colours));
    }
    const uint64_t checksum = FrameChecksum(back);
    const uint64_t Expected = 0xa1e580144c4fe3dbull;
    if (checksum != Expected) {
        const std::string seen = ::testing::TempDir() + "World_scene_seen.png";
        WritePng(seen, 512, 384, colours);
        ADD_FAILURE() << "checksum 0x" << std::hex << checksum << "; the frame drawn is in " << seen;
    }
}

} // namespace
