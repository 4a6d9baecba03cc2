/*
 * Lets one or two players pick a character and returns both picks packed in one number. Each Frame
 * moves and draws first and then takes input, so a key shows its effect in the next picture.
 * Chosen is 0 while a player is still picking and the face's index plus 1 once decided; a negative
 * TransitionStep marks the fade-out and shuts off input. In network play GetInput packs the local
 * keys, and PlayerInput unpacks local and remote bytes by the same route. Images must be loaded
 * before sprites are made, since the templates take their image numbers from LoadResources.
 */
#include "frontend/Tsplayerselect.h"

#include "music/Musicobj.h"
#include "network/Dplayobj.h"
#include "platform/Devicecontext.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "shell/Hiscore.h"
#include "shell/Keyinputex.h"
#include "shell/Mymath.h"
#include "shell/Soundslot.h"
#include "world/Drawmode.h"
#include "world/Gameobj.h"

#include <cstdio>
#include <string>

namespace {

const int32_t SelectMusic = 11;
const int32_t FadeStep = 50;

const int32_t FrameWidth = 512;
const int32_t FrameHeight = 384;
const uint16_t FlatBackground = 0xFF1D;  // 5-6-5, the backdrop when backgrounds are off

// Sprite groups and their sizes.
const int32_t BackdropGroup = 0;
const int32_t BackdropRecords = 2;
const int32_t SparkleGroup = 1;
const int32_t SparkleRecords = 30;
const int32_t PictureGroup = 6;
const int32_t PictureRecords = 4;
// Holds the seven portraits and up to two name pictures, nine records in all.
const int32_t FaceGroup = 7;
const int32_t FaceRecords = 10;

// What MoveSprites does with a record, by its Work1.
const int32_t StillRecord = 0;
const int32_t ParticleRecord = 1;
const int32_t PictureRecord = 2;

const uint32_t ParticleTint = 0x3232FF;  // COLORREF
const char* const ParticleName = "particle_o.bmp";

// The gradient: four COLORREF colours, bands of 128 diagonal lines.
const uint32_t BandColor[4] = {0xFFFFC9, 0xC8C8FF, 0xC9FFFF, 0xC8FFC8};
const int32_t Bands = 5;
const int32_t BandWidth = 128;
const int32_t BandSteps = 127;
const int32_t BandPen = 2;

const int32_t BackdropX = 256;
const int32_t BackdropY = 192;
const int32_t BackdropScroll = 2;
const int32_t ParticleSpeedBase = 64;
const int32_t ParticleSpeedRange = 128;
const int32_t ParticleWrapX = 552;
const int32_t ParticleWrapY = 424;
const int32_t ParticleReentry = -40;

const int32_t FaceX = 40;
const int32_t FaceStep = 72;
const int32_t FaceY = 320;
const int32_t PictureX = 160;
const int32_t PictureStep = 192;
const int32_t PictureY = 192;
// Where a picture slides in from after a move: off the player's own side.
const int32_t PictureEntry[2] = {-160, 672};
const int32_t EaseDivisor = 5;
const int32_t NameY = 70;
const int32_t SingleNameX = 378;
const int32_t NameX = 110;
const int32_t NameStep = 292;

// The frame of the face row and its cells.
const int32_t StripOpacity = 128;
const TFrameRect Strip[4] = {{0, 275, 512, 5}, {0, 360, 512, 5}, {0, 280, 4, 80}, {508, 280, 4, 80}};
// Seven cells of 72 fill the strip from 4 to 4 + 7 * 72 = 508, where its right side begins. The
// faces sit at the cell centres: 4 + 36 = 40 across and 280 + 40 = 320 down.
const int32_t CellX = 4;
const int32_t CellY = 280;
const int32_t CellWidth = 72;
const int32_t CellHeight = 80;
const int32_t UnderNoCursorOpacity = 128;
const int32_t ChosenOpacity = 48;
const int32_t MarkOffset = 4;
const int32_t MarkY = 264;

// The single player's panel.
const int32_t PanelX = 288;
const int32_t ShotY = 100;
const int32_t HpY = 130;
const int32_t PowerY = 150;
const int32_t SpeedY = 170;
const int32_t CollisionY = 190;
const int32_t AreaY = 207;
const int32_t AreaTextX = 396;
const int32_t AreaTextY = 196;
const int32_t MaxHpGlyphs = 4;
const int32_t DeviceY = 367;
const int32_t DeviceX[2] = {10, 334};

// Display only: the playing characters keep their own values.
const char* const ShotText[CharacterCount] = {
    "5-WAY SHOT", "HOMING SHOT", "STRAIGHT SHOT", "FREE RANGE SHOT", "RING SHOT", "ANGEL RIBBON SHOT", "7-WAY SHOT"};
const int32_t PlayerSelectPower[CharacterCount] = {2, 1, 3, 3, 2, 3, 2};
const int32_t PlayerSelectSpeed[CharacterCount] = {3, 2, 4, 1, 3, 3, 4};
const char* const PlayerSelectArea[CharacterCount] = {
    ":MIDDLE", ":MIDDLE", ":MIDDLE", ":MIDDLE", ":MIDDLE", ":MIDDLE", ":SMALL"};

// Bits of the lock-step record.
const uint8_t RecordUp = 0x01;
const uint8_t RecordDown = 0x02;
const uint8_t RecordLeft = 0x04;
const uint8_t RecordRight = 0x08;
const uint8_t RecordShot = 0x10;
const uint8_t RecordCharge = 0x20;
const uint8_t RecordChargePressed = 0x40;
const uint8_t RecordCrystalPressed = 0x80;
// These two reuse 0x80 and 0x40 because they travel in the second byte; the eight masks above fill
// the first. Both machines must agree on this layout.
const uint8_t RecordClickPressed = 0x80;
const uint8_t RecordCancelPressed = 0x40;


uint8_t Bit(uint8_t set, uint8_t mask) { return set ? mask : 0; }

uint32_t Channel(uint32_t color, int32_t shift) { return (color >> shift) & 0xFF; }

bool ValidCharacter(int32_t id) { return id >= 0 && id < CharacterCount; }

}  // namespace

// Charge is sent twice, as repeated and as newly pressed. Left repeating together with a new Click
// gives 0x04 and 0x80. A button state without a bit here does not reach PlayerInput in network
// play.
void PackSelectInput(const TKeyBlock& repeat, const TKeyBlock& pressed, uint8_t (&bytes)[2])
{
    bytes[0] = uint8_t(Bit(repeat.Button[kbUp], RecordUp) | Bit(repeat.Button[kbDown], RecordDown) |
                       Bit(repeat.Button[kbLeft], RecordLeft) | Bit(repeat.Button[kbRight], RecordRight) |
                       Bit(repeat.Button[kbShot], RecordShot) | Bit(repeat.Button[kbCharge], RecordCharge) |
                       Bit(pressed.Button[kbCharge], RecordChargePressed) | Bit(pressed.Button[kbCrystal], RecordCrystalPressed));
    bytes[1] = uint8_t(Bit(pressed.Button[kbClick], RecordClickPressed) |
                       Bit(pressed.Button[kbCancel], RecordCancelPressed));
}

void UnpackSelectInput(const uint8_t (&bytes)[2], TKeyBlock& repeat, TKeyBlock& pressed)
{
    // Only ten states are carried in the bytes, so both blocks are emptied first and everything
    // else reads as not pressed.
    repeat = TKeyBlock();
    pressed = TKeyBlock();
    repeat.Button[kbUp] = (bytes[0] & RecordUp) != 0;
    repeat.Button[kbDown] = (bytes[0] & RecordDown) != 0;
    repeat.Button[kbLeft] = (bytes[0] & RecordLeft) != 0;
    repeat.Button[kbRight] = (bytes[0] & RecordRight) != 0;
    repeat.Button[kbShot] = (bytes[0] & RecordShot) != 0;
    repeat.Button[kbCharge] = (bytes[0] & RecordCharge) != 0;
    pressed.Button[kbCharge] = (bytes[0] & RecordChargePressed) != 0;
    pressed.Button[kbCrystal] = (bytes[0] & RecordCrystalPressed) != 0;
    pressed.Button[kbClick] = (bytes[1] & RecordClickPressed) != 0;
    pressed.Button[kbCancel] = (bytes[1] & RecordCancelPressed) != 0;
}

TScene* MakePlayerSelect() { return new TSPlayerSelect; }

TSPlayerSelect::TSPlayerSelect()
    : TScene(), PictureImage(), NameImage(), BackdropSprite(), NameSprite(), PictureSprite(), Cursor{0, AbsentCursor},
      Chosen()
{
    TplBackdrop.DrawMode = Shown;
    TplBackdrop.Param = 128;
    TplBackdrop.HitMask = 0x4000;
    TplBackdrop.Work1 = StillRecord;
    TplParticle.DrawMode = Additive;
    TplParticle.Param = 255;
    TplParticle.HitMask = 0x4000;
    TplParticle.Work1 = ParticleRecord;
}

bool TSPlayerSelect::TwoPlayers() const { return GameObj && GameObj->PlayerCount == 2; }

void TSPlayerSelect::LoadResources()
{
    if (!GameObj)
        return;
    GameObj->ReleaseImages();
    const TImageLoadInfo plain = {0, 0, 0};
    // Portraits go into their sprite templates, while the large pictures and names are kept as
    // image numbers, because MoveCursor swaps them on sprites that already exist.
    for (int32_t i = 0; i < CharacterCount; i++) {
        const std::string id = CharacterId[i];
        TplPortrait[i].Image = GameObj->LoadImage("face_" + id + ".bmp", &plain);
        PictureImage[i] = GameObj->LoadImage("s_" + id + ".bmp", &plain);
        NameImage[i] = GameObj->LoadImage("Name_" + id + ".bmp", &plain);
    }
    const TImageLoadInfo tinted = {0, 0, int32_t(ParticleTint)};
    TplParticle.Image = GameObj->LoadImage(ParticleName, &tinted);
    const TImageLoadInfo blank = {0, FrameWidth, FrameHeight};
    TplBackdrop.Image = GameObj->LoadImage("", &blank);
    PaintBackdrop(TplBackdrop.Image);
}

// Paints the gradient as 5 * 128 = 640 slanted lines, each ending 127 pixels left of where it
// starts. The last one starts at x = 639 and ends at 512, which just closes the bottom right
// corner. Band 4 has the colours of band 0 one picture width further on, so two copies side by
// side show no seam.
void TSPlayerSelect::PaintBackdrop(int32_t surface)
{
    TDeviceContext* dc = nullptr;
    if (!DDraw || surface == 0 || !DDraw->GetDC(dc, surface) || !dc)
        return;
    for (int32_t i = 0; i < Bands; i++) {
        const uint32_t from = BandColor[i % 4];
        const uint32_t to = BandColor[(i + 1) % 4];
        for (int32_t j = 0; j < BandWidth; j++) {
            uint32_t color = 0;
            for (int32_t shift = 0; shift <= 16; shift += 8) {
                // Weighted mean of one colour channel: j = 0 gives the first colour exactly and j
                // = 127 the second, so a band ends in the colour the next begins with. In band 0
                // at j = 64 the lowest channel is (63 * 201 + 64 * 255) / 127 = 228.
                const uint32_t c = (uint32_t(BandSteps - j) * Channel(from, shift) + uint32_t(j) * Channel(to, shift)) /
                                   uint32_t(BandSteps);
                color |= c << shift;
            }
            // The fifth band runs past the right edge into the bottom corner, so the picture tiles.
            const TDcPoint line[2] = {{BandWidth * i + j, 0}, {BandWidth * i + j - BandSteps, FrameHeight}};
            dc->Polyline(line, 2, BandPen, color);
        }
    }
    DDraw->ReleaseDC(dc, surface);
}

void TSPlayerSelect::ResetSprites()
{
    if (!GameObj)
        return;
    GameObj->ResetSprites();
    GameObj->AllocGroup(BackdropGroup, BackdropRecords);
    GameObj->AllocGroup(SparkleGroup, SparkleRecords);
    GameObj->AllocGroup(PictureGroup, PictureRecords);
    GameObj->AllocGroup(FaceGroup, FaceRecords);
    TplBackdrop.Work1 = StillRecord;
    TplParticle.DrawMode = Additive;
    TplParticle.Param = 255;
    TplParticle.Work1 = ParticleRecord;
    for (TSpriteData& portrait : TplPortrait)
        portrait.Work1 = StillRecord;
}

void TSPlayerSelect::Init(int32_t)
{
    // Single play never touches Chosen[1] again, so its 0 leaves the returned number equal to
    // player 1's choice.
    Chosen[0] = Chosen[1] = 0;
    Cursor[1] = AbsentCursor;
    NetSyncOff = 0;
    PhaseTag = NetPhaseSelect;
    if (MusicObj)
        MusicObj->Play(SelectMusic);
    if (DDraw) {
        DDraw->Clear(0);
        DDraw->Present(Window);
    }
    if (GameObj) {
        // The level starts at 0 and the step is positive for the fade-in. Leaving sets the same
        // step negative, and Frame tells the two apart by that sign.
        GameObj->TransitionMode = 1;
        GameObj->TransitionLevel = 0;
        GameObj->TransitionStep = FadeStep;
    }
    LoadResources();
    ResetSprites();
    if (!GameObj)
        return;

    // Both copies start in the same place; ScrollBackdrop sets the second beside the first before
    // anything is drawn. With backgrounds off they are hidden and a flat colour is used instead.
    for (int32_t k = 0; k < 2; k++) {
        const int32_t index =
            GameObj->CreateSprite(&TplBackdrop, BackdropGroup, BackdropX * Px, BackdropY * Px);
        BackdropSprite[k] = index;
        if (index > 0 && GameObj->BG == BgNone)
            GameObj->Sprites[index].DrawMode = Hidden;
    }

    if (GameObj->BG == BgFull) {
        for (int32_t k = 0; k < SparkleRecords; k++) {
            // Four draws for every particle, in this order: replays of the game that follows
            // depend on the generator's state.
            const int32_t r1 = GameRandom(), r2 = GameRandom(), r3 = GameRandom(), r4 = GameRandom();
            const int32_t index = GameObj->CreateSprite(&TplParticle, SparkleGroup, (r1 % FrameWidth) * Px,
                (r2 % FrameHeight) * Px);
            if (index <= 0)
                continue;
            GameObj->Sprites[index].VX = ParticleSpeedBase + r3 % ParticleSpeedRange;
            GameObj->Sprites[index].VY = ParticleSpeedBase + r4 % ParticleSpeedRange;
        }
    }

    for (int32_t i = 0; i < CharacterCount; i++)
        GameObj->CreateSprite(&TplPortrait[i], FaceGroup, (FaceX + FaceStep * i) * Px, FaceY * Px);

    const int32_t players = TwoPlayers() ? 2 : 1;
    for (int32_t p = 0; p < players; p++) {
        // Player 1 starts on face 0 and player 2 on the last one, 6, so the cursors are apart from
        // the beginning.
        Cursor[p] = (CharacterCount - 1) * p;
        TSpriteData record;
        record.Image = PictureImage[Cursor[p]];
        const int32_t x = (PictureX + PictureStep * p) * Px;
        PictureSprite[p] = GameObj->CreateSprite(&record, PictureGroup, x, PictureY * Px);
        if (PictureSprite[p] > 0) {
            // Work2 keeps the resting place, 160 or 352 pixels, that MoveSprites steers the
            // picture back to after MoveCursor has thrown it off the edge.
            GameObj->Sprites[PictureSprite[p]].Work1 = PictureRecord;
            GameObj->Sprites[PictureSprite[p]].Work2 = x;
        }
        record.Image = NameImage[Cursor[p]];
        const int32_t nameX = players == 1 ? SingleNameX : NameX + NameStep * p;
        NameSprite[p] = GameObj->CreateSprite(&record, FaceGroup, nameX * Px, NameY * Px);
    }
}

void TSPlayerSelect::GetInput(TNetInput& input)
{
    // The tag is joined by OR, so the two can be told apart only while the frame number uses none
    // of the tag's bits.
    input.FrameNo = int32_t(uint32_t(NextLocalFrame) | PhaseTag);
    TKeyBlock repeat = {};
    TKeyBlock pressed = {};
    if (KeyInput1) {
        KeyInput1->GetRepeat(repeat);
        pressed = KeyInput1->PressedBlock();
    }
    PackSelectInput(repeat, pressed, input.Local);
}

void TSPlayerSelect::ScrollBackdrop()
{
    // With no backdrop to cover the previous frame, the whole surface has to be cleared each time.
    if (!GameObj || GameObj->BG == BgNone) {
        if (DDraw)
            DDraw->Clear(FlatBackground);
        return;
    }
    const int32_t a = BackdropSprite[0], b = BackdropSprite[1];
    if (!NamesRecord(a))
        return;
    TSpriteData& first = GameObj->Sprites[a];
    // The first copy's centre runs from 256 to -256, two pixels a frame. At -256 it is wholly off
    // the left edge and the second stands at 256, so putting the first back at 256 changes nothing
    // on screen. One round takes 256 frames.
    first.X -= BackdropScroll * Px;
    if (first.X <= -BackdropX * Px)
        first.X = BackdropX * Px;
    if (NamesRecord(b)) {
        GameObj->Sprites[b].X = first.X + FrameWidth * Px;
        GameObj->Sprites[b].Y = first.Y;
    }
}

void TSPlayerSelect::MoveSprites()
{
    if (!GameObj)
        return;
    for (int32_t i = 1; i < SentinelIndex; i++) {
        TSpriteData& sprite = GameObj->Sprites[i];
        // A free record is passed over, since its Work1 and Work2 belong to no living sprite.
        if (sprite.DrawMode == FreeMode)
            continue;
        if (sprite.Work1 == ParticleRecord) {
            // Particles are given positive speeds, so they are caught only past the right and
            // bottom edges. They re-enter 40 pixels outside the opposite edge, as far out as they
            // were when they left.
            if (sprite.X > ParticleWrapX * Px)
                sprite.X = ParticleReentry * Px;
            if (sprite.Y > ParticleWrapY * Px)
                sprite.Y = ParticleReentry * Px;
        } else if (sprite.Work1 == PictureRecord && sprite.X != sprite.Work2) {
            // Each frame covers a fifth of what is left: from -160 to 160 the first step is 64
            // pixels and the next about 51. The division gives 0 once fewer than five position
            // units remain, so the picture may rest up to four units short.
            sprite.X += (sprite.Work2 - sprite.X) / EaseDivisor;
        }
    }
}

void TSPlayerSelect::DrawPanel()
{
    if (!DDraw)
        return;
    // Colour and panel follow player 1. An index outside the tables falls back to 0, because lead
    // is used on several arrays below.
    const int32_t lead = ValidCharacter(Cursor[0]) ? Cursor[0] : 0;
    for (const TFrameRect& rect : Strip)
        DDraw->FillRectBlend(rect, StripOpacity, CharacterColor565[lead]);

    for (int32_t i = 0; i < CharacterCount; i++) {
        const TFrameRect cell = {CellX + CellWidth * i, CellY, CellWidth, CellHeight};
        if (Cursor[0] != i && Cursor[1] != i) {
            // Faces under no cursor are darkened. A cell that reaches the other branch but is not
            // player 1's must be player 2's, which is why one comparison settles the label.
            DDraw->FillRectBlend(cell, UnderNoCursorOpacity, 0);
        } else {
            DDraw->UnlockBack();
            DDraw->DrawText(Cursor[0] == i ? "1P" : "2P", cell.X + MarkOffset, MarkY);
        }
        for (int32_t p = 0; p < 2; p++) {
            // A decided face is darkened as well, more lightly. The test is for above 0 because -1
            // in Chosen[0] means the screen is being left.
            if (Chosen[p] > 0 && Cursor[p] == i)
                DDraw->FillRectBlend(cell, ChosenOpacity, 0);
        }
    }
    DDraw->UnlockBack();

    if (!TwoPlayers()) {
        char line[24];
        DDraw->DrawText(ShotText[lead], PanelX, ShotY);
        // The number serves as the precision of %.*s and cuts the string of glyphs: 3 hit points
        // print three of them. The cap must match the length of that string.
        const int hp = CharacterMaxHp[lead] < MaxHpGlyphs ? CharacterMaxHp[lead] : MaxHpGlyphs;
        std::snprintf(line, sizeof line, "hit point:%.*s", hp, "[[[[");
        DDraw->DrawText(line, PanelX, HpY);
        std::snprintf(line, sizeof line, "power    :%d", int(PlayerSelectPower[lead]));
        DDraw->DrawText(line, PanelX, PowerY);
        std::snprintf(line, sizeof line, "speed    :%d", int(PlayerSelectSpeed[lead]));
        DDraw->DrawText(line, PanelX, SpeedY);
        DDraw->DrawText("collision", PanelX, CollisionY);
        DDraw->DrawText("area", PanelX, AreaY);
        DDraw->DrawText(PlayerSelectArea[lead], AreaTextX, AreaTextY);
        return;
    }
    const char* const label[2] = {"p\xB1:", "p\xB2:"};
    TKeyInputEx* const reader[2] = {KeyInput1, KeyInput2};
    for (int32_t p = 0; p < 2; p++) {
        if (reader[p])
            DDraw->DrawTextStr(label[p] + reader[p]->DeviceName(), DeviceX[p], DeviceY);
    }
}

void TSPlayerSelect::PlayerInput(int32_t p, TKeyBlock& repeat, TKeyBlock& pressed)
{
    // Emptied first so that a player without a reader counts as pressing nothing.
    repeat = TKeyBlock();
    pressed = TKeyBlock();
    // On the host, p = 0 compares true with true and takes the remote bytes, while p = 1 takes the
    // local ones; on the guest it is the other way round.
    if (NetworkActive()) {
        // On both machines player 1 is the guest's input and player 2 the host's.
        const bool local = (p == 0) != NetworkHost();
        const uint8_t bytes[2] = {local ? Input.Local[0] : Input.Remote[0], local ? Input.Local[1] : Input.Remote[1]};
        UnpackSelectInput(bytes, repeat, pressed);
        return;
    }
    TKeyInputEx* reader = p == 0 ? KeyInput1 : KeyInput2;
    if (!reader)
        return;
    reader->Update();
    pressed = reader->PressedBlock();
    reader->GetRepeat(repeat);
}

void TSPlayerSelect::MoveCursor(int32_t p, int32_t step)
{
    PlaySound(CursorSound);
    // The step is 1 or 6, never negative, so the remainder stays within 0 to 6: left from face 0
    // gives 6. With the other cursor on 2, left from 3 gives 9, which is face 2 and taken, so a
    // second step makes 15, which is face 1.
    int32_t next = Cursor[p] + step;
    // The two cursors never rest on the same face.
    if (TwoPlayers() && next % CharacterCount == Cursor[1 - p])
        next += step;
    Cursor[p] = next % CharacterCount;

    if (!GameObj)
        return;
    const int32_t picture = PictureSprite[p];
    if (NamesRecord(picture)) {
        // The new picture starts outside the frame, 160 pixels beyond the left edge for player 1
        // and beyond the right edge for player 2, and slides in from there.
        GameObj->Sprites[picture].X = PictureEntry[p] * Px;
        GameObj->Sprites[picture].Image = PictureImage[Cursor[p]];
    }
    const int32_t name = NameSprite[p];
    if (NamesRecord(name))
        GameObj->Sprites[name].Image = NameImage[Cursor[p]];
}

int32_t TSPlayerSelect::Frame()
{
    // Comes before DrawSprites because with backgrounds off it clears the surface and would wipe
    // out the sprites.
    ScrollBackdrop();
    MoveSprites();
    if (GameObj)
        GameObj->DrawSprites();
    DrawPanel();
    if (GameObj)
        GameObj->UpdateTransition();
    // A skipped frame is merely not shown; movement and input go on as usual.
    if (DDraw && (!GameObj || GameObj->FrameSkip <= 0))
        DDraw->Present(Window);

    const bool fadingOut = GameObj && GameObj->TransitionStep < 0;
    if (!fadingOut) {
        const int32_t players = TwoPlayers() ? 2 : 1;
        for (int32_t p = 0; p < players; p++) {
            TKeyBlock repeat, pressed;
            PlayerInput(p, repeat, pressed);
            // A decided player's cursor is locked until Cancel takes the choice back.
            if (Chosen[p] == 0) {
                // Left steps back by going six forward, so the cursor never goes negative.
                if (repeat.Button[kbLeft])
                    MoveCursor(p, CharacterCount - 1);
                else if (repeat.Button[kbRight])
                    MoveCursor(p, 1);
            }
            // The cursor has already moved in this frame, so Left or Right together with Click
            // picks the face moved to.
            if (pressed.Button[kbClick] && Chosen[p] == 0) {
                PlaySound(ClickSound);
                Chosen[p] = Cursor[p] + 1;
            } else if (pressed.Button[kbCancel]) {
                // The first Cancel takes back the player's own choice, and one without a choice
                // leaves the screen. Either local player can do that, and it is always noted in
                // Chosen[0], even over a choice player 1 has made. In network play Cancel does not
                // leave.
                if (Chosen[p] > 0) {
                    Chosen[p] = 0;
                } else if (!NetworkActive()) {
                    if (GameObj) {
                        GameObj->TransitionMode = 1;
                        GameObj->TransitionStep = -FadeStep;
                    }
                    Chosen[0] = -1;
                }
            }
        }

        if (Chosen[0] > 0 && (players == 1 || Chosen[1] > 0)) {
            if (GameObj) {
                GameObj->TransitionMode = 1;
                GameObj->TransitionStep = -FadeStep;
            }
            if (HiScore) {
                // The negative step set just above keeps the following frames out of this block,
                // so a character's use is counted once per game.
                for (int32_t p = 0; p < players; p++) {
                    if (ValidCharacter(Cursor[p]))
                        HiScore->Use[Cursor[p]]++;
                }
            }
            NetSyncOff = 1;
        }
        return 0;
    }

    if (GameObj && GameObj->TransitionLevel != 0)
        return 0;
    // Player 1 takes the low four bits and player 2 the next four: faces 2 and 6 give 3 | (7 << 4)
    // = 115. Leaving gives -1 whatever player 2 holds, because all bits of -1 are already set.
    return Chosen[0] | (Chosen[1] << 4);
}
