/*
 * Runs the sky stage: it fills the sprite templates, sets out tiles and clouds, and turns
 * encounter entries into enemies, a secret or the boss. CreateBoss has to come before
 * LoadStageGraphics, or the boss pictures are skipped, and InitStageSprites before Spawn, since
 * the enemy templates get their behaviours and hit boxes there. Enemies of one kind share a
 * behaviour object owned by the stage, while a choice such as path or direction is written into
 * the single sprite's record.
 */
#include "stages/sky/Tsstage1.h"

#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "stages/sky/Enemygrumb.h"
#include "world/Drawmode.h"
#include "world/Enemybase.h"
#include "world/Gameobj.h"
#include "world/Sharedsprites.h"
#include "world/Spritegroup.h"

namespace {

const char* const StageKey = "Jyouku";
const int32_t SkyBlue = 0x75FC;    // RGB565 of the frame without background tiles
const int32_t ScrollSpeed = -256;  // the tiles move a quarter of it: 0.5 px per frame

const int32_t TileGroup = 0;
const int32_t CloudGroup = 1;
// Groups 0 and 1 fit the 2 tiles and 3 clouds exactly, so a higher CloudCount needs a larger
// second entry.
const int32_t GroupSizes[5] = {2, 3, 1, 80, 1};

const int32_t CloudCount = 3;
const int32_t CloudWhite = 0xFFFF;
const int32_t CloudBand = 384;  // px: the height a cloud comes back within
const uint8_t MirroredCopy = 0x20;

const int32_t EntryX = 600 * Px;
const int32_t PathBFrom = 192;  // 1/128 px: any whole pixel above 1 flies path B

const int32_t CardKind = 1;
const int32_t MouseKind = 2;
const int32_t CatKind = 3;
const int32_t SecretKind = 91;
const int32_t BossKind = 99;

void Load(TSpriteData& target, const char* name, uint8_t flags)
{
    const TImageLoadInfo info = {flags, 0, 0};
    target.Image = GameObj->LoadImage(name, &info);
}

// The bounds come in whole pixels and are scaled by Px. Type 2 is also what the boss switches to
// when its fight starts; at 0 it can be neither shot nor touched.
void SetEnemy(TSpriteData& t, TSpriteBase* behavior, int32_t left, int32_t top, int32_t right, int32_t bottom,
    int32_t hp)
{
    t.Behavior = behavior;
    t.Type = 2;
    SetHitBox(t, left, top, right, bottom, Px);
    t.Hp = hp;
}

}  // namespace

TSStage1::TSStage1()
{
    ClearColor = SkyBlue;
    NezumiBehavior = new TEnNezumi;
    BadcardBehavior = new TEnBadcard;
    CatBehavior = new TEnCat;
    CloudBehavior = new TSprCloud;
}

TSStage1::~TSStage1()
{
    delete NezumiBehavior;
    delete BadcardBehavior;
    delete CatBehavior;
    delete CloudBehavior;
}

void TSStage1::GetStageKey(std::string& key)
{
    key = StageKey;
}

void TSStage1::CreateBoss()
{
    PhaseTag = NetPhaseEvenStage;
    delete Boss;
    // Cleared first so that Boss does not keep pointing at the deleted object if building the new
    // one throws.
    Boss = nullptr;
    Boss = new TEnemyGrumb;
    Boss->Init();
}

void TSStage1::LoadStageGraphics()
{
    Load(TplBackground, "bg1.bmp", 0);
    Load(TplCloud, "bg1_cloud.bmp", 0);
    Load(TplCat, "e_cat.bmp", 0);
    Load(TplNezumi, "e_nezumi.bmp", MirroredCopy);
    if (Boss)
        Boss->LoadGraphics();
    Load(TplSecret, "sec_tirn.bmp", 0);
}

void TSStage1::InitStageSprites()
{
    GameObj->ScrollX = ScrollSpeed;
    GameObj->ScrollY = 0;
    TplBackground.DrawMode = Opaque;

    // The records of an earlier start went with the reset before this.
    BgTile[0] = BgTile[1] = 0;
    if (GameObj->BG > 0) {
        BgTile[0] = GameObj->CreateSprite(&TplBackground, TileGroup, 256 * Px, 192 * Px);
        BgTile[1] = GameObj->CreateSprite(&TplBackground, TileGroup, 256 * Px, 192 * Px);
    }

    TplCloud.Behavior = CloudBehavior;
    TplCloud.DrawMode = ColorMasked;
    TplCloud.Param = 256;
    TplCloud.Work2 = CloudWhite;
    TplCloud.HitBottom = CloudBand;
    if (GameObj->BG == 2) {
        for (int32_t i = 0; i < CloudCount; i++) {
            // Looks only: the effects' random numbers, x drawn before y.
            const int32_t x = MyMath.Random(512);
            const int32_t y = MyMath.Random(384);
            const int32_t cloud = GameObj->CreateSprite(&TplCloud, CloudGroup, x * Px, y * Px);
            // The clouds drift left at 2, 2.5 and 3 px per frame, which is -256, -320 and -384.
            if (cloud != 0)
                GameObj->Sprites[cloud].VX = Trunc32((-2 - 0.5 * i) * Px);
        }
    }

    SetEnemy(TplCard, BadcardBehavior, -24, -20, 23, 19, 250);
    SetEnemy(TplNezumi, NezumiBehavior, -24, -25, 6, 30, 2000);
    SetEnemy(TplCat, CatBehavior, -44, -80, 51, 79, 20000);
    TplCat.VY = 2 * Px;
}

void TSStage1::ReserveGroups()
{
    for (int32_t g = 0; g < 5; g++)
        GameObj->AllocGroup(g, GroupSizes[g]);
}

void TSStage1::Spawn(TEncount entry)
{
    switch (entry.Kind) {
    case CardKind: {
        // The card takes its place from its path on its first move.
        const int32_t card = GameObj->CreateSprite(&TplCard, EnemyGroup, EntryX, 0);
        // For a card Y is a switch, not a height: 1 px is 128 and leaves Work1 alone, 2 px is 256
        // and sets it.
        if (card != 0 && entry.Y > PathBFrom)
            GameObj->Sprites[card].Work1 = 1;
        break;
    }
    case MouseKind: {
        const int32_t mouse = GameObj->CreateSprite(&TplNezumi, EnemyGroup, EntryX, entry.Y);
        // The sign of X picks the mouse's variant; it enters at EntryX either way.
        if (mouse != 0 && entry.X < 0) {
            TSpriteData& m = GameObj->Sprites[mouse];
            m.Work1 = 1;
            m.Frame = 1;
            // The box is lopsided and has to be mirrored with the picture: -24 to 6 px becomes -6
            // to 24. The old left edge is saved because the next line overwrites it.
            const int32_t left = m.HitLeft;
            m.HitLeft = -m.HitRight;
            m.HitRight = -left;
        }
        break;
    }
    case CatKind:
        GameObj->CreateSprite(&TplCat, EnemyGroup, entry.X, entry.Y);
        break;
    case SecretKind:
        SpawnSecret(entry.X, entry.Y);
        break;
    case BossKind:
        // The boss raises InTalk itself once it has flown in to x 420 px, so the cast is created
        // here, at its entrance.
        if (Boss)
            Boss->Appear(entry.X, entry.Y);
        CreateCast();
        break;
    default:
        break;
    }
}

TScene* MakeStage1()
{
    return new TSStage1;
}
