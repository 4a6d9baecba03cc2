/*
 * Plays a short scripted stage in which Spawn turns each timetable entry into a card or the boss,
 * and the boss's Move drives its flight, its rings of bullets and its own countdown to Die.
 * CreateBoss has to run before LoadStageGraphics and before a boss entry is spawned, because both
 * go through the Boss pointer. InitStageSprites has to fill TplCard before the first card. Body is
 * only the template: Appear makes a sprite record from it, and Move and Die change that record.
 */
#include "harness/Teststage.h"

#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"
#include "support/Phasetag.h"

#include <cmath>

namespace {

const int32_t BossHp = 240;
const int32_t RingPeriod = 40;
const int32_t RingBullets = 8;
const int32_t BossKind = 99;
const int32_t CardKind = 1;

} // namespace

const char* const TTestStage::Timetable =
    "# kind, delta, x, y, param, count, interval\n"
    "1, 30, 520, 100, 0, 4, 20\n"
    "1, 40, 520, 280, 1, 3, 25\n"
    "99, 200, 420, 192, 0, 1, 0\n";

TTestBoss::TTestBoss()
{
    ParTime = 600;
    BalloonDX = -6400;
    BalloonDY = -6400;
}

void TTestBoss::Init()
{
    ResetBoss();
    Body = TSpriteData();
    Body.Behavior = static_cast<TEnemyBase*>(this);
    Body.Hp = BossHp;
    Body.HitMask = 0x4000;
    Body.HitLeft = -3072;
    Body.HitTop = -3072;
    Body.HitRight = 3072;
    Body.HitBottom = 3072;
}

void TTestBoss::LoadGraphics()
{
    const TImageLoadInfo plain = {0, 0, 0};
    Body.Image = GameObj->LoadImage("e_badcard.bmp", &plain);
    LoadTalkImages();
}

void TTestBoss::Appear(int32_t x, int32_t y)
{
    BodySprite = GameObj->CreateSprite(&Body, 2, x, y);
    TSpriteData& body = GameObj->Sprites[BodySprite];
    body.VY = 128;
    body.Type = 2;
    State = 2;
    FightTime = 0;
    MaxHp = body.Hp;
}

void TTestBoss::Finish()
{
    GameObj->Result = 2;
    GameObj->TransitionMode = 1;
    GameObj->TransitionStep = -10;
}

void TTestBoss::Move(int32_t index)
{
    TSpriteData& body = GameObj->Sprites[index];
    if (body.Hp > 0)
        FightTime++;
    // Die sets 99. Returning here keeps a beaten boss from firing again and from running Die, with
    // its score, a second time.
    if (State == 99) {
        DefeatEffects();
        return;
    }
    // Up and down by a second's flight, and a ring whose turn the game generator picks.
    if (body.Age % 60 == 59)
        body.VY = -body.VY;
    if (body.Age % RingPeriod == RingPeriod - 1) {
        // The low eight bits choose one of 256 turns, so 64 is a quarter circle. The eight bullets
        // then stand 45 degrees apart, each at 2.5 x 128 = 320 units per frame.
        const float turn = float(GameRandom() & 255) * (TwoPi / 256.0f);
        for (int32_t i = 0; i < RingBullets; i++) {
            const float angle = turn + float(i) * (TwoPi / float(RingBullets));
            const int32_t shot = GameObj->CreateSprite(&TplShotA, 25, body.X, body.Y);
            GameObj->Sprites[shot].VX = int32_t(std::cos(angle) * 2.5 * 128);
            GameObj->Sprites[shot].VY = int32_t(std::sin(angle) * 2.5 * 128);
        }
    }
    // One hit point goes on each call even if nothing hits the boss, so 240 hit points last at
    // most 240 calls.
    body.Hp--;
    if (body.Hp <= 0)
        Die(index);
}

void TTestBoss::Die(int32_t index)
{
    ClearBullets();
    State = 99;
    TSpriteData& body = GameObj->Sprites[index];
    body.VX = 0;
    body.VY = 0;
    body.Type = 0;
    if (CurrentPlayer)
        CurrentPlayer->Score += 10000;
}

TTestStage::TTestStage() : Card(new TEnBadcard) {}

TTestStage::~TTestStage()
{
    delete Card;
}

void TTestStage::GetStageKey(std::string& key)
{
    key = "Test";
}

void TTestStage::CreateBoss()
{
    Boss = new TTestBoss;
    Boss->Init();
    PhaseTag = StagePhaseTag(StageNo);
}

void TTestStage::LoadStageGraphics()
{
    Boss->LoadGraphics();
}

void TTestStage::InitStageSprites()
{
    TplCard.Behavior = Card;
    TplCard.Type = 2;
    TplCard.Hp = 20;
    TplCard.HitLeft = -1536;
    TplCard.HitTop = -2048;
    TplCard.HitRight = 1408;
    TplCard.HitBottom = 1920;
}

void TTestStage::ReserveGroups()
{
    // Group 2 has room for the one boss and group 3 for 80 cards, the groups that Appear and Spawn
    // ask for.
    const int32_t sizes[5] = {2, 3, 1, 80, 4};
    for (int32_t g = 0; g < 5; g++)
        GameObj->AllocGroup(g, sizes[g]);
}

void TTestStage::Spawn(TEncount entry)
{
    if (entry.Kind == BossKind) {
        Boss->Appear(entry.X, entry.Y);
        return;
    }
    // An entry of any other kind makes no sprite.
    if (entry.Kind == CardKind) {
        const int32_t card = GameObj->CreateSprite(&TplCard, 3, entry.X, entry.Y);
        GameObj->Sprites[card].Work1 = entry.Param;
    }
}
