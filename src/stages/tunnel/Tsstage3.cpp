/*
 * Sets up and runs stages 5 and 6, with StageNo choosing the boss, the images and the group sizes.
 * CreateBoss has to run before LoadStageGraphics, which calls the boss, and the images must be
 * loaded before InitStageSprites uses them. Spawn turns encounter entries into sprites and gives
 * them the starting velocities and Work values their behaviours expect. UpdateBackground derives
 * each frame from FrameCount, sliding the grid lines and, at BG 2, having RenderTunnel warp a
 * picture into a small surface.
 */
#include "stages/tunnel/Tsstage3.h"

#include <cmath>
#include <cstring>

#include "shell/Ddrawobj.h"
#include "shell/Difficulty.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "stages/floor/Tsstage2.h"
#include "stages/tunnel/Enclock.h"
#include "stages/tunnel/Enemyquembra.h"
#include "stages/tunnel/Enframe.h"
#include "stages/tunnel/Enstage3.h"
#include "world/Drawmode.h"
#include "world/Enemyboss.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"
#include "world/Spritegroup.h"

// The image is loaded only outside stage 5, while the behaviour and hit box are set in both
// stages.
TSpriteData TplShotC;

namespace {

const uint16_t StageClearColor = 0xEEB5;
const uint32_t GridColor = 0xC83200;
// Must equal MovingLines plus FixedLines, 8 + 6: the lines form one run of ids, the moving ones
// first.
const int32_t GridLines = 14;
// The stage's own groups: the tunnel layer, its grid lines, and the clock's orbs.
const int32_t TunnelGroup = 0;
const int32_t GridGroup = 1;
const int32_t OrbGroup = 4;
const int32_t MovingLines = 8;
const int32_t FixedLines = 6;
const int32_t FirstFixedY = 31;

const int32_t TunnelWidth = 64;
const int32_t TunnelHeight = 48;
// The picture the tunnel is cut from: 512 texels across, 384 rows.
const int32_t TextureRows = 384;
// Works as a remainder because 512 is a power of two, and it brings negative positions into range
// too: -96 becomes 416.
const uint32_t TexelMask = 511;

const int32_t CardKind = 1;
const int32_t GlimsoraKind = 2;
const int32_t MailerKind = 3;
const int32_t KakuKind = 4;
const int32_t LateCardKind = 5;
const int32_t SecretKind = 91;
const int32_t BossKind = 99;
const int32_t EasyCardMinX = 100 * Px;
const int32_t LateCardLastFrame = 2000;
const int32_t CardSpeed = 4;
const int32_t CardAimX = 384 * Px;
const int32_t CardAimY = 192 * Px;

// Unlike FillTemplate this leaves the other fields alone, so an image loaded earlier survives.
void SetTemplate(TSpriteData& t, TSpriteBase* behavior, uint8_t mode, int32_t type, int32_t left,
    int32_t top, int32_t right, int32_t bottom, int32_t hp)
{
    t.Behavior = behavior;
    t.DrawMode = mode;
    t.Type = type;
    SetHitBox(t, left, top, right, bottom);
    t.Hp = hp;
}

}  // namespace

// Each behaviour exists once and is shared through the template by the sprites of its kind, so the
// state of a single enemy belongs in its record.
TSStage3::TSStage3()
    : Badcard3(new TEnBadcard3), Glimsora(new TEnGlimsora), Mailer(new TEnMailer), Kaku(new TEnKaku),
      ShotC(new TSprEnShotC)
{
    ClearColor = StageClearColor;
}

TSStage3::~TSStage3()
{
    delete Badcard3;
    delete Glimsora;
    delete Mailer;
    delete Kaku;
    delete ShotC;
}

void TSStage3::GetStageKey(std::string& key)
{
    key = StageNo == 5 ? "InNovaTerm" : "Last";
}

void TSStage3::CreateBoss()
{
    GameObj->ResetTransition();
    if (StageNo == 5) {
        PhaseTag = NetPhaseOddStage;
        GameObj->TransitionMode = GameObj->BG != 0 ? 4 : 3;
        GameObj->TransitionStep = 10;
    } else {
        PhaseTag = NetPhaseEvenStage;
        GameObj->TransitionMode = 1;
        GameObj->TransitionStep = 50;
    }
    GameObj->TransitionLevel = 0;
    GameObj->TransitionCenterX = 256;
    GameObj->TransitionCenterY = 192;

    // The previous boss goes first, so a repeated call leaves one. Stage 6 has the clock on Expert
    // and Quembra otherwise.
    delete Boss;
    if (StageNo != 5) {
        if (CreditedDifficulty() == Expert)
            Boss = new TEnClock;
        else
            Boss = new TEnemyQuembra;
    } else {
        Boss = new TEnFrame;
    }
    Boss->Init();
}

void TSStage3::LoadStageGraphics()
{
    // RenderTunnel writes into this small surface and reads the background picture loaded next.
    const TImageLoadInfo blank = {0, TunnelWidth, TunnelHeight};
    TplTunnel.Image = GameObj->LoadImage("", &blank);
    const TImageLoadInfo plain = {0, 64, 0};
    TplBackground.Image = GameObj->LoadImage("bg3.jpg", &plain);
    if (StageNo == 5) {
        const TImageLoadInfo tinted = {0, 64, 0x3AF7FF};
        TplGlimsora.Image = GameObj->LoadImage("e_glimsora.bmp", &tinted);
        TplMailer.Image = GameObj->LoadImage("e_Mailer.bmp", &plain);
        TplKaku.Image = GameObj->LoadImage("e_kaku.bmp", &plain);
    } else {
        const TImageLoadInfo series = {1, 2, 0};
        TplShotC.Image = GameObj->LoadImage("eshot_c.bmp", &series);
    }
    Boss->LoadGraphics();
    if (StageNo == 5)
        TplSecret.Image = GameObj->LoadImage("sec_dabb.bmp", &plain);
}

void TSStage3::InitStageSprites()
{
    for (int32_t i = 0; i < GridLines; i++) {
        TPolyLine line = {nullptr, 2, GridColor, 0, 1};
        // Later code reaches line i as TplGrid.Image + i, so the ids have to be consecutive.
        const int32_t n = GameObj->AddPolyLine(line);
        if (i == 0)
            TplGrid.Image = n;
    }
    // The horizontal lines widen downward: 35 px apart at the top, 71 px at the bottom.
    int32_t y = FirstFixedY;
    // Each gap blends 35 and 80 px in fifths, which puts the lines at y 31, 66, 110, 163, 225 and
    // 296.
    for (int32_t i = 0; i < FixedLines; i++) {
        GameObj->SetPolyLinePoint(TplGrid.Image + MovingLines + i, 0, 0, y);
        GameObj->SetPolyLinePoint(TplGrid.Image + MovingLines + i, 1, 511, y);
        y += int32_t((5 - i) * 0.2 * 35 + i * 0.2 * 80);
    }

    GameObj->ScrollX = -256;
    GameObj->ScrollY = 0;

    ShowSoftwareLayer(TplTunnel, TplBackground.Image);

    SetTemplate(TplCard, Badcard3, TplCard.DrawMode, 2, -24 * Px, -20 * Px, 23 * Px, 19 * Px, 500);
    // Type stays 0 until TEnGlimsora::Move finds the enemy fully grown and sets 2.
    SetTemplate(TplGlimsora, Glimsora, Scaled, 0, -20 * Px, -18 * Px, 18 * Px, 17 * Px, 2300);
    TplGlimsora.Param = 1;
    SetTemplate(TplMailer, Mailer, Shown, 2, -15 * Px, -43 * Px, 14 * Px, 42 * Px, 35000);
    SetTemplate(TplKaku, Kaku, Shown, 2, -30 * Px, -40 * Px, 29 * Px, 39 * Px, 10000);
    TplGrid.DrawMode = PolyLineMode;

    // Each sprite shows one line, so its image replaces the template's, which is the id of the
    // first line. At BG 0 the lines exist but get no sprites.
    if (GameObj->BG > 0) {
        const int32_t first = TplGrid.Image;
        for (int32_t j = 0; j < MovingLines; j++) {
            const int32_t s = GameObj->CreateSprite(&TplGrid, GridGroup, 64 * j * Px, 0);
            if (s)
                GameObj->Sprites[s].Image = first + j;
        }
        for (int32_t k = 0; k < FixedLines; k++) {
            const int32_t s = GameObj->CreateSprite(&TplGrid, GridGroup, 64 * k * Px, 0);
            if (s)
                GameObj->Sprites[s].Image = first + MovingLines + k;
        }
    }

    TplShotC.Behavior = ShotC;
    TplShotC.Type = 0x8008;
    SetHitBox(TplShotC, -5, -5, 4, 4, Px);
}

void TSStage3::ReserveGroups()
{
    GameObj->AllocGroup(TunnelGroup, 1);
    GameObj->AllocGroup(GridGroup, GridLines);
    GameObj->AllocGroup(SecretGroup, 1);
    GameObj->AllocGroup(EnemyGroup, StageNo == 5 ? 80 : 40);
    GameObj->AllocGroup(OrbGroup, StageNo == 5 ? 1 : 40);
}

void TSStage3::Spawn(TEncount entry)
{
    switch (entry.Kind) {
    case CardKind:
    case LateCardKind: {
        // Easy drops the cards that enter left of 100 px; late cards end at frame 2000 on every
        // difficulty.
        if (CreditedDifficulty() == Easy && entry.X < EasyCardMinX)
            return;
        if (entry.Kind == LateCardKind && FrameCount >= LateCardLastFrame)
            return;
        const int32_t s = GameObj->CreateSprite(&TplCard, EnemyGroup, entry.X, entry.Y);
        if (!s)
            return;
        TSpriteData& card = GameObj->Sprites[s];
        const TMyPoint u = MyMath.Normalize(WrapSub(CardAimX, entry.X), WrapSub(CardAimY, entry.Y));
        // The card heads for (384, 192) px at four times u and brakes by about a sixteenth of u a
        // frame, which would stop it after some 64 frames. Before that its speed falls under
        // CardTurnSpeed and TEnBadcard3::Move turns it.
        card.VX = u.x * CardSpeed;
        card.VY = u.y * CardSpeed;
        card.Work3 = -FloorShift(u.x, 4);
        card.Work4 = -FloorShift(u.y, 4);
        return;
    }
    case GlimsoraKind: {
        const int32_t s = GameObj->CreateSprite(&TplGlimsora, EnemyGroup, entry.X, entry.Y);
        if (s) {
            // TEnGlimsora::Move computes the position anew from this centre, so the sprite's own
            // starting place does not steer the orbit.
            GameObj->Sprites[s].Work1 = entry.X;
            GameObj->Sprites[s].Work2 = entry.Y;
        }
        return;
    }
    case MailerKind: {
        const int32_t s = GameObj->CreateSprite(&TplMailer, EnemyGroup, entry.X, entry.Y);
        if (s)
            GameObj->Sprites[s].VX = 256;
        return;
    }
    case KakuKind: {
        const int32_t s = GameObj->CreateSprite(&TplKaku, EnemyGroup, entry.X, entry.Y);
        // It enters leftward; the steady braking in TEnKaku::Move later sends it back to the
        // right.
        if (s)
            GameObj->Sprites[s].VX = -512;
        return;
    }
    case SecretKind:
        SpawnSecret(entry.X, entry.Y);
        return;
    case BossKind:
        if (Boss)
            Boss->Appear(entry.X, entry.Y);
        if (StageNo != 5)
            CreateCast();
        return;
    default:
        return;
    }
}

void TSStage3::UpdateBackground()
{
    // BG 0 leaves just the colour, 1 adds the grid, and 2 redraws the tunnel instead of clearing.
    if (GameObj->BG < 2 && DDraw)
        DDraw->Clear(uint16_t(ClearColor));
    if (GameObj->BG == 0)
        return;

    // Eight lines fanning out downward, sliding left 1 px a frame at the top and 2 at the bottom.
    const int32_t f = FrameCount & 63;
    for (int32_t l = 0; l < MovingLines; l++) {
        GameObj->SetPolyLinePoint(TplGrid.Image + l, 0, 64 * l + 63 - f, 0);
        GameObj->SetPolyLinePoint(TplGrid.Image + l, 1, 128 * l - 129 - 2 * f, 387);
    }

    if (GameObj->BG == 2)
        RenderTunnel(TplBackground.Image, TplTunnel.Image, FrameCount);
}

// Each row of the tunnel surface samples one row of the picture, stretched or squeezed about its
// middle column. The shallow depths step through it in fixed point, while 24 and 32 bits compute
// the same mapping for each pixel.
void RenderTunnel(int32_t sourceId, int32_t tunnelId, int32_t frame)
{
    TSurfaceDesc source;
    TSurfaceDesc dest;
    if (!LockSlots(sourceId, source, tunnelId, dest))
        return;

    const uint32_t bits = dest.Format.BitCount;
    const int32_t w = dest.Width;
    const int32_t h = dest.Height;
    // Valid only for the 24 and 32 bit branch: 15 bits would give 1, so the 15 and 16 bit loop
    // uses a fixed 2.
    const int32_t bytes = int32_t(bits / 8);
    // A picture smaller than the texture, or of another depth, would be read past its end.
    const bool fits = source.Width > int32_t(TexelMask) && source.Height >= TextureRows && h > 0 &&
                      source.Format.BitCount == bits;
    if (fits) {
        const int32_t hw = w >> 1;
        // A picture of 384 rows on a surface of 48 gives 4, so the surface spans about half the
        // picture.
        const int32_t rowStep = (source.Height / h) >> 1;
        const int64_t shift = int64_t(frame) % TextureRows;
        uint8_t* row = dest.Bits;
        for (int32_t k = 0; k < h; k++, row += dest.Pitch) {
            int64_t line = (383 - int64_t(k) * rowStep + shift) % TextureRows;
            // A taller picture can make the remainder negative: 960 rows over 48 give a step of
            // 10, so at shift 0 row 47 yields 383 - 470 = -87, which becomes 297.
            if (line < 0)
                line += TextureRows;
            const uint8_t* texels = source.Bits + line * source.Pitch;
            // Texels advanced per pixel, 0 at the top row and 4 halfway down. The middle column
            // reads texel hw + frame whatever s is: with w 64 and s 4 a row starts at -96 + frame,
            // and 32 steps of 4 bring it to 32 + frame.
            const float s = float(std::sin(k * 3.141592653589793 / h) * 4);
            if (bits == 8 || bits == 15 || bits == 16) {
                // The texture slides one texel a frame; the fixed point has seven fraction bits.
                uint32_t acc = uint32_t(Trunc32(hw - double(hw) * s + frame)) * 128u;
                const uint32_t step = uint32_t(Trunc32(double(s) * 128));
                if (bits == 8) {
                    for (int32_t x = 0; x < w; x++, acc += step)
                        row[x] = texels[(acc >> 7) & TexelMask];
                } else {
                    for (int32_t x = 0; x < w; x++, acc += step)
                        std::memcpy(row + 2 * x, texels + 2 * ((acc >> 7) & TexelMask), 2);
                }
            } else if (bits == 24 || bits == 32) {
                uint8_t* out = row;
                for (int32_t x = 0; x < w; x++, out += bytes) {
                    const uint32_t texel =
                        uint32_t(WrapAdd(Trunc32(hw - double(hw - x) * s), frame)) & TexelMask;
                    // Three bytes are copied at both depths, so the fourth byte of a 32 bit pixel
                    // keeps its value.
                    std::memcpy(out, texels + texel * uint32_t(bytes), 3);
                }
            }
        }
    }

    // Runs even when the picture did not fit, since both slots are locked by then.
    UnlockSlots(sourceId, tunnelId);
}

TScene* MakeStage3()
{
    return new TSStage3;
}
