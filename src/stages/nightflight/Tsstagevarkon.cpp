/*
 * Runs a night-flight stage that turns to dawn part way. Loading fills the templates' images,
 * InitStageSprites sets their values and places the backdrop, and Spawn turns encounter entries
 * into sprites made from those templates. Entry kind 90 calls Dawn, which makes DawnTime positive;
 * from then on UpdateBackground moves the fade on and finally releases the night sprites. Sprites
 * are remembered by index, with 0 for none, and looked up again through LiveRecord before they are
 * changed. The boss has to exist before LoadStageGraphics and Spawn, or its pictures, talk and
 * entrance are skipped.
 */
#include "stages/nightflight/Tsstagevarkon.h"

#include "music/Musicobj.h"
#include "platform/Devicecontext.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "stages/nightflight/Enemykani.h"
#include "stages/nightflight/Envarkon.h"
#include "world/Drawmode.h"
#include "world/Sharedsprites.h"
#include "world/Spritebase.h"
#include "world/Spritegroup.h"

namespace {

const int32_t NightColor = 0x5295;
const int32_t DawnMusic = 19;

const int32_t SkyWidth = 512;
const int32_t SkyHeight = 384;
// The night gradient, top and bottom, as red, green, blue.
const int32_t SkyTop[3] = {90, 90, 210};
const int32_t SkyBottom[3] = {80, 50, 100};

const int32_t StartScroll = -256;
const int32_t BossScroll = -12;
// Two units per update take the scroll from -256 to exactly -12 in 122 updates, where the test
// against BossScroll stops it.
const int32_t ScrollEase = 2;

const int32_t BackgroundGroup = 0;
const int32_t GroundGroup = 1;
// Group 0 holds exactly the 2 day tiles, 12 stars, moon and sky, 16 in all, so another backdrop
// sprite needs a larger first entry. Group 1 takes the 4 ground strips with one place to spare.
const int32_t GroupSizes[5] = {16, 5, 1, 80, 10};

const int32_t MoonX = 380 * Px;
const int32_t MoonY = 100 * Px;
const int32_t StarRange = 384;
const int32_t FullParam = 256;
// A day tile climbs from 0 and passes 256 on update 86, at 258; the moon falls from 256 to -2 on
// that same update, so the night goes just as the day turns opaque.
const int32_t FadeStep = 3;
const int32_t DawnFrames = 100;

const int32_t GroundStrips = 4;
const int32_t GroundHalf = 256 * Px;

const int32_t MiddleX = 256 * Px;
const int32_t MiddleY = 192 * Px;

enum {
    KindCard = 1,
    KindBell = 2,
    KindParfait = 3,
    KindCan = 4,
    KindDawn = 90,
    KindSecret = 91,
    KindShip = 92,
    KindTalk = 93,
    KindBoss = 99,
};

void Load(TSpriteData& target, const char* name, uint8_t flags, int32_t count, int32_t color)
{
    const TImageLoadInfo info = {flags, count, color};
    target.Image = GameObj->LoadImage(name, &info);
}

// The index comes in by reference and is zeroed, so a second call on the same variable skips
// ReleaseSprite.
void Release(int32_t& index)
{
    if (index != 0)
        GameObj->ReleaseSprite(index);
    index = 0;
}

}  // namespace

// One behaviour object serves the sprites of its kind through the template, so anything that
// differs between two sprites belongs in their records, not in these objects.
TSStageVarkon::TSStageVarkon()
    : Card(new TEnBadcardVarkon), Bell(new TEnBell), Parfait(new TEnParfait), Can(new TEnGruCola),
      Ship(new TSprNovaTerm), Ground(new TSprGround), Cloud(new TSprCloud)
{
    ClearColor = NightColor;
}

TSStageVarkon::~TSStageVarkon()
{
    delete Card;
    delete Bell;
    delete Parfait;
    delete Can;
    delete Ground;
    delete Cloud;
    delete Ship;
}

void TSStageVarkon::GetStageKey(std::string& key)
{
    key = "Varkon";
}

// Also puts back the night state: a run that reached dawn leaves a positive DawnTime, which would
// make UpdateBackground start fading at once.
void TSStageVarkon::CreateBoss()
{
    PhaseTag = NetPhaseOddStage;
    ClearColor = NightColor;
    DawnTime = 0;
    SkySprite = 0;
    delete Boss;
    TEnemyKani* crab = new TEnemyKani;
    Boss = crab;
    crab->Init();
    // The crab gets the template's address, so the values InitStageSprites writes there are the
    // ones it finds when it summons.
    crab->SummonTpl = &TplParfait;
}

void TSStageVarkon::ReserveGroups()
{
    for (int32_t g = 0; g < 5; g++)
        GameObj->AllocGroup(g, GroupSizes[g]);
}

void TSStageVarkon::PaintSky()
{
    TDeviceContext* dc = nullptr;
    if (!DDraw || TplSky.Image == 0 || !DDraw->GetDC(dc, TplSky.Image) || !dc)
        return;
    // Dividing by 383, not 384, makes the first row exactly SkyTop and the last exactly SkyBottom.
    // Red on row 191 is (90 * 192 + 80 * 191) / 383 = 85.
    const uint32_t last = SkyHeight - 1;
    for (uint32_t i = 0; i < uint32_t(SkyHeight); i++) {
        uint32_t c[3];
        for (int k = 0; k < 3; k++)
            c[k] = (uint32_t(SkyTop[k]) * (last - i) + uint32_t(SkyBottom[k]) * i) / last;
        const TRect row = {0, int32_t(i), SkyWidth, int32_t(i) + 1};
        // The fill colour has red in the low byte, the reverse of the RGB565 clear colour.
        dc->FillRect(row, c[0] | (c[1] << 8) | (c[2] << 16));
    }
    DDraw->ReleaseDC(dc, TplSky.Image);
}

void TSStageVarkon::LoadStageGraphics()
{
    // The sky passes its width and height in the count and colour slots. PaintSky has to follow,
    // because it draws into the image stored here.
    Load(TplSky, "", 0, SkyWidth, SkyHeight);
    PaintSky();
    Load(TplBackground, "bg3.jpg", 0, 0, 0);
    Load(TplMoon, "bg2_Moon.bmp", 0, 0, 0);
    Load(TplStar, "bg2_Heart.bmp", 0x80, 0, 0);
    Load(TplGround, "bg2_ground.bmp", 0x40, 0, 0);
    Load(TplBell, "e_Bell.bmp", 0x40, 0, 0);
    Load(TplCan, "e_GruCola.bmp", 0x10, 14, 0);
    // The second walking picture lands on the four surfaces after the first's.
    Load(TplParfait, "e_Parfait1.bmp", 0xE0, 0, 0);
    // The record is dropped; what counts is where the surfaces land. Frame bit 2 adds 4 to reach
    // them, so no other load may come between the two pictures.
    TSpriteData unused;
    Load(unused, "e_Parfait2.bmp", 0xE0, 0, 0);
    Load(TplShip, "e_novaterm.bmp", 0, 0, 0);
    if (Boss)
        Boss->LoadGraphics();
    Load(TplSecret, "sec_lek.bmp", 0, 0, 0);
}

void TSStageVarkon::InitStageSprites()
{
    GameObj->ScrollX = StartScroll;
    GameObj->ScrollY = 0;
    // Level 0 leaves just the clear colour, anything above adds stars and moon, and 2 also adds
    // the day picture and the painted sky.
    const int32_t bg = GameObj->BG;

    // The day picture waits hidden under the night until dawn.
    ResetTemplate(TplBackground, nullptr);
    TplBackground.DrawMode = Hidden;
    TplBackground.Param = 0;
    BgTile[0] = BgTile[1] = 0;
    if (bg == 2) {
        BgTile[0] = GameObj->CreateSprite(&TplBackground, BackgroundGroup, MiddleX, MiddleY);
        BgTile[1] = GameObj->CreateSprite(&TplBackground, BackgroundGroup, MiddleX, MiddleY);
    }

    Moon = 0;
    for (int32_t& star : Stars)
        star = 0;
    ResetTemplate(TplStar, Cloud);
    TplStar.Param = FullParam;
    // The stars borrow the cloud behaviour, for which this is the height in pixels a sprite comes
    // back within, not a hit edge.
    TplStar.HitBottom = StarRange;
    if (bg > 0) {
        for (int32_t& star : Stars) {
            const int32_t x = MyMath.Random(512);
            const int32_t y = MyMath.Random(384);
            // The random draws go into locals before the sprite is created, so a failed creation
            // does not shift the sequence for the next star. A draw of 4 here gives -0.5 px, or
            // -64.
            const int32_t speed = Trunc32((-0.1 - MyMath.Random(10) * 0.1) * Px);
            const int32_t frame = MyMath.Random(2);
            star = GameObj->CreateSprite(&TplStar, BackgroundGroup, x * Px, y * Px);
            if (TSpriteData* s = LiveRecord(star)) {
                s->VX = speed;
                s->Frame = frame;
            }
        }
    }

    ResetTemplate(TplMoon, nullptr);
    TplMoon.Param = FullParam;
    if (bg > 0)
        Moon = GameObj->CreateSprite(&TplMoon, BackgroundGroup, MoonX, MoonY);

    ResetTemplate(TplSky, nullptr);
    TplSky.DrawMode = Opaque;
    SkySprite = 0;
    if (bg == 2)
        SkySprite = GameObj->CreateSprite(&TplSky, BackgroundGroup, MiddleX, MiddleY);

    ResetTemplate(TplGround, Ground);
    TplGround.Type = 0x80;

    ResetTemplate(TplCard, Card);
    TplCard.Type = 2;
    SetHitBox(TplCard, -24, -20, 23, 19, Px);
    TplCard.Hp = 500;

    ResetTemplate(TplBell, Bell);
    TplBell.Type = 0x8002;
    SetHitBox(TplBell, -24, -20, 23, 19, Px);
    TplBell.Hp = 4000;
    TplBell.VX = -256;

    ResetTemplate(TplParfait, Parfait);
    TplParfait.Type = 0x8002;
    SetHitBox(TplParfait, -8, -25, 7, 24, Px);
    TplParfait.Hp = 500;
    TplParfait.VX = 512;
    TplParfait.Work1 = 0;

    ResetTemplate(TplCan, Can);
    TplCan.Type = 2;
    SetHitBox(TplCan, -17, -27, 16, 27, Px);
    TplCan.Hp = 1400;
    TplCan.VX = 128;
    TplCan.Work4 = 6;

    ResetTemplate(TplShip, Ship);
    TplShip.VX = 1022;
}

void TSStageVarkon::Spawn(TEncount entry)
{
    const int32_t x = entry.X;
    const int32_t y = entry.Y;
    switch (entry.Kind) {
    case KindCard:
        if (TSpriteData* s = LiveRecord(GameObj->CreateSprite(&TplCard, EnemyGroup, x, y)))
            s->VX = -512;
        return;
    case KindBell:
        GameObj->CreateSprite(&TplBell, EnemyGroup, x, y);
        return;
    case KindParfait:
        if (TSpriteData* s = LiveRecord(GameObj->CreateSprite(&TplParfait, EnemyGroup, x, y))) {
            // Right of centre it has to walk left, so 512 becomes -512; exactly on the middle it
            // keeps going right.
            if (x > MiddleX)
                s->VX = WrapSub(0, s->VX);
            if (y < MiddleY)
                s->Frame = 2;
        }
        return;
    case KindCan:
        if (TSpriteData* s = LiveRecord(GameObj->CreateSprite(&TplCan, EnemyGroup, x, y))) {
            if (x > MiddleX)
                s->VX = WrapSub(0, s->VX);
            // On the ceiling it is turned over and falls upward.
            if (y < MiddleY) {
                // Frame 7 opens the second half of the 14 pictures, and the gravity of 6 becomes
                // -6.
                s->Frame = 7;
                s->Work4 = WrapSub(0, s->Work4);
            }
        }
        return;
    case KindDawn:
        Dawn();
        return;
    case KindSecret:
        SpawnSecret(x, y);
        return;
    case KindShip:
        GameObj->CreateSprite(&TplShip, EnemyGroup, x, y);
        return;
    case KindTalk:
        if (Boss) {
            Boss->InTalk = 1;
            CreateCast();
        }
        return;
    case KindBoss:
        if (Boss)
            Boss->Appear(x, y);
        return;
    default:
        return;
    }
}

void TSStageVarkon::Dawn()
{
    if (MusicObj)
        MusicObj->Play(DawnMusic);
    DawnTime = 1;

    // Without the day picture the moon and stars fade out over the clear colour.
    if (BgTile[0] == 0) {
        if (TSpriteData* moon = LiveRecord(Moon))
            moon->DrawMode = Blended;
        for (int32_t star : Stars)
            if (TSpriteData* s = LiveRecord(star))
                s->DrawMode = Blended;
    }
    for (int32_t tile : BgTile)
        if (TSpriteData* t = LiveRecord(tile))
            t->DrawMode = Blended;

    // Two strips per line entering from the right; the top pair is the ceiling.
    for (int32_t i = 0; i < GroundStrips; i++) {
        // Centres 768 and 1280 put the left edges at 512, just outside the frame, and at 1024,
        // where the first strip ends. Strip 3 gets x 1280 and y 368.
        const int32_t x = (768 + 512 * (i & 1)) * Px;
        const int32_t y = (16 + 352 * (i >> 1)) * Px;
        TSpriteData* strip = LiveRecord(GameObj->CreateSprite(&TplGround, GroundGroup, x, y));
        if (!strip)
            continue;
        const bool ceiling = (i >> 1) == 0;
        strip->Frame = ceiling ? 1 : 0;
        strip->HitLeft = -GroundHalf;
        strip->HitRight = GroundHalf - Px;
        // Measured from the strip's centre, the ceiling is solid from y 0 to 16 and the floor from
        // 367 to 383.
        strip->HitTop = ceiling ? -16 * Px : -1 * Px;
        strip->HitBottom = ceiling ? 0 : 15 * Px;
    }
}

void TSStageVarkon::UpdateBackground()
{
    TSpriteData* first = LiveRecord(BgTile[0]);
    TSpriteData* second = LiveRecord(BgTile[1]);
    // With both day tiles alive the fade runs on their Param and DawnTime stays at 1; the colour
    // fade below is for the other case.
    if (first && second) {
        if (first->DrawMode == Blended) {
            first->Param = WrapAdd(first->Param, FadeStep);
            second->Param = WrapAdd(second->Param, FadeStep);
            if (first->Param >= FullParam) {
                first->DrawMode = Opaque;
                second->DrawMode = Opaque;
            }
        }
    } else if (DawnTime > 0 && DawnTime <= DawnFrames) {
        const double x = DawnTime * 0.01;
        // Red and green are blended in their RGB565 positions, and the masks drop the fraction
        // bits that would spill into the next field. The start values 0x5000, 0x280 and 21 add up
        // to NightColor; DawnTime 50 gives 0x9C95 and 100 gives 0xEEB5.
        const int32_t red = Trunc32((1 - x) * 20480 + x * 59392) & 0xF800;
        const int32_t green = Trunc32((1 - x) * 640 + x * 1696) & 0x7E0;
        ClearColor = red | green | 21;
        DawnTime++;
    }

    if (DawnTime > 0) {
        if (TSpriteData* moon = LiveRecord(Moon)) {
            // The moon's Param is the clock for the whole night sky: the stars copy it, and when
            // it runs out moon, stars and sky are released together.
            moon->Param = WrapSub(moon->Param, FadeStep);
            if (moon->Param <= 0) {
                Release(Moon);
                for (int32_t& star : Stars)
                    Release(star);
                Release(SkySprite);
            } else {
                for (int32_t star : Stars)
                    if (TSpriteData* s = LiveRecord(star))
                        s->Param = moon->Param;
            }
        }
    }

    // The crab walks on slowly scrolling ground.
    if (Boss && Boss->BodySprite != 0 && GameObj->ScrollX < BossScroll)
        GameObj->ScrollX += ScrollEase;

    // Called last, so the base class already sees this update's scroll speed and draw modes.
    TSStageBase::UpdateBackground();
}

TScene* MakeStageVarkon()
{
    return new TSStageVarkon;
}
