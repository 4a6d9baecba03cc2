/*
 * Sets up the floor stage, turns its entries into enemies and redraws the moving floor in
 * software. RenderFloor stretches the background picture row by row into a small surface, which a
 * single sprite shows enlarged. The movement starts from ScrollX, which UpdateBackground adds up
 * in FloorOffset from frame to frame. The pictures have to be loaded before InitStageSprites
 * creates sprites from the templates, and the boss has to exist before the loading if its graphics
 * are to come with it.
 */
#include "stages/floor/Tsstage2.h"

#include <cstring>

#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "stages/floor/Enemynovaterm.h"
#include "stages/floor/Enstage2.h"
#include "world/Drawmode.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"
#include "world/Spritegroup.h"

// In 1/128 texel. It may overflow without a visible jump, because only the texel number modulo 512
// is used.
int32_t FloorOffset = 0;
TSpriteData TplLaser;

namespace {

const uint16_t StageClearColor = 0xEEB5;
const uint32_t LaserColor = 0xF0FF64;
const int32_t LaserWidth = 40;

// The stage's own groups: the floor layer, drawn into group 0 by the tunnel stage too, and the floats.
const int32_t FloorGroup = 0;
const int32_t FloatGroup = 1;

const int32_t FloorWidth = 128;
const int32_t FloorHeight = 96;
const int32_t FloatCount = 6;
const int32_t FloatRange = 192;  // px: the height in which a float comes back in
// By float: trunc(2 / (0.12 (5 - i) + 0.2) x 128), the parallax divisor, and
// trunc((0.12 (5 - i) + 0.4) x 128), the drawing scale, as the game computed them in extended
// precision (1279, not 1280). Nearer floats are larger and pass faster.
const int32_t FloatDivisor[FloatCount] = {320, 376, 457, 581, 799, 1279};
const int32_t FloatScale[FloatCount] = {128, 112, 97, 81, 66, 51};
const int32_t TexelMask = 511;
const int32_t TextureWidth = 512;

const int32_t CardKind = 1;
const int32_t StopKind = 4;
const int32_t CatKind = 5;
const int32_t SecretKind = 91;
const int32_t BossKind = 99;
const int32_t CardStartX = 600 * Px;
const int32_t CardMirrorY = 192;  // 1.5 px, as the game compares it
const int32_t StopSpeed = 2;
const int32_t CatMiddle = 256 * Px;
const int32_t CatStep = 2 * Px;

void SetTemplate(TSpriteData& t, TSpriteBase* behavior, int32_t type, int32_t left, int32_t top,
    int32_t right, int32_t bottom, int32_t hp)
{
    t.Behavior = behavior;
    t.Type = type;
    SetHitBox(t, left, top, right, bottom);
    t.Hp = hp;
}

// A slot's surface locked; false, locking nothing, for an id that holds none.
bool LockSlot(int32_t id, TSurfaceDesc& desc)
{
    if (!DDraw || id < 0 || id >= SlotCapacity || !DDraw->Slots[id])
        return false;
    return DDraw->Lock(DDraw->Slots[id], desc);
}

}  // namespace

void RenderFloor(const TSurfaceDesc& source, const TSurfaceDesc& dest, int32_t offset)
{
    const uint32_t bits = dest.Format.BitCount;
    const int32_t w = dest.Width;
    const int32_t h = dest.Height;
    // The texture is read as 512 texels across whatever the picture's width: a narrower one,
    // or one of another depth, would be read past its rows.
    if (w <= 0 || h <= 0 || source.Width < TextureWidth || source.Format.BitCount != bits || !source.Bits ||
        !dest.Bits)
        return;
    const bool small = bits == 8 || bits == 15 || bits == 16;
    if (!small && bits != 24 && bits != 32)
        return;

    const int32_t half = h >> 1;
    const int32_t t = w >> 1;
    // One more than half, so that a stays at least 1 and the divisions below never meet zero: in
    // row 48 of 96, a is 128 - 6144 / 49 = 3.
    const int32_t v = half + 1;
    // Rounded down, so the last row read stays inside the picture. A picture lower than dest gives
    // 0, and then its first row is used throughout.
    const int32_t ratio = source.Height / h;
    const int32_t bytes = int32_t((bits + 7) / 8);
    const int32_t shift = FloorShift(offset, 7);
    uint8_t* row = dest.Bits;
    for (int32_t r = 0; r < h; r++, row += dest.Pitch) {
        const uint8_t* texels = source.Bits + size_t(r) * size_t(ratio) * size_t(source.Pitch);
        // The upper half shows the texture 32 times smaller than the lower half.
        int32_t a;
        float c;
        if (r < half) {
            a = w - (w * r) / v;
            c = float(1.0 / a * 512);
        } else {
            a = w - (w * (2 * half - r)) / v;
            c = float(1.0 / a * 16);
        }
        // Chosen so that the middle column t reads texel t in each row before the offset is added;
        // the rows spread out from that column.
        const int32_t start = Trunc32(t - t * double(c));
        if (small) {
            // Seven fraction bits, one addition a texel; the sums wrap as the game's did.
            uint32_t acc = uint32_t(WrapAdd(WrapMul(start, 128), offset));
            const uint32_t step = uint32_t(Trunc32(double(c) * 128));
            if (bytes == 1) {
                for (int32_t x = 0; x < w; x++, acc += step)
                    row[x] = texels[(acc >> 7) & TexelMask];
            } else {
                for (int32_t x = 0; x < w; x++, acc += step)
                    std::memcpy(row + 2 * x, texels + 2 * ((acc >> 7) & TexelMask), 2);
            }
        } else {
            uint8_t* out = row;
            for (int32_t x = 0; x < w; x++, out += bytes) {
                // Worked out afresh for each pixel, so no rounding error builds up along the row
                // as it can with the whole-number step above.
                const uint32_t texel = uint32_t(WrapAdd(Trunc32(t - (t - x) * double(c)), shift)) & TexelMask;
                // Three bytes at both depths; at 32 bits the fourth byte of the pixel keeps its
                // old value.
                std::memcpy(out, texels + texel * uint32_t(bytes), 3);
            }
        }
    }
}

TSStage2::TSStage2() : Badcard2(new TEnBadcard2), Stop(new TEnStop), Cat2(new TEnCat2), Cloud(new TSprCloud)
{
    ClearColor = StageClearColor;
}

// The templates hold plain pointers to these objects, so no sprite made from them may be moved
// afterwards.
TSStage2::~TSStage2()
{
    delete Badcard2;
    delete Stop;
    delete Cat2;
    delete Cloud;
}

void TSStage2::GetStageKey(std::string& key)
{
    key = "Sylvarn";
}

// A repeated call replaces the boss, so pointers to the earlier one must not be kept.
void TSStage2::CreateBoss()
{
    PhaseTag = NetPhaseEvenStage;
    delete Boss;
    Boss = new TEnemyNovaTerm;
    Boss->Init();
}

void TSStage2::LoadStageGraphics()
{
    const TImageLoadInfo blank = {0, FloorWidth, FloorHeight};
    // The small surface that RenderFloor fills; its size sets the cost of the floor and how far it
    // must be enlarged.
    TplFloor.Image = GameObj->LoadImage("", &blank);
    const TImageLoadInfo picture = {0, 128, 0};
    TplBackground.Image = GameObj->LoadImage("bg2.jpg", &picture);
    const TImageLoadInfo turned = {0x10, 2, 0};
    TplFloat.Image = GameObj->LoadImage("bg2_Float.bmp", &turned);
    const TImageLoadInfo plain = {0, 2, 0};
    TplStop.Image = GameObj->LoadImage("e_stop.bmp", &plain);
    const TImageLoadInfo mirrored = {0x20, 2, 0};
    TplCat2.Image = GameObj->LoadImage("e_cat.bmp", &mirrored);
    if (Boss)
        Boss->LoadGraphics();
    TplSecret.Image = GameObj->LoadImage("sec_vosk.bmp", &plain);
}

void TSStage2::InitStageSprites()
{
    TplLaser.Image = GameObj->AddPolyLine({nullptr, 2, LaserColor, LaserColor, LaserWidth});

    // Gives a floor speed of one texel per frame, as half of 256 is 128 units of FloorOffset.
    GameObj->ScrollX = -256;
    GameObj->ScrollY = 0;

    ShowSoftwareLayer(TplFloor, TplBackground.Image);

    TplFloat.Behavior = Cloud;
    TplFloat.DrawMode = Scaled;
    TplFloat.HitBottom = FloatRange;
    if (GameObj->BG > 0) {
        for (int32_t i = 0; i < FloatCount; i++) {
            // Decoration: the generator of looks, drawn x first.
            const int32_t x = MyMath.Random(512) * Px;
            const int32_t y = MyMath.Random(192) * Px;
            // Both random numbers are already drawn here, so a float that cannot be created does
            // not shift the places of the later ones.
            const int32_t s = GameObj->CreateSprite(&TplFloat, FloatGroup, x, y);
            if (!s)
                continue;
            TSpriteData& f = GameObj->Sprites[s];
            f.Frame = i & 1;
            f.Work2 = FloatDivisor[i];
            f.Param = FloatScale[i];
        }
    }

    SetTemplate(TplCard, Badcard2, 0x8002, -24 * Px, -20 * Px, 23 * Px, 19 * Px, 500);
    SetTemplate(TplStop, Stop, 2, -24 * Px, -20 * Px, 23 * Px, 19 * Px, 4200);
    TplStop.DrawMode = Shown;
    SetTemplate(TplCat2, Cat2, 2, -44 * Px, -80 * Px, 51 * Px, 79 * Px, 21000);
    TplCat2.DrawMode = Shown;
    TplCat2.VY = 0;
    TplLaser.DrawMode = PolyLineMode;
    TplLaser.Type = 0x8010;
    TplLaser.HitLeft = TplLaser.HitTop = TplLaser.HitRight = TplLaser.HitBottom = 0;
    TplLaser.Hp = 0;
}

void TSStage2::ReserveGroups()
{
    // Indexed by group number. Group 0 holds the one floor sprite and group 1 the floats, so its 6
    // has to grow along with FloatCount.
    const int32_t sizes[5] = {1, 6, 2, 80, 1};
    for (int32_t g = 0; g < 5; g++)
        GameObj->AllocGroup(g, sizes[g]);
}

void TSStage2::Spawn(TEncount entry)
{
    switch (entry.Kind) {
    case CardKind: {
        // The card's behaviour puts it on its path from its first frame.
        const int32_t s = GameObj->CreateSprite(&TplCard, EnemyGroup, CardStartX, 0);
        // The entry's height only selects the path here; the card does not start at the entry's
        // position.
        if (s && entry.Y > CardMirrorY)
            GameObj->Sprites[s].Work1 = 1;
        return;
    }
    case StopKind: {
        const int32_t s = GameObj->CreateSprite(&TplStop, EnemyGroup, entry.X, entry.Y);
        if (!s)
            return;
        TSpriteData& stop = GameObj->Sprites[s];
        // The direction is taken once, at spawn, so the sign does not follow the player later.
        // Without a body it heads for the point 0, 0.
        const TSpriteData* body = CurrentPlayer ? Record(CurrentPlayer->MainSprite) : nullptr;
        const int32_t bx = body ? body->X : 0;
        const int32_t by = body ? body->Y : 0;
        const TMyPoint u = MyMath.Normalize(WrapSub(bx, stop.X), WrapSub(by, stop.Y));
        stop.VX = u.x * StopSpeed;
        stop.VY = u.y * StopSpeed;
        return;
    }
    case CatKind: {
        const int32_t s = GameObj->CreateSprite(&TplCat2, EnemyGroup, entry.X, entry.Y);
        if (!s)
            return;
        TSpriteData& cat = GameObj->Sprites[s];
        // Either way the cat walks towards the middle until its own Move stops it after 60 frames,
        // some 120 px further in.
        if (entry.X < CatMiddle) {
            cat.Frame = 1;
            cat.VX = CatStep;
        } else {
            cat.VX = -CatStep;
        }
        return;
    }
    case SecretKind:
        SpawnSecret(entry.X, entry.Y);
        return;
    case BossKind:
        if (Boss)
            Boss->Appear(entry.X, entry.Y);
        CreateCast();
        return;
    default:
        return;
    }
}

void TSStage2::UpdateBackground()
{
    // Once the boss is down the floor comes to rest over 128 frames.
    if (Boss && Boss->BodySprite > 0) {
        const TSpriteData* body = Record(Boss->BodySprite);
        // ScrollX rises from -256 to 0 in steps of 2, but only while the body's record can still
        // be found.
        if (body && body->Hp < 1 && GameObj->ScrollX < 0)
            GameObj->ScrollX += 2;
    }

    if (GameObj->BG < 2) {
        if (DDraw)
            DDraw->Clear(uint16_t(ClearColor));
        return;
    }

    TSurfaceDesc source;
    TSurfaceDesc dest;
    if (!LockSlots(TplBackground.Image, source, TplFloor.Image, dest))
        return;
    // ScrollX is negative while the floor runs, so the offset grows: -256 adds 128, and -2 adds
    // just 1. The step comes after the locking, so a frame that cannot be drawn does not move the
    // floor.
    FloorOffset = WrapSub(FloorOffset, FloorShift(GameObj->ScrollX, 1));
    RenderFloor(source, dest, FloorOffset);
    UnlockSlots(TplBackground.Image, TplFloor.Image);
}

// Leaves both surfaces locked or neither, so a caller that gets false has nothing to unlock.
bool LockSlots(int32_t sourceId, TSurfaceDesc& source, int32_t destId, TSurfaceDesc& dest)
{
    if (!LockSlot(sourceId, source))
        return false;
    if (!LockSlot(destId, dest)) {
        DDraw->Slots[sourceId]->Unlock();
        return false;
    }
    return true;
}

// Only for use after LockSlots has returned true with the same ids, since the slots are not
// checked again.
void UnlockSlots(int32_t sourceId, int32_t destId)
{
    DDraw->Slots[destId]->Unlock();
    DDraw->Slots[sourceId]->Unlock();
}

// The layer's picture must be loaded first, as its height decides the scale and the sprite is
// created from this template.
void ShowSoftwareLayer(TSpriteData& layer, int32_t pictureId)
{
    layer.DrawMode = Scaled;
    int32_t ratio = 0;
    if (DDraw) {
        const int32_t rows = DDraw->SlotHeight(layer.Image);
        if (rows > 0)
            ratio = DDraw->SlotHeight(pictureId) / rows;
    }
    // A scale of 128 is natural size. A picture of 384 rows over a layer of 96 gives 4 * 128 =
    // 512, which makes 128 by 96 pixels fill 512 by 384.
    layer.Param = ratio * 128;
    if (GameObj->BG == 2)
        GameObj->CreateSprite(&layer, FloorGroup, 256 * Px, 192 * Px);
}

// The caller owns the new stage and has to delete it.
TScene* MakeStage2()
{
    return new TSStage2;
}
