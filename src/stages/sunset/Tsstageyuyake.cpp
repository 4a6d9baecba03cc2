/*
 * Runs the sunset stage: it sets up templates and scenery, turns encounter entries into sprites,
 * and each frame moves the captive, the town, the road and the sky lights. CreateBoss must come
 * before LoadStageGraphics, which uses the boss, and ReserveGroups before InitStageSprites, which
 * creates sprites. UpdateBackground moves the tiles by the world's ScrollX and ScrollY and
 * afterwards derives new values from ScrollAngle while a turn runs. TurnState goes from 0 to 1 on
 * an encounter and to 2 once the town has sunk out of the frame. Sprite indices are kept as
 * members, with 0 for none.
 */
#include "stages/sunset/Tsstageyuyake.h"

#include <cmath>

#include "heroines/Playerkestra.h"
#include "heroines/Playernuri.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "stages/sunset/Enemybossbubble.h"
#include "stages/sunset/Enyuyake.h"
#include "world/Drawmode.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"
#include "world/Spritebase.h"
#include "world/Spritegroup.h"

namespace {

const int32_t SkyGroup = 0;
const int32_t SceneryGroup = 1;
const int32_t CastGroup = PlayerBodyGroup;
// Indexed by group number. The six scenery slots are the four town and two road tiles; the sky
// group also has to hold the lights.
const int32_t GroupSizes[5] = {51, 6, 1, 80, 4};

const int32_t Harmful = 2;
const uint16_t SunsetOrange = 0xEE11;
const int32_t TownDarkness = 0x141414;

const int32_t ScrollSpeed = 2 * Px;  // per frame
// Single precision, as the angle is kept.
const float LevelAngle = float(Pi);
const float TurnedAngle = float(3 * Pi / 4);
const float TurnStep = float(Pi / 128);

const int32_t SkyX = 256 * Px;
const int32_t SkyUpperY = 110 * Px;
const int32_t SkyLowerY = 302 * Px;
const int32_t RoadY = 368 * Px;
const int32_t TownY = 120 * Px;
const int32_t TownLowerY = 224 * Px;
const int32_t TileWidth = 512 * Px;
// Tile places are their middles. When the left tile reaches -256 px it jumps one tile width to 256
// px, where its neighbour was, so the jump does not show.
const int32_t TileWrap = -256 * Px;
const int32_t TileRestart = 256 * Px;
const int32_t TownRow = 160 * Px;
const int32_t TownGone = 576 * Px;
const int32_t RoadGone = 400 * Px;

const int32_t KindCard = 1;
const int32_t KindMascot = 2;
const int32_t KindMouse = 3;
const int32_t KindBubble = 4;
const int32_t KindEarlyMascot = 5;
const int32_t KindKidnap = 90;
const int32_t KindTurn = 91;
const int32_t KindFollower = 98;
const int32_t KindBoss = 99;

const int32_t EarlyMascotEnd = 1100;
const int32_t FrameMiddleY = 192 * Px;
const int32_t CardSpeed = -384;
const int32_t BubbleAimX = 300 * Px;
const int32_t BubbleAimUpper = 132 * Px;
const int32_t BubbleAimLower = 252 * Px;
const double BubbleSpeed = 1.5;
const int32_t FollowerHp = 4800;

const int32_t CarrierSpeed = 512;
const int32_t CarrierHp = 10000;
const int32_t CaptiveAhead = 100 * Px;
const int32_t CaptiveMask = 0x10;
const int32_t CaptiveTurnX = 360 * Px;
const int32_t CaptiveTurnStep = 12;
const int32_t CaptiveRise = 256;
const int32_t CaptiveBounceEnd = 500;
const int32_t CaptiveTop = 50 * Px;
const int32_t CaptiveBottom = 330 * Px;
const int32_t CaptiveLeaveSpeed = -256;
const int32_t CaptiveLeaveStep = 10;
const int32_t CaptiveGone = -64 * Px;
const int32_t CallAbove = 40 * Px;
const int32_t RescueBonus = 10000;
const char* const RescueText = "bonus 10000";
const uint8_t EyesSurprised = 1;
const uint8_t EyesSmiling = 2;
const int32_t KestraId = 0;

// The mouse picture's mirrored copy faces right, and so must its box.
void MirrorBox(TSpriteData& s)
{
    // The mouse's box of -24 to 18 px becomes -18 to 24. It is applied to single records, never to
    // the template, which the runners use as it is.
    const int32_t left = s.HitLeft;
    s.HitLeft = WrapSub(0, s.HitRight);
    s.HitRight = WrapSub(0, left);
}

int32_t Load(const char* name, uint8_t flags, int32_t count, int32_t color)
{
    const TImageLoadInfo info = {flags, count, color};
    return GameObj->LoadImage(name, &info);
}

void Release(int32_t& index)
{
    if (index != 0)
        GameObj->ReleaseSprite(index);
    // Cleared even when nothing was released, so a second call with the same variable does
    // nothing.
    index = 0;
}

}  // namespace

TSStageYuyake::TSStageYuyake()
{
    ClearColor = SunsetOrange;
    // One object per kind, owned by the stage and shared by its records. The large bubble's
    // behavior belongs to the boss instead.
    CardBehavior = new TEnBadcardYuyake;
    MouseBehavior = new TEnNezumiYuyake;
    MascotBehavior = new TEnMascot;
    BubbleSBehavior = new TEnBubbleS;
    BubbleMBehavior = new TEnBubbleM;
    BlinkBehavior = new TSprBlink;
}

TSStageYuyake::~TSStageYuyake()
{
    delete CardBehavior;
    delete MouseBehavior;
    delete MascotBehavior;
    delete BubbleSBehavior;
    delete BubbleMBehavior;
    delete BlinkBehavior;
    delete Captive;
    Captive = nullptr;
}

void TSStageYuyake::GetStageKey(std::string& key)
{
    key = "Yuyake";
}

void TSStageYuyake::CreateBoss()
{
    PhaseTag = NetPhaseOddStage;
    HelpSprite = 0;
    // Indices left from an earlier start would name slots that may now hold other sprites.
    Carrier = 0;
    CarrierSerial = 0;
    Town[0] = Town[1] = 0;
    Road[0] = Road[1] = 0;
    TurnState = 0;
    // With two players the table "Yuyake2" takes the place of the one loaded for a single player.
    if (GameObj->PlayerCount == 2) {
        std::string key;
        GetStageKey(key);
        delete Encounters;
        Encounters = new TEncountTable;
        Encounters->Load(key + "2");
    }
    delete Boss;
    Boss = new TEnemyBossBubble;
    Boss->Init();
}

void TSStageYuyake::LoadStageGraphics()
{
    // Each second picture of a pair is the next surface, reached through Frame 1.
    TplRoad.Image = Load("bg_Way.jpg", 0, 0, 0);
    TplTown.Image = Load("bg_Buil00.jpg", 0, 0, TownDarkness);
    Load("bg_Buil01.jpg", 0, 0, 0);
    TplBackground.Image = Load("bg_Yuhi00.jpg", 0, 0, 0);
    Load("bg_Yuhi01.jpg", 0, 0, 0);
    TplBlink.Image = Load("bg_Blink.bmp", 1, 3, 0);
    TplHelp.Image = Load("t_Help.bmp", 0, 0, 0);
    Load("t_thx.bmp", 0, 0, 0);
    TplBubbleS.Image = Load("e_BubbleS.bmp", 0, 0, 0);
    TplBubbleM.Image = Load("e_BubbleM.bmp", 0, 0, 0);
    TplMascot.Image = Load("e_Mascot.bmp", 0, 0, 0);
    TplMouse.Image = Load("e_nezumi.bmp", 0x20, 0, 0);
    // Called without a check, so CreateBoss must have run.
    Boss->LoadGraphics();
    if (Captive)
        Captive->LoadGraphics(false);
}

void TSStageYuyake::ReserveGroups()
{
    for (int32_t g = 0; g < 5; g++)
        GameObj->AllocGroup(g, GroupSizes[g]);
}

void TSStageYuyake::InitStageSprites()
{
    GameObj->ScrollX = -ScrollSpeed;
    GameObj->ScrollY = 0;
    // Atan2(0, -256) is Pi, the level angle, so a later turn starts from the direction the scenery
    // really moves in.
    ScrollAngle = float(Atan2(0, -ScrollSpeed));

    ResetTemplate(TplBackground, nullptr);
    ResetTemplate(TplRoad, nullptr);
    ResetTemplate(TplTown, nullptr);
    const bool full = GameObj->BG == BgFull;

    if (full) {
        TplBackground.DrawMode = Opaque;
        // The world draws in index order and hands out a group's highest free index first: the
        // sky must take the lowest, so fill the group, keep the last and give the others back.
        int32_t made[SentinelIndex];
        int32_t count = 0;
        // Stops at a full group or at the end of the array, whichever comes first.
        while (count < SentinelIndex) {
            const int32_t i = GameObj->CreateSprite(&TplBackground, SkyGroup, SkyX, SkyUpperY);
            if (i == 0)
                break;
            made[count++] = i;
        }
        // The bound k + 1 < count spares the last sprite made, and an empty group leaves nothing
        // to give back.
        for (int32_t k = 0; k + 1 < count; k++)
            GameObj->ReleaseSprite(made[k]);
        SkyLower = GameObj->CreateSprite(&TplBackground, SkyGroup, SkyX, SkyLowerY);
        if (TSpriteData* lower = LiveRecord(SkyLower)) {
            // Stays hidden while the town and road are in view; UpdateBackground shows it once the
            // road is gone and lights appear.
            lower->DrawMode = Hidden;
            lower->Frame = 1;
        }

        TplRoad.DrawMode = Opaque;
        Road[0] = GameObj->CreateSprite(&TplRoad, SceneryGroup, 0, RoadY);
        Road[1] = GameObj->CreateSprite(&TplRoad, SceneryGroup, TileWidth, RoadY);
    } else {
        // Clears an index from an earlier start, so UpdateBackground finds no lower sky.
        SkyLower = 0;
    }

    // Only the first tile's place lasts: from the first UpdateBackground on, the other three are
    // derived from it.
    Town[0] = GameObj->CreateSprite(&TplTown, SceneryGroup, 0, TownY);
    Town[1] = GameObj->CreateSprite(&TplTown, SceneryGroup, TileWidth, TownLowerY);
    Town[2] = GameObj->CreateSprite(&TplTown, SceneryGroup, 0, TownLowerY);
    Town[3] = GameObj->CreateSprite(&TplTown, SceneryGroup, TileWidth, TownLowerY);
    for (int32_t k = 2; k < 4; k++) {
        if (TSpriteData* lower = LiveRecord(Town[k])) {
            lower->DrawMode = Opaque;
            lower->Frame = 1;
        }
    }
    // Hidden but still created, because the sinking of Town[0] is what ends the turn. Without town
    // tiles TurnState would never become 2.
    if (GameObj->BG == BgNone) {
        for (int32_t k = 0; k < 4; k++)
            if (TSpriteData* t = LiveRecord(Town[k]))
                t->DrawMode = Hidden;
    }

    ResetTemplate(TplBlink, BlinkBehavior);
    TplBlink.DrawMode = Additive;
    ResetTemplate(TplHelp, nullptr);

    // The shared card template gets this stage's behavior; the boss borrows only its picture.
    TplCard.Behavior = CardBehavior;
    TplCard.Type = Harmful;
    SetHitBox(TplCard, -24, -20, 23, 19, Px);
    TplCard.Hp = 250;

    ResetTemplate(TplMouse, MouseBehavior);
    TplMouse.Type = Harmful;
    SetHitBox(TplMouse, -24, -25, 18, 30, Px);
    TplMouse.VX = -384;
    TplMouse.Hp = 2000;

    ResetTemplate(TplMascot, MascotBehavior);
    TplMascot.Type = Harmful;
    SetHitBox(TplMascot, -25, -45, 27, 49, Px);
    // Enters to the right and downward at 2 px per frame each; Spawn reverses VY for the lower
    // half.
    TplMascot.VX = 256;
    TplMascot.VY = 256;
    TplMascot.Hp = 8000;

    ResetTemplate(TplBubbleS, BubbleSBehavior);
    TplBubbleS.DrawMode = GameObj->BG > 0 ? Stretched : Shown;
    TplBubbleS.Type = Harmful;
    SetHitBox(TplBubbleS, -12, -12, 11, 11, Px);
    TplBubbleS.Hp = 300;
    // New small bubbles start with the full wobble, as if they had just bounced.
    TplBubbleS.Work1 = 60;

    ResetTemplate(TplBubbleM, BubbleMBehavior);
    TplBubbleM.DrawMode = Stretched;
    TplBubbleM.Type = Harmful;
    SetHitBox(TplBubbleM, -32, -32, 31, 31, Px);
    TplBubbleM.Hp = 2500;
}

void TSStageYuyake::Spawn(TEncount entry)
{
    switch (entry.Kind) {
    case KindCard: {
        const int32_t i = GameObj->CreateSprite(&TplCard, EnemyGroup, entry.X, entry.Y);
        // Drawn even when the group is full, so that replays draw the same numbers.
        const int32_t curve = GameRandom() % 2;
        if (TSpriteData* card = LiveRecord(i)) {
            // Bit 0 is all the card's Move reads, and it picks one of the two mirrored curves.
            card->Work1 = curve;
            card->VX = CardSpeed;
        }
        break;
    }
    case KindEarlyMascot:
        // From frame 1100 on this entry is skipped; before that it is an ordinary mascot.
        if (FrameCount >= EarlyMascotEnd)
            break;
        // fall through
    case KindMascot: {
        TSpriteData* mascot = LiveRecord(GameObj->CreateSprite(&TplMascot, EnemyGroup, entry.X, entry.Y));
        if (mascot && entry.Y > FrameMiddleY)
            mascot->VY = WrapSub(0, mascot->VY);
        break;
    }
    case KindMouse:
        GameObj->CreateSprite(&TplMouse, EnemyGroup, entry.X, entry.Y);
        break;
    case KindBubble: {
        TSpriteData* bubble = LiveRecord(GameObj->CreateSprite(&TplBubbleM, EnemyGroup, entry.X, entry.Y));
        if (!bubble)
            break;
        // Aims at the half opposite the entry, so a bubble from below heads for (300, 132) px and
        // one from above for (300, 252), crossing the middle of the frame.
        const int32_t aimY = entry.Y >= FrameMiddleY ? BubbleAimUpper : BubbleAimLower;
        const TMyPoint u = MyMath.Normalize(WrapSub(BubbleAimX, entry.X), WrapSub(aimY, entry.Y));
        bubble->VX = Trunc32(u.x * BubbleSpeed);
        bubble->VY = Trunc32(u.y * BubbleSpeed);
        break;
    }
    case KindKidnap:
        Kidnap(entry);
        break;
    case KindTurn:
        // Only starts the turn; UpdateBackground carries it out over the next frames.
        TurnState = 1;
        break;
    case KindFollower: {
        TSpriteData* mouse = LiveRecord(GameObj->CreateSprite(&TplMouse, EnemyGroup, entry.X, entry.Y));
        // Drawn even when the group is full, so that replays draw the same numbers.
        const int32_t followed = TPlayerBase::TargetSprite();
        if (!mouse)
            break;
        // Frame 1 with a body index in Work3 makes the mouse's Move take the follower's path,
        // which sets X and Y itself, so the template's speed is cleared.
        mouse->Frame = 1;
        mouse->VX = 0;
        mouse->VY = 0;
        mouse->Hp = FollowerHp;
        MirrorBox(*mouse);
        mouse->Work3 = followed;
        break;
    }
    case KindBoss:
        Boss->Appear(entry.X, entry.Y);
        // The figures for the talk before the fight are made together with the boss.
        CreateCast();
        break;
    default:
        break;
    }
}

void TSStageYuyake::Kidnap(const TEncount& entry)
{
    // One captive at a time: a second entry while one is carried or flying off does nothing.
    if (Captive)
        return;
    // May be 0 when the group is full. The captive is made all the same, and UpdateCaptive then
    // lets it fly off at once.
    Carrier = GameObj->CreateSprite(&TplMouse, EnemyGroup, entry.X, entry.Y);
    CarrierSerial = 0;
    if (TSpriteData* carrier = LiveRecord(Carrier)) {
        carrier->Frame = 1;
        carrier->VX = CarrierSpeed;
        carrier->VY = 0;
        carrier->Hp = CarrierHp;
        MirrorBox(*carrier);
        // Work3 at 0 marks the carrier, whose Die hides it instead of releasing it.
        carrier->Work3 = 0;
        // The slot number alone is not enough, since another sprite may take the slot later; the
        // serial tells them apart.
        CarrierSerial = GameObj->SlotSerial[Carrier];
    }

    // The captive is the heroine the current player is not flying. With no player it is the one
    // made in the else branch.
    if (CurrentPlayer && CurrentPlayer->CharacterId == KestraId)
        Captive = new TPlayerNuriC;
    else
        Captive = new TPlayerKestra;
    GameObj->SortGroupSlots(CastGroup);
    Captive->LoadGraphics(false);
    Captive->SpawnForTalk();

    if (TSpriteData* body = LiveRecord(Captive->MainSprite)) {
        // Starts 100 px ahead of the carrier at the same speed, so the mouse seems to push her
        // along.
        body->X = WrapAdd(entry.X, CaptiveAhead);
        body->Y = entry.Y;
        body->VX = CarrierSpeed;
        body->HitMask = CaptiveMask;
    }
    HelpSprite = GameObj->CreateSprite(&TplHelp, CastGroup, entry.X, entry.Y);
    Captive->SetEyes(EyesSurprised);
}

void TSStageYuyake::UpdateCaptive()
{
    if (!Captive)
        return;
    TSpriteData* body = LiveRecord(Captive->MainSprite);
    // Departs: A captive without a body has nothing to show: it leaves at once.
    if (!body || Carrier == 0) {
        if (body) {
            body->VY = 0;
            // Steps of 10 until the speed is at or below -256; from -4 that takes 26 steps and
            // ends at -264.
            if (body->VX > CaptiveLeaveSpeed)
                body->VX -= CaptiveLeaveStep;
        }
        if (!body || body->X < CaptiveGone) {
            Release(HelpSprite);
            // The sprites go before the object that knows their indices is deleted. Captive is
            // then cleared so that a new kidnap can start.
            Captive->RemoveSprites();
            delete Captive;
            Captive = nullptr;
            return;
        }
    } else {
        // The same turn and bounce as the carrier's own Move, with the turn 80 px further right,
        // so the two keep together without being linked.
        if (body->X > CaptiveTurnX && body->VX > 0) {
            body->VX -= CaptiveTurnStep;
            body->VY = -CaptiveRise;
        }
        if (body->Age < CaptiveBounceEnd) {
            if (body->Y < CaptiveTop)
                body->VY = CaptiveRise;
            else if (body->Y > CaptiveBottom)
                body->VY = -CaptiveRise;
        }
    }

    // After the body's speed is settled, and also on the way out, so the parts stay with the body.
    Captive->UpdateParts();

    if (Carrier != 0) {
        // From here on body is not null, as the branch above has returned in that case. The serial
        // has to match before the record is read as the carrier.
        const bool same = NamesRecord(Carrier) && GameObj->SlotSerial[Carrier] == CarrierSerial;
        if (same && GameObj->Sprites[Carrier].DrawMode == Hidden) {
            // The carrier was shot down: its Die hid it for this check.
            if (TSpriteData* call = LiveRecord(HelpSprite))
                call->Frame = 1;
            Captive->SetEyes(EyesSmiling);
            if (CurrentPlayer)
                CurrentPlayer->Score = WrapAdd(CurrentPlayer->Score, RescueBonus);
            if (TSpriteData* text = LiveRecord(GameObj->CreateSprite(&TplFloatText, PlayerGroup, body->X, body->Y)))
                GameObj->SetSlotText(text->Image, RescueText);
            // Sets Carrier to 0, so the bonus is paid once and the next call starts the captive's
            // departure. The call for help stays with her until she is gone.
            Release(Carrier);
            CarrierSerial = 0;
        } else if (!same) {
            // It left the frame with the captive: no bonus.
            Carrier = 0;
            CarrierSerial = 0;
            // After an escape the call for help ends at once, while the captive still flies out.
            Release(HelpSprite);
        }
    }

    if (TSpriteData* call = LiveRecord(HelpSprite)) {
        call->X = body->X;
        call->Y = WrapSub(body->Y, CallAbove);
    }
}

void TSStageYuyake::UpdateBackground()
{
    UpdateCaptive();

    // Takes the reads and writes for tiles that do not exist, so the sums below need no checks.
    TSpriteData scratch[4];
    if (Town[0] != 0 || Town[1] != 0) {
        TSpriteData* t[4];
        for (int32_t k = 0; k < 4; k++) {
            t[k] = LiveRecord(Town[k]);
            if (!t[k])
                t[k] = &scratch[k];
        }
        // The town moves at half the scroll, 1 px per frame against the road's 2, which makes it
        // look further away.
        t[0]->X = WrapAdd(t[0]->X, FloorShift(GameObj->ScrollX, 1));
        t[0]->Y = WrapAdd(t[0]->Y, FloorShift(GameObj->ScrollY, 1));
        if (t[0]->X <= TileWrap)
            t[0]->X = TileRestart;
        // Everything else hangs on the first tile, so the four can never drift apart.
        t[1]->X = WrapAdd(t[0]->X, TileWidth);
        t[1]->Y = t[0]->Y;
        t[2]->X = t[0]->X;
        t[2]->Y = WrapAdd(t[0]->Y, TownRow);
        t[3]->X = t[1]->X;
        t[3]->Y = WrapAdd(t[1]->Y, TownRow);
        // During the climb the town sinks by about 0.7 px per frame. Once its upper row is below
        // 576 px all four tiles are freed and the flight levels out.
        if (t[0]->Y > TownGone) {
            for (int32_t& town : Town)
                Release(town);
            TurnState = 2;
        }
    }

    // The road moves at full scroll and leaves before the town. Its two indices becoming 0 is what
    // lets the lights below begin.
    if (Road[0] != 0 || Road[1] != 0) {
        TSpriteData* left = LiveRecord(Road[0]);
        TSpriteData* right = LiveRecord(Road[1]);
        if (!left)
            left = &scratch[0];
        if (!right)
            right = &scratch[1];
        left->X = WrapAdd(left->X, GameObj->ScrollX);
        left->Y = WrapAdd(left->Y, GameObj->ScrollY);
        if (left->X <= TileWrap)
            left->X = TileRestart;
        right->X = WrapAdd(left->X, TileWidth);
        right->Y = left->Y;
        if (left->Y > RoadGone) {
            Release(Road[0]);
            Release(Road[1]);
        }
    } else if ((FrameCount & 2) == 0 && GameObj->BG == BgFull) {
        // Looks only: the effect generator, in a fixed order.
        const int32_t x1 = MyMath.Random(165);
        const int32_t x2 = MyMath.Random(165);
        const int32_t y = MyMath.Random(96);
        TSpriteData* light =
            LiveRecord(GameObj->CreateSprite(&TplBlink, SkyGroup, (x1 + x2 + 91) * Px, (y + 232) * Px));
        if (light) {
            light->Param = 255 - MyMath.Random(10);
            // Negative as TSprBlink needs it; -5 and -6 give the short blink, lower values the
            // long one.
            light->Work4 = -5 - MyMath.Random(4);
        }
        if (TSpriteData* lower = LiveRecord(SkyLower))
            lower->DrawMode = Opaque;
    }

    if (TurnState == 1 || TurnState == 2) {
        // Each direction stops at its own limit, so the angle then holds still while TurnState
        // keeps its value.
        if (TurnState == 1 && ScrollAngle > TurnedAngle)
            ScrollAngle -= TurnStep;
        if (TurnState == 2 && ScrollAngle < LevelAngle)
            ScrollAngle += TurnStep;
        // The scroll keeps 2 px per frame and turns with the flight.
        GameObj->ScrollX = Trunc32(std::cos(double(ScrollAngle)) * 2 * 128);
        GameObj->ScrollY = Trunc32(std::sin(double(ScrollAngle)) * 2 * 128);
    }

    // Without the full background no sky picture covers the frame, so the last picture has to be
    // wiped with the stage's orange.
    if (GameObj->BG != BgFull && DDraw)
        DDraw->Clear(uint16_t(ClearColor));
}

TScene* MakeStageYuyake()
{
    return new TSStageYuyake;
}
