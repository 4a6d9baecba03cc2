/*
 * Drives the character selection screen for one and two players and checks its sprites, cursors,
 * choices and result, and the two-byte input record of network play. Keys arrive through the two
 * local readers or, while DPlay is set, through the Local and Remote pairs of Screen->Input. A
 * click stores the character plus one in Chosen, and once each player has chosen, the closing fade
 * starts and the result follows at its end. Positions are read from World->Sprites through the
 * slot numbers the screen keeps.
 */
#include "frontend/Tsplayerselect.h"

#include "frontend/Menuscreen.h"
#include "platform/Keycodes.h"
#include "shell/Ddrawobj.h"
#include "shell/Hiscore.h"
#include "shell/Keyinputex.h"
#include "support/Netplay.h"
#include "world/Gameobj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Player 2's keys, apart from every key player 1's reader reads.
const int P2Left = 'J';
const int P2Right = 'L';
const int P2Click = 'K';
const int P2Cancel = 'I';

// A session that is connected and carries nothing: the screen then reads the released record.
class TsplayerselectTest : public TMenuScreenOf<TSPlayerSelect> {
protected:
    void SetUp() override
    {
        TMenuScreenOf::SetUp();
        HiScore = &Score;
        Reader2.reset(new TKeyInputEx);
        Reader2->Init(1);
        // The mouse is switched off so that it adds no input, and the keys are set after Init so
        // that they replace what it leaves.
        Reader2->MouseEnabled = 0;
        Reader2->Config[kcKeyLeft] = P2Left;
        Reader2->Config[kcKeyRight] = P2Right;
        Reader2->Config[kcKeyShot] = P2Click;
        Reader2->Config[kcKeyCharge] = P2Cancel;
        KeyInput2 = Reader2.get();
    }
    void TearDown() override
    {
        // The screen is destroyed first, and KeyInput2 is cleared before the reader it points at
        // is deleted.
        Screen.reset();
        DPlay = nullptr;
        KeyInput2 = nullptr;
        Reader2.reset();
        HiScore = nullptr;
        TMenuScreenOf::TearDown();
    }

    void Start(int32_t players, int32_t bg = 1)
    {
        // Both are set before the screen opens, because they decide how many cursors it has and
        // which sprites it creates. The default background 1 has a backdrop but no particles.
        World->PlayerCount = players;
        World->BG = bg;
        TMenuScreenOf::Start();
    }
    // Frames with nothing pressed until the fade from black has ended.
    void Settle()
    {
        TMenuScreenOf::Settle();
        ASSERT_EQ(World->TransitionMode, 0);
    }
    // One frame with the key newly down, then let go for a frame.
    int32_t Tap(int key)
    {
        Keys.Press(key);
        const int32_t result = Run();
        Keys.Release(key);
        // An answer ends the tap at once. Otherwise a second full frame runs with the key up, so a
        // tap costs two frames, which matters wherever frames are counted.
        if (result != 0)
            return result;
        return Run();
    }
    // The records of a group, in creation order.
    std::vector<const TSpriteData*> Group(int32_t group)
    {
        std::vector<const TSpriteData*> found;
        // DrawMode 0 marks a slot that is not in use, so its group number does not count.
        for (int32_t i = 1; i < SentinelIndex; i++)
            if (World->Sprites[i].DrawMode != 0 && World->SlotGroup[i] == group)
                found.push_back(&World->Sprites[i]);
        return found;
    }
    const TSpriteData& Picture(int32_t p) { return World->Sprites[Screen->PictureSprite[p]]; }
    const TSpriteData& Name(int32_t p) { return World->Sprites[Screen->NameSprite[p]]; }

    THiScore Score;
    std::unique_ptr<TKeyInputEx> Reader2;
};

TEST_F(TsplayerselectTest, InitPlacesFacesPicturesAndNames)
{
    Start(1);
    EXPECT_EQ(Screen->Cursor[0], 0);
    EXPECT_EQ(Screen->Cursor[1], AbsentCursor);
    // Read straight after Start, before a frame has run: the opening fade begins at level 0 and
    // rises by 50 a frame.
    EXPECT_EQ(World->TransitionMode, 1);
    EXPECT_EQ(World->TransitionLevel, 0);
    EXPECT_EQ(World->TransitionStep, 50);
    EXPECT_EQ(Screen->NetSyncOff, 0);
    EXPECT_EQ(Screen->PhaseTag, 0x10000000u);

    const auto backdrops = Group(0);
    ASSERT_EQ(backdrops.size(), 2u);
    for (const TSpriteData* b : backdrops) {
        // Positions are in 1/128 of a pixel and refer to the middle of a sprite. Both backdrops
        // start in the middle of the screen; the first frame moves the second one a full width to
        // the right.
        EXPECT_EQ(b->X, 256 * 128);
        EXPECT_EQ(b->Y, 192 * 128);
        EXPECT_EQ(Display->SlotWidth(b->Image), 512);
        EXPECT_EQ(Display->SlotHeight(b->Image), 384);
    }

    // Seven faces and the one name share group 7.
    const auto faces = Group(7);
    ASSERT_EQ(faces.size(), 8u);
    for (int32_t i = 0; i < 7; i++) {
        // Counted instead of looked up by index, so the test does not depend on the order in which
        // the faces got their slots.
        int found = 0;
        for (const TSpriteData* f : faces)
            found += f->X == (40 + 72 * i) * 128 && f->Y == 320 * 128 && f->Image == Screen->TplPortrait[i].Image;
        EXPECT_EQ(found, 1) << "face " << i;
    }
    EXPECT_EQ(Name(0).X, 378 * 128);
    EXPECT_EQ(Name(0).Y, 70 * 128);
    EXPECT_EQ(Name(0).Image, Screen->NameImage[0]);
    EXPECT_EQ(Picture(0).X, 160 * 128);
    EXPECT_EQ(Picture(0).Y, 192 * 128);
    EXPECT_EQ(Picture(0).Image, Screen->PictureImage[0]);
    EXPECT_EQ(Group(6).size(), 1u);

    Start(2);
    // With two players the cursors start at opposite ends, 0 and 6, and the names move apart to
    // make room for each other.
    EXPECT_EQ(Screen->Cursor[0], 0);
    EXPECT_EQ(Screen->Cursor[1], 6);
    EXPECT_EQ(Name(0).X, 110 * 128);
    EXPECT_EQ(Name(1).X, 402 * 128);
    EXPECT_EQ(Picture(1).X, 352 * 128);
    EXPECT_EQ(Picture(1).Image, Screen->PictureImage[6]);
    EXPECT_EQ(Name(1).Image, Screen->NameImage[6]);
}

TEST_F(TsplayerselectTest, TheBackgroundSettingDecidesBackdropAndParticles)
{
    struct TCase {
        int32_t Bg;
        uint8_t BackdropMode;
        size_t Particles;
    };
    for (const TCase& c : {TCase{0, 1, 0}, TCase{1, 2, 0}, TCase{2, 2, 30}}) {
        SCOPED_TRACE("background " + std::to_string(c.Bg));
        // The same seed is set here and again below, so the second run of GameRandom repeats the
        // numbers the screen drew. This holds only while the screen draws no other random number
        // before its particles.
        GameSeed(77);
        Start(1, c.Bg);
        for (const TSpriteData* b : Group(0))
            EXPECT_EQ(b->DrawMode, c.BackdropMode);
        const auto particles = Group(1);
        ASSERT_EQ(particles.size(), c.Particles);

        // Four draws per particle, taken in order: x, y, VX, VY.
        GameSeed(77);
        std::vector<std::array<int32_t, 4>> want, got;
        for (size_t k = 0; k < c.Particles; k++) {
            // The initializers run in the order written, which fixes the order of the draws. A
            // first draw of 1000 gives x = 488 pixels, and a third of 200 gives VX = 64 + 72 =
            // 136, a little over one pixel a frame.
            const int32_t r1 = GameRandom(), r2 = GameRandom(), r3 = GameRandom(), r4 = GameRandom();
            want.push_back({(r1 % 512) * 128, (r2 % 384) * 128, 64 + r3 % 128, 64 + r4 % 128});
        }
        for (const TSpriteData* p : particles) {
            got.push_back({p->X, p->Y, p->VX, p->VY});
            EXPECT_EQ(p->DrawMode, 8);
            EXPECT_EQ(p->Param, 255);
        }
        // Slot order need not be the order of the draws, so both lists are sorted before they are
        // compared.
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
    }
}

TEST_F(TsplayerselectTest, TheBackdropScrollsAndWrapsAndNoneIsAFlatFill)
{
    Start(1, 1);
    const int32_t a = Screen->BackdropSprite[0], b = Screen->BackdropSprite[1];
    for (int k = 1; k <= 256; k++) {
        ASSERT_EQ(Run(), 0);
        // Two pixels to the left each frame: frame 255 is at -254, and frame 256 would reach -256
        // but jumps back to 256. The second backdrop stays 512 pixels to the right, so the pair
        // covers the screen throughout.
        const int32_t want = k < 256 ? (256 - 2 * k) * 128 : 256 * 128;
        ASSERT_EQ(World->Sprites[a].X, want) << "frame " << k;
        ASSERT_EQ(World->Sprites[b].X, want + 512 * 128) << "frame " << k;
    }

    Start(1, 0);
    Settle();
    // Above the name and right of the picture: nothing but the fill.
    EXPECT_EQ(FramePixel(500, 10), 0xFF1Du);
    EXPECT_EQ(FramePixel(5, 100), 0xFF1Du);
}

// Each channel of two 5-6-5 pixels within one step.
bool Near565(uint16_t a, uint16_t b)
{
    // The channels are compared one by one because a single step of red changes the whole value by
    // 2048. The tolerance of one step allows for rounding in the gradient.
    const int shifts[3] = {11, 5, 0};
    const int masks[3] = {31, 63, 31};
    for (int k = 0; k < 3; k++) {
        const int d = int((a >> shifts[k]) & masks[k]) - int((b >> shifts[k]) & masks[k]);
        if (d < -1 || d > 1)
            return false;
    }
    return true;
}

TEST_F(TsplayerselectTest, TheBackdropIsDiagonalBandsThatTile)
{
    Start(1, 1);
    const int32_t surface = Screen->TplBackdrop.Image;
    int32_t pitch = 0;
    // Locking also sets pitch, the bytes from one row to the next, which may exceed the 1024 bytes
    // of 512 pixels. That is why pixel() multiplies y by it and not by the width.
    const uint8_t* bits = Display->LockSurface(pitch, surface);
    ASSERT_NE(bits, nullptr);
    auto pixel = [&](int32_t x, int32_t y) {
        uint16_t v = 0;
        std::memcpy(&v, bits + size_t(y) * size_t(pitch) + size_t(x) * 2, 2);
        return v;
    };
    // Each band starts at the top in its own colour, COLORREF 0xFFFFC9, 0xC8C8FF, 0xC9FFFF, 0xC8FFC8.
    auto rgb = [](int r, int g, int b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); };
    // A COLORREF keeps red in its lowest byte, so 0xFFFFC9 is red C9, green FF, blue FF. Reduced
    // to 5-6-5 that is 25, 63 and 31, or 0xCFFF.
    const uint16_t band[4] = {rgb(0xC9, 0xFF, 0xFF), rgb(0xFF, 0xC8, 0xC8), rgb(0xFF, 0xFF, 0xC9), rgb(0xC8, 0xFF, 0xC8)};
    // The bands are 128 pixels wide along the top, and each is sampled two pixels in from its left
    // edge.
    for (int32_t i = 0; i < 4; i++)
        EXPECT_TRUE(Near565(pixel(128 * i + 2, 1), band[i])) << "band " << i;
    // The left edge continues the right edge.
    for (int32_t y : {1, 100, 200, 300, 383})
        EXPECT_TRUE(Near565(pixel(0, y), pixel(511, y))) << "row " << y;
    Display->UnlockSurface(surface);
}

TEST_F(TsplayerselectTest, CellsShowCursorsAndChoices)
{
    Start(2, 0);
    Settle();
    Reader->Update();
    ASSERT_EQ(Tap(VK_SHIFT), 0);
    ASSERT_EQ(Screen->Chosen[0], 1);
    // Player 2 has not chosen yet, so no closing fade has begun to darken the colours compared
    // below.
    ASSERT_EQ(World->TransitionMode, 0);

    // A corner of each cell, clear of the face: player 1 chose cell 0, player 2 is on cell 6.
    auto red = [&](int32_t cell) { return FramePixel(4 + 72 * cell + 1, 358) >> 11; };
    const uint32_t flat = 0xFF1Du >> 11;
    EXPECT_EQ(red(6), flat);
    EXPECT_LT(red(0), flat);
    EXPECT_LT(red(3), red(0));
}

TEST_F(TsplayerselectTest, TwoCursorsNeverMeet)
{
    struct TCase {
        int Key;
        int32_t Player, Cursor;
    };
    // Player 1 starts on 0, player 2 on 6.
    const TCase cases[] = {{VK_LEFT, 0, 5}, {VK_RIGHT, 0, 1}, {P2Right, 1, 1}, {P2Left, 1, 5}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.Key));
        Start(2);
        Settle();
        const int plays = Plays(CursorSound);
        ASSERT_EQ(Tap(c.Key), 0);
        // One sound for the move, even when the cursor passes over the other player's face.
        EXPECT_EQ(Plays(CursorSound), plays + 1);
        EXPECT_EQ(Screen->Cursor[c.Player], c.Cursor);
        EXPECT_EQ(Screen->Cursor[1 - c.Player], c.Player == 0 ? 6 : 0);
        EXPECT_EQ(Picture(c.Player).Image, Screen->PictureImage[c.Cursor]);
        EXPECT_EQ(Name(c.Player).Image, Screen->NameImage[c.Cursor]);
    }

    // A long walk in both directions: never on the other's face.
    Start(2);
    Settle();
    for (int k = 0; k < 20; k++) {
        // The players walk towards each other, player 2 on every third tap, so that their paths
        // cross and the skipping is tried at different faces.
        ASSERT_EQ(Tap(k % 3 ? VK_LEFT : P2Right), 0);
        ASSERT_NE(Screen->Cursor[0], Screen->Cursor[1]);
        ASSERT_GE(Screen->Cursor[0], 0);
        ASSERT_LT(Screen->Cursor[1], 7);
    }
}

TEST_F(TsplayerselectTest, AMovedPictureSlidesInFromItsSide)
{
    Start(2);
    Settle();
    // Run is used in place of Tap, whose second frame would already have moved the pictures from
    // their starting points.
    Keys.Press(VK_RIGHT);
    Keys.Press(P2Left);
    ASSERT_EQ(Run(), 0);
    Keys.Release(VK_RIGHT);
    Keys.Release(P2Left);
    // Both pictures start 160 pixels beyond their own edge of the 512-pixel screen: -160 on the
    // left, 512 + 160 = 672 on the right.
    EXPECT_EQ(Picture(0).X, -160 * 128);
    EXPECT_EQ(Picture(1).X, 672 * 128);

    // A fifth of the way each frame: from -160 to 160 pixels the first step is 64 pixels.
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Picture(0).X, -96 * 128);
    int32_t last = Picture(0).X;
    for (int k = 0; k < 100; k++) {
        ASSERT_EQ(Run(), 0);
        ASSERT_GE(Picture(0).X, last);
        ASSERT_LE(Picture(0).X, 160 * 128);
        last = Picture(0).X;
    }
    // The step is an integer fifth of the distance, so it becomes 0 once fewer than 5 units are
    // left. The picture may therefore rest up to 4 units short of its place, which is far less
    // than a pixel.
    EXPECT_GT(Picture(0).X, 160 * 128 - 5);
    EXPECT_LT(Picture(1).X, 352 * 128 + 5);
    EXPECT_GE(Picture(1).X, 352 * 128);
}

TEST_F(TsplayerselectTest, ParticlesWrapBackToTheTopLeft)
{
    Start(1, 2);
    TSpriteData& p = World->Sprites[World->FirstSlot[1]];
    // Just past 40 pixels beyond the right and bottom edges of the 512 by 384 screen, so both
    // coordinates wrap in the same frame.
    p.X = 553 * 128;
    p.Y = 425 * 128;
    ASSERT_EQ(Run(), 0);
    // Wrapped first, then moved by the draw pass.
    EXPECT_EQ(p.X, -40 * 128 + p.VX);
    EXPECT_EQ(p.Y, -40 * 128 + p.VY);
    // Exactly 552 is still inside the limit: the particle only moves on by its speed.
    p.X = 552 * 128;
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(p.X, 552 * 128 + p.VX);
}

TEST_F(TsplayerselectTest, ChoicesGiveTheResultAfterTheFadeAndCountUse)
{
    // One player on character 3: result 4.
    Start(1);
    Settle();
    for (int k = 0; k < 3; k++)
        ASSERT_EQ(Tap(VK_RIGHT), 0);
    // Pressed by hand so that the state can be checked right after the frame of the click, before
    // the fade has taken a step.
    Keys.Press(VK_SHIFT);
    ASSERT_EQ(Run(), 0);
    Keys.Release(VK_SHIFT);
    EXPECT_EQ(Plays(ClickSound), 1);
    EXPECT_EQ(World->TransitionStep, -50);
    EXPECT_EQ(Screen->NetSyncOff, 1);
    // The use is counted in the frame that completes the choice. The repeated check after Answer
    // shows that the frames of the fade do not count it again.
    EXPECT_EQ(Score.Use[3], 1);
    EXPECT_EQ(Answer(), std::make_pair(4, 6));
    EXPECT_EQ(Score.Use[3], 1);

    // Two players on 0 and 6: 0x71; the same character again counts again.
    Start(2);
    Settle();
    ASSERT_EQ(Tap(VK_SHIFT), 0);
    // One choice out of two does not start the fade; the screen waits for the other player.
    EXPECT_GE(World->TransitionStep, 0);
    ASSERT_EQ(Tap(P2Click), 0);
    EXPECT_EQ(World->TransitionStep, -50);
    // Each player's character plus one takes four bits, with player 1 in the low ones: 6 + 1 = 7
    // and 0 + 1 = 1 give 0x71. Five frames instead of six, because the second frame of Tap was
    // already part of the fade.
    EXPECT_EQ(Answer(), std::make_pair(0x71, 5));
    EXPECT_EQ(Score.Use[0], 1);
    EXPECT_EQ(Score.Use[6], 1);
    EXPECT_EQ(Score.Use[3], 1);
}

TEST_F(TsplayerselectTest, CancelUndoesAChoiceOrLeaves)
{
    Start(2);
    Settle();
    ASSERT_EQ(Tap(P2Click), 0);
    ASSERT_EQ(Screen->Chosen[1], 7);
    // A chosen player does not move.
    ASSERT_EQ(Tap(P2Left), 0);
    EXPECT_EQ(Screen->Cursor[1], 6);
    // A Cancel after a choice only takes that choice back. The screen stays open, player 1 is not
    // affected, and the cursor can move again.
    ASSERT_EQ(Tap(P2Cancel), 0);
    EXPECT_EQ(Screen->Chosen[1], 0);
    EXPECT_EQ(Screen->Chosen[0], 0);
    EXPECT_GE(World->TransitionStep, 0);
    ASSERT_EQ(Tap(P2Left), 0);
    EXPECT_EQ(Screen->Cursor[1], 5);

    // Nothing chosen: the screen closes and answers -1, even when the other player had chosen.
    ASSERT_EQ(Tap(P2Click), 0);
    Keys.Press(VK_CONTROL);
    ASSERT_EQ(Run(), 0);
    Keys.Release(VK_CONTROL);
    EXPECT_EQ(Answer(), std::make_pair(-1, 6));
    // Player 2 had chosen character 5, but the selection was never completed, so no use is
    // counted.
    EXPECT_EQ(Score.Use[5], 0);
}

TEST_F(TsplayerselectTest, RecordBitsRoundTrip)
{
    struct TCase {
        int Button;
        bool Pressed;  // else from the repeat block
        int Byte;
        uint8_t Bit;
    };
    // The first byte carries the held directions, Shot and Charge, and in its top two bits new
    // presses of Charge and Crystal. The second carries new presses of Click and Cancel. Charge
    // has a bit for each block, so the two states do not mix.
    const TCase cases[] = {{kbUp, false, 0, 0x01}, {kbDown, false, 0, 0x02}, {kbLeft, false, 0, 0x04},
        {kbRight, false, 0, 0x08}, {kbShot, false, 0, 0x10}, {kbCharge, false, 0, 0x20}, {kbCharge, true, 0, 0x40},
        {kbCrystal, true, 0, 0x80}, {kbClick, true, 1, 0x80}, {kbCancel, true, 1, 0x40}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("button " + std::to_string(c.Button));
        TKeyBlock repeat = {}, pressed = {};
        (c.Pressed ? pressed : repeat).Button[c.Button] = 1;
        uint8_t bytes[2] = {};
        PackSelectInput(repeat, pressed, bytes);
        EXPECT_EQ(bytes[c.Byte], c.Bit);
        EXPECT_EQ(bytes[1 - c.Byte], 0);

        TKeyBlock outRepeat, outPressed;
        UnpackSelectInput(bytes, outRepeat, outPressed);
        // The arrays are compared as strings of a given length, so zero bytes do not end them
        // early. Checking both blocks also catches a button that comes back in the wrong one.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(outRepeat.Button), KeyButtonCount),
            std::string(reinterpret_cast<const char*>(repeat.Button), KeyButtonCount));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(outPressed.Button), KeyButtonCount),
            std::string(reinterpret_cast<const char*>(pressed.Button), KeyButtonCount));
    }

    // Buttons the record does not carry are left out.
    TKeyBlock repeat = {}, pressed = {};
    // Click counts only as a new press and Shot only from the repeat block, so here they are in
    // the block that has no bit for them.
    repeat.Button[kbClick] = repeat.Button[kbPause] = pressed.Button[kbShot] = pressed.Button[kbDisguise] = 1;
    // Filled with ones so that the zeros expected below prove that packing clears both bytes
    // first.
    uint8_t bytes[2] = {0xFF, 0xFF};
    PackSelectInput(repeat, pressed, bytes);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
}

TEST_F(TsplayerselectTest, GetInputPacksPlayerOnesKeysUnderThePhaseTag)
{
    Start(1);
    Settle();
    Keys.Press(VK_LEFT);
    Keys.Press(VK_SHIFT);
    Reader->Update();
    TNetInput record = {};
    // The frame number goes into the low bits under the phase tag: 0x10000000 and 5 make
    // 0x10000005.
    Screen->NextLocalFrame = 5;
    Screen->GetInput(record);
    EXPECT_EQ(uint32_t(record.FrameNo), 0x10000005u);
    // Left and Shot from the repeat block, Click newly pressed.
    EXPECT_EQ(record.Local[0], 0x04 | 0x10);
    EXPECT_EQ(record.Local[1], 0x80);
}

TEST_F(TsplayerselectTest, NetworkPlayReadsTheRecordAndIgnoresALonelyCancel)
{
    TTestSession session;
    std::unique_ptr<TDPlayObj> play = ConnectedPlay(session, false);
    DPlay = play.get();
    Start(2);
    // Frame is called directly and Screen->Input is filled by hand below, so the test decides
    // exactly what each side sends.
    for (int i = 0; i < 8; i++)
        ASSERT_EQ(Screen->Frame(), 0);

    // On the host player 1 is the remote pair, player 2 the local one; on the guest the reverse.
    struct TCase {
        bool Host;
        bool Remote;
        int32_t Player;
    };
    const TCase cases[] = {{true, true, 0}, {true, false, 1}, {false, false, 0}, {false, true, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Host ? "host, " : "guest, ") + (c.Remote ? "remote" : "local"));
        play->Host = c.Host;
        // The four cases share one screen, so the cursors are put back to their starting faces
        // each time.
        Screen->Cursor[0] = 0;
        Screen->Cursor[1] = 6;
        Screen->Input = TNetInput();
        (c.Remote ? Screen->Input.Remote : Screen->Input.Local)[0] = 0x08;  // Right
        // The local readers are not read in network play.
        Keys.Press(VK_LEFT);
        // If the held Left key were read, player 1 would move from 0 to 5, and one of the two
        // cursor checks below would fail.
        ASSERT_EQ(Screen->Frame(), 0);
        Keys.Release(VK_LEFT);
        // Player 2 from 6 to the right skips player 1 on 0.
        EXPECT_EQ(Screen->Cursor[c.Player], 1);
        EXPECT_EQ(Screen->Cursor[1 - c.Player], c.Player == 0 ? 6 : 0);
    }

    Screen->Input = TNetInput();
    // Both sides send Cancel with nothing chosen. In local play that closes the screen, but here
    // it stays open and no fade starts.
    Screen->Input.Remote[1] = 0x40;  // Cancel
    Screen->Input.Local[1] = 0x40;
    ASSERT_EQ(Screen->Frame(), 0);
    EXPECT_EQ(Screen->Chosen[0], 0);
    EXPECT_GE(World->TransitionStep, 0);
}

} // namespace
