/*
 * Runs one player character: its body sprite and the parts attached to it, shooting, crystals and
 * shot levels, damage, and a fairy that can be thrown, recalled or set to act. LoadGraphics fills
 * the templates, Spawn makes sprites from them and ResetForStage starts the stage, in that order.
 * Sprites are kept as record indices and looked up through At. During play Update moves the body,
 * handles the fairy keys, shots, pickups and hits, and places the parts last. UpdateFairy moves
 * the fairy and runs its gauge; the two share FairyState, FairyAction and FairyGauge.
 */
#include "world/Playerbase.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "shell/Soundslot.h"
#include "world/Drawmode.h"
#include "world/Enemybase.h"
#include "world/Playershot.h"
#include "world/Replay.h"
#include "world/Sharedsprites.h"
#include "world/Shotvolley.h"
#include "world/Spritegroup.h"

TPlayerBase* (*NewCharacter)(int32_t id) = nullptr;

namespace {

// Values of FairyState. A throw leads from Follow to Thrown, a second key press, a clash or the
// frame edge to Returning, and touching the body back to Follow.
const uint8_t Follow = 0;
const uint8_t Returning = 1;
const uint8_t Thrown = 2;
// Values of FairyAction, which is independent of FairyState: a fairy can carry a barrier or a
// disguise while following, flying or returning.
const uint8_t NoAction = 0;
const uint8_t Barrier = 1;
const uint8_t Disguise = 2;

const int32_t GlowTemplate = 1;
const int32_t BroomTemplate = 2;
const int32_t EyesTemplate = 3;
const int32_t FairyTemplate = 4;
const int32_t FairyEyeTemplate = 5;
const int32_t WhiskerTemplate = 6;
const int32_t BarrierTemplate = 7;
// First of three consecutive templates, 8 to 10, one for each forward shot level. Code reaches
// them by offset, so these numbers must stay free of other uses.
const int32_t ShotTemplate = 8;
const int32_t SideShotTemplate = 11;
const int32_t SmokeTemplate = 12;
const int32_t ScoreTextTemplate = 17;
const int32_t LevelTextTemplate = 18;

const int32_t FairyTargetGroup = 2;

// What Spawn makes of the templates. Boxes in pixels around the record's point; shot speeds in
// 1/128 px per frame.
struct TPixelBox {
    int32_t Left, Top, Right, Bottom;
};
struct TShotSpec {
    int32_t Speed;
    int32_t Hp;
    TPixelBox Box;
};
// Contains the enemy bit 0x2 and both bullet bits 0xC, but neither the pickup bit 0x20 nor the
// fairy bit 0x40. Pickups go through a separate record, and CatchReturning swaps the mask for a
// moment to find the fairy.
const int32_t BodyFinds = 0x9e;
const TPixelBox BodyBox = {-5, -7, 4, 4};
// Wider and taller than BodyBox, so crystals are picked up from farther away than hits are taken.
const TPixelBox PickupReach = {-8, -12, 7, 11};
const TPixelBox BarrierBox = {-22, -22, 21, 21};
const int32_t ForwardShotLevels = 3;
// Each level flies at 1792 / 128 = 14 px a frame. The higher levels stretch the box mostly to the
// left, behind a shot flying right, and add 50 hit points each.
const TShotSpec ForwardShots[ForwardShotLevels] = {
    {1792, 50, {-6, -6, 5, 5}},
    {1792, 100, {-12, -5, 6, 4}},
    {1792, 150, {-20, -6, 6, 5}},
};
const TShotSpec SideShot = {0, 110, {-6, -6, 5, 5}};
const int32_t FairyHp = 50;
const TPixelBox FairyBox = {-16, -16, 15, 15};

// Two type bits. Tests with & accept a record that has either of them.
const int32_t EnemyBullet = 0xC;
const int32_t QueriesNothing = 0x4000;
const int32_t FindsPickups = 0x20;
const int32_t FindsEnemies = 0x2;
const int32_t FindsFairies = 0x40;
const int32_t FairyType = 0x40;

const int32_t MinX = 6 * Px;
const int32_t MaxX = 489 * Px;
const int32_t MinY = 768;
const int32_t MaxY = 377 * Px;
const int32_t HurtFrames = 59;
const int32_t KestraClearFrames = 58;
// Serves both as the last frame of a fly-in and as a bit mask on the age, so it has to stay one
// less than a power of two.
const int32_t FlyInLast = 63;
// 64 * 1280 = 81920, or 16384 curve units for each of the five segments. Changing the fly-in
// length means changing this step too.
const int32_t PathStep = 1280;      // 64 frames over five curve segments
const int32_t FallSpeed = 8 * Px;   // per frame
const int32_t CastGone = -64 * Px;  // beyond the left edge

const int32_t FairyThrowSpeed = 8;
// 64 px in units of 1/128 px: the distance the following fairy keeps to the left of the body.
const int32_t FairyBehind = 8192;
const int32_t FairyLeast = -768;
// 20 px beyond the left edge, against 6 px without a barrier. StopAtEdge has to allow for a throw
// that starts this far out.
const int32_t FairyLeastBarrier = -2560;
const int32_t FairyEasing = 10;
const int32_t FairyEdgeLeft = -768;
const int32_t FairyEdgeRight = 511 * Px;
const int32_t FairyEdgeTop = -768;
const int32_t FairyEdgeBottom = 383 * Px;
const int32_t FairyStartY = 190 * Px;
// The gauge gains or loses one a frame, so filling it takes 256 frames and a barrier or disguise
// lasts 256 frames.
const int32_t GaugeFull = 256;
const int32_t GaugeBlink = 30;
const int32_t SlowSpeed = 460;
const int32_t LongFlight = 20;
const int32_t EraseShort = 20;
const int32_t EraseLonger = 70;
const int32_t TavineId = 1;

const int32_t LevelUpOffset = 2048;
const int32_t ScoreTextOffset = 35 * Px;
const int32_t ScoreTextHigh = 128 * Px;
const int32_t ScoreTextFrames = 60;
const int32_t LevelTextOffset = 32 * Px;
const int32_t LevelTextFrames = 160;
const int32_t MaxPower = 5;

// Offsets in px by character.
const TMyPoint GlowOffset[7] = {{15, 8}, {14, 10}, {15, 8}, {14, 10}, {15, 8}, {15, 8}, {9, 8}};
const TMyPoint BroomOffset[7] = {{-16, 4}, {-17, 6}, {-16, 4}, {-17, 6}, {-16, 4}, {-16, 4}, {-12, 5}};
// The first index is the pose worked out in UpdateParts: 0 upright or not shooting, 1 and 2 for
// the two leans while shooting. The second is the character.
const TMyPoint EyesOffset[3][7] = {
    {{4, -9}, {2, -9}, {4, -9}, {1, -9}, {4, -9}, {4, -9}, {3, -6}},
    {{3, -10}, {1, -9}, {3, -10}, {0, -9}, {3, -10}, {3, -10}, {2, -7}},
    {{6, -9}, {3, -9}, {6, -9}, {2, -9}, {6, -9}, {6, -9}, {4, -6}},
};

// The cast's fly-in paths in px by character.
const TMyPoint CastPath[7][7] = {
    {{170, -50}, {180, 60}, {250, 120}, {230, 190}, {190, 220}, {155, 145}, {150, 140}},
    {{270, -90}, {210, 30}, {160, 70}, {110, 100}, {70, 130}, {40, 140}, {30, 150}},
    {{-50, 300}, {150, 200}, {300, 150}, {280, 100}, {240, 50}, {225, 35}, {200, 80}},
    {{-50, 90}, {0, 90}, {30, 90}, {50, 90}, {70, 90}, {80, 90}, {80, 90}},
    {{-50, 350}, {130, 330}, {210, 290}, {180, 220}, {150, 200}, {105, 185}, {60, 240}},
    {{300, 450}, {240, 380}, {180, 220}, {130, 190}, {170, 210}, {190, 225}, {200, 250}},
    {{160, 450}, {160, 350}, {160, 285}, {160, 240}, {160, 210}, {156, 190}, {155, 200}},
};

// The players' fly-in: A rises from below (lower in a two-player game), B comes from the left.
const TMyPoint PathA[7] = {{120, 385}, {130, 315}, {200, 155}, {180, 115}, {140, 95}, {105, 120}, {100, 125}};
const int32_t PathARowStep = 65;
const TMyPoint PathB[7] = {{-99, 210}, {100, 200}, {150, 150}, {150, 130}, {120, 128}, {100, 125}, {90, 125}};

// Also checks both player pointers, so code behind a true result may dereference Players[0] and
// Players[1].
bool TwoPlayerGame()
{
    return GameObj && GameObj->PlayerCount == 2 && Players[0] && Players[1];
}

// The record a field names; a field of 0 or out of range names the scratch record, which is
// never drawn, moved or hit.
TSpriteData& At(int32_t index)
{
    // Callers must have checked GameObj, because the fallback dereferences it. Writes to the
    // scratch record are harmless, which lets the methods below update parts that were not
    // created.
    TSpriteData* r = Record(index);
    return r ? *r : GameObj->Sprites[0];
}

int32_t Create(const TSpriteData& source, int32_t group, int32_t x, int32_t y)
{
    return GameObj->CreateSprite(&source, group, x, y);
}

// Two calls make a half-open slot range: First(A) to First(B) covers the groups from A up to but
// not including B. The searches below depend on groups lying in ascending slot order.
int32_t First(int32_t group)
{
    return GameObj->FirstSlot[group];
}

// Takes 64 bits so that a caller can add a step to a position without overflow before the limits
// apply.
int32_t ClampTo(int64_t v, int32_t low, int32_t high)
{
    return int32_t(std::clamp<int64_t>(v, low, high));
}

// Each byte of the character colour at least doubled, so the sparks stand out.
int32_t BrightColor(uint32_t color)
{
    uint32_t bright = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t v = (color >> shift) & 0xFF;
        // Values from 128 up saturate at 255 rather than spill into the next channel: 0x409010
        // becomes 0x80FF20. The top byte is left out, so the result is not negative.
        bright |= (v >= 128 ? 255 : 2 * v) << shift;
    }
    return int32_t(bright);
}

int32_t Load(const std::string& name, uint8_t flags, int32_t count, int32_t color)
{
    const TImageLoadInfo info = {flags, count, color};
    return GameObj->LoadImage(name, &info);
}

// A copy of a stage template that keeps the player's own image.
void CopyKeepingImage(TSpriteData& target, const TSpriteData& source)
{
    const int32_t image = target.Image;
    target = source;
    target.Image = image;
}

void SetBox(TSpriteData& t, const TPixelBox& box)
{
    SetHitBox(t, box.Left, box.Top, box.Right, box.Bottom, Px);
}

void SetShot(TSpriteData& t, TSpriteBase* behavior, int32_t vx, int32_t hp)
{
    t.Behavior = behavior;
    // Includes FindsEnemies (0x2) along with two further bits, and no pickup or bullet bits.
    t.HitMask = 0x182;
    t.VX = vx;
    t.Hp = hp;
}

bool IsCrystal(const TSpriteData& r)
{
    // Crystals are recognised by sharing the behaviour object of the stage template. The null
    // check keeps records without a behaviour from matching while that template has none.
    return r.Behavior && r.Behavior == TplCrystal.Behavior;
}

}  // namespace

TPlayerBase::TPlayerBase()
{
    // The balloon 15 px right of and 32 px above the body.
    BalloonSide = 0;
    BalloonDX = 15 * Px;
    BalloonDY = -32 * Px;
    // The player owns these four objects. Templates and sprites borrow them as plain Behavior
    // pointers.
    Fairy = new TSprFairy;
    Shot = new TPSShot;
    LevelUp = new TSprLevelUp;
    EraseBullet = new TSprEraseBulletObj;
}

// Sprites made from the templates still point at Fairy, Shot or LevelUp, so they have to be gone
// before the player is deleted.
TPlayerBase::~TPlayerBase()
{
    delete Fairy;
    delete Shot;
    delete LevelUp;
    delete EraseBullet;
}

// Falls back to character 0, so the result can index the per-character tables without a further
// check. The CharacterId field itself is not corrected.
int32_t TPlayerBase::Id() const
{
    return CharacterId >= 0 && CharacterId < CharacterCount ? CharacterId : 0;
}

TPlayerBase* TPlayerBase::Current()
{
    return CurrentPlayer ? CurrentPlayer : this;
}

// The shot object keeps its own copy of the number, so changing PlayerNo directly would leave the
// two out of step.
void TPlayerBase::SetPlayerNo(int32_t n)
{
    PlayerNo = n;
    Shot->PlayerNo = n;
}

void TPlayerBase::LoadGraphics(bool full)
{
    // Remembered even when loading stops below, because Spawn reads it to decide whether to create
    // the fairy and the HUD.
    FullGraphics = full ? 1 : 0;
    if (!GameObj)
        return;
    const int32_t id = Id();
    const bool oneTwo = id == 1 || id == 3;

    // The leading :: selects the global name table, not the member of the same name. The full load
    // asks for four pictures, matching frames 0 to 3 in UpdateBodyFrame.
    Template[BodyTemplate].Image = Load(std::string("p_") + ::CharacterId[id] + ".bmp", 1, full ? 4 : 1, 0);
    Template[BarrierTemplate].Image = Load("crystal.bmp", 0, 0, 0);
    Template[GlowTemplate].Image = Load("houki_e.bmp", 0, 0, 0);
    // The eye pictures take consecutive surfaces: the record picks one by Frame.
    Template[EyesTemplate].Image = Load(oneTwo ? "p_EyeSurpriseTS.bmp" : "p_EyeSurprise.bmp", 0, 0, 0);
    // The returned surfaces are not stored. They are reached by frame from the first one, so
    // nothing may be loaded between these three calls, and their order must match the numbers
    // SetEyes takes.
    Load(oneTwo ? "p_EyeSmileTS.bmp" : "p_EyeSmile.bmp", 0, 0, 0);
    Load(oneTwo ? "p_EyeAhyaTS.bmp" : "p_EyeAhya.bmp", 0, 0, 0);
    Template[BroomTemplate].Image = Load("houki.bmp", 1, 2, 0);
    Template[SmokeTemplate].Image = Load("smoke.bmp", 0, 0, 0);
    LoadTalkImages();
    if (!full)
        return;

    const int32_t bright = BrightColor(CharacterColor[id]);
    const int32_t tint = int32_t(CharacterColor[id]);
    Template[RingTemplate].Image = Load("particle_o.bmp", 0x10, 16, bright);
    Template[SmallSparkTemplate].Image = Load("particle_s.bmp", 0x10, 32, bright);
    Template[SparkTemplate].Image = Load("particle.bmp", 0, 0, bright);
    Template[LargeSparkTemplate].Image = Load("particle_l.bmp", 0, 0, bright);
    Template[ShotTemplate].Image = Load("shot_l1.bmp", 0, 0, tint);
    Template[ShotTemplate + 1].Image = Load("shot_l2.bmp", 0, 0, tint);
    Template[ShotTemplate + 2].Image = Load("shot_l3.bmp", 0, 0, tint);
    LoadCharacterImages();
    if (!TwoPlayerGame())
        Template[GaugeTemplate].Image = Load(std::string("gauge_") + FairyName[id] + ".bmp", 0, 0, 0);
    Template[FairyTemplate].Image = Load(std::string("f_") + FairyName[id] + ".bmp", 0x20, 0, 0);
    Template[FairyEyeTemplate].Image = Load("f_Eye.bmp", 0x20, 0, 0);
    // Eight surfaces: each whisker picture and its mirrored copy.
    Template[WhiskerTemplate].Image = Load("f_HigeR00.bmp", 0x20, 0, 0);
    Load("f_HigeR01.bmp", 0x20, 0, 0);
    Load("f_HigeL00.bmp", 0x20, 0, 0);
    Load("f_HigeL01.bmp", 0x20, 0, 0);
}

// Needs LoadGraphics first, since the templates' images and FullGraphics come from there. With
// reduced graphics it ends after the body and the shot templates.
void TPlayerBase::Spawn()
{
    if (!GameObj)
        return;
    Speed = PlayerSpeed[Id()];
    SpawnBody();
    SetShotTemplates();

    // Old indices may by now name slots used by other sprites. Zero sends later writes to the
    // scratch record until the sprite is created again.
    FairySprite = 0;
    WhiskerRSprite = 0;
    FairyEyeSprite = 0;
    BarrierSprite = 0;
    GaugeBarSprite = 0;
    if (!FullGraphics)
        return;

    // For the text templates Image holds a text slot, which SetSlotText later fills.
    Template[ScoreTextTemplate].Image = GameObj->AllocTextSlot();
    Template[LevelTextTemplate].Image = GameObj->AllocTextSlot();
    // The stage templates bring behaviour and drawing values, while the images tinted for this
    // character stay.
    CopyKeepingImage(Template[SmallSparkTemplate], TplParticleS);
    CopyKeepingImage(Template[SparkTemplate], TplParticle);
    CopyKeepingImage(Template[LargeSparkTemplate], TplParticleL);
    CopyKeepingImage(Template[RingTemplate], TplParticleO);
    SpawnHud();
    SpawnFairy();

    FairyState = Follow;
    FairyAction = NoAction;
    FairyGauge = 0;
    FlightFrames = 0;
    OnSpawned();
}

void TPlayerBase::SpawnBody()
{
    Template[EyesTemplate].DrawMode = Hidden;
    EyesSprite = Create(Template[EyesTemplate], PlayerBodyGroup, 0, 0);

    TSpriteData& body = Template[BodyTemplate];
    body.Type = 1;
    body.HitMask = BodyFinds;
    body.Param = 256;
    SetBox(body, BodyBox);
    MainSprite = Create(body, PlayerBodyGroup, 0, 0);

    // A record has one box and one hit mask, so the larger pickup reach needs a second, invisible
    // record. Type 0 keeps it from matching other records' type searches, and UpdateParts moves it
    // along with the body.
    PickupBox = Create(body, PlayerBodyGroup, 0, 0);
    TSpriteData& pickup = At(PickupBox);
    pickup.DrawMode = Hidden;
    pickup.Type = 0;
    pickup.HitMask = FindsPickups;
    SetBox(pickup, PickupReach);

    BroomGlowSprite = Create(Template[GlowTemplate], PlayerGroup, 0, 0);
    BroomSprite = Create(Template[BroomTemplate], PlayerGroup, 0, 0);
}

void TPlayerBase::SetShotTemplates()
{
    TSpriteData& barrier = Template[BarrierTemplate];
    barrier.HitMask = EnemyBullet;
    SetBox(barrier, BarrierBox);
    // The level-2 and level-3 shots are the first with a longer box and more hit points.
    TSpriteData* shots = &Template[ShotTemplate];
    SetShot(shots[0], Shot, ForwardShots[0].Speed, ForwardShots[0].Hp);
    SetBox(shots[0], ForwardShots[0].Box);
    for (int32_t i = 1; i < ForwardShotLevels; i++) {
        CopyKeepingImage(shots[i], shots[0]);
        SetBox(shots[i], ForwardShots[i].Box);
        shots[i].Hp = ForwardShots[i].Hp;
    }
    TSpriteData& side = Template[SideShotTemplate];
    SetShot(side, Shot, SideShot.Speed, SideShot.Hp);
    SetBox(side, SideShot.Box);
    TSpriteData& smoke = Template[SmokeTemplate];
    smoke.Behavior = TplParticleS.Behavior;
    smoke.DrawMode = ColorMasked;
    smoke.Param = 256;
    // White in 16-bit colour.
    smoke.Work2 = 0xffff;
    smoke.Work4 = -5;
}

void TPlayerBase::SpawnHud()
{
    const bool two = TwoPlayerGame();
    // With two players just Tavine gets a gauge, in line with RunGauge, which lets no other
    // character's gauge fill in that case.
    if (!two || CharacterId == TavineId) {
        // Player number 0 gives 36 px and 1 gives 347 px. The single-player value 46720 is 365 px.
        const int32_t y = two ? (36 + 311 * PlayerNo) * Px : 46720;
        // Two records share the template. This one becomes a solid box that UpdateFairy resizes
        // through its hit box; the second, created below, shows the gauge picture, and its index
        // is not kept.
        GaugeBarSprite = Create(Template[GaugeTemplate], HudGroup, 37 * Px, y);
        TSpriteData& bar = At(GaugeBarSprite);
        bar.DrawMode = BoxMode;
        bar.Work2 = CharacterColor565[Id()];
        bar.Param = 200;
        Create(Template[GaugeTemplate], HudGroup, 90 * Px, y);
    }

    // Hidden until there is something to say: CollectCrystal turns on the score, and UpdateParts
    // blinks the level text.
    Template[ScoreTextTemplate].DrawMode = Hidden;
    Template[LevelTextTemplate].DrawMode = Hidden;
    ScoreTextSprite = Create(Template[ScoreTextTemplate], PlayerGroup, 0, 0);
    LevelTextSprite = Create(Template[LevelTextTemplate], PlayerGroup, 0, 0);
}

void TPlayerBase::SpawnFairy()
{
    WhiskerRSprite = Create(Template[WhiskerTemplate], PlayerBodyGroup, 0, 0);

    TSpriteData& fairy = Template[FairyTemplate];
    fairy.Behavior = Fairy;
    fairy.Type = FairyType;
    fairy.HitMask = FindsPickups;
    fairy.Hp = FairyHp;
    SetBox(fairy, FairyBox);
    FairySprite = Create(fairy, PlayerBodyGroup, 0, FairyStartY);

    // The left whisker pictures follow the right ones.
    WhiskerLSprite = Create(Template[WhiskerTemplate], PlayerBodyGroup, 0, 0);
    // The right whisker pictures take four of the eight surfaces with their mirrored copies, so
    // the left ones start four surfaces on.
    if (WhiskerLSprite != 0)
        At(WhiskerLSprite).Image = WrapAdd(At(WhiskerLSprite).Image, 4);
}

// Call it after Spawn, because the level text and the eyes are written into sprites that Spawn
// creates. Crystals and Power are kept from stage to stage; just the per-stage counts start over.
void TPlayerBase::ResetForStage()
{
    ShotTimer = 0;
    State = EnteringState;
    StageCrystals = 0;
    Shooting = 0;
    Lean = 0;
    ShowLevelText();
    SetEyes(0);
    StageStartScore = Score;
    StageSecrets = 0;
    EraseBullet->Reset();
    // One hit point back at every stage start.
    Hp = int32_t(std::min<int64_t>(int64_t(Hp) + 1, CharacterMaxHp[Id()]));
    Pinch = 0;
}

void TPlayerBase::SpawnForTalk()
{
    Spawn();
    ResetForStage();
    // Has to follow Spawn, which gives the body its normal mask. With this one the body's own
    // searches no longer match enemies or bullets during the scene.
    if (GameObj)
        At(MainSprite).HitMask = QueriesNothing;
}

void TPlayerBase::RemoveSprites()
{
    // Pointers to the fields, so that the loop can zero each one after its release. A second call
    // then releases nothing, and later lookups end at the scratch record.
    int32_t* fields[] = {&MainSprite, &EyesSprite, &PickupBox, &BroomGlowSprite, &BroomSprite};
    for (int32_t* field : fields) {
        if (*field != 0 && GameObj)
            GameObj->ReleaseSprite(*field);
        *field = 0;
    }
}

// Frame 0 is used when not shooting, 1 when shooting upright, 2 and 3 when shooting with lean 1 or
// 2. The lean has no effect on the picture without shooting.
void TPlayerBase::UpdateBodyFrame()
{
    if (!GameObj)
        return;
    int32_t frame = 0;
    if (Shooting == 1)
        frame = Lean == 1 ? 2 : Lean == 2 ? 3
                                          : 1;
    At(MainSprite).Frame = frame;
}

// 0 hides the eyes. Other numbers count from 1 in the order LoadGraphics loads the pictures: 1
// surprise, 2 smile, 3 the third one.
void TPlayerBase::SetEyes(int32_t n)
{
    Eyes = uint8_t(n);
    if (!GameObj)
        return;
    TSpriteData& eyes = At(EyesSprite);
    if (n == 0) {
        eyes.DrawMode = Hidden;
    } else {
        eyes.DrawMode = Shown;
        eyes.Frame = n - 1;
    }
}

void TPlayerBase::Update(TKeyBlock& held, TKeyBlock& pressed)
{
    if (!GameObj)
        return;
    HeldKeys = held;
    // A captured player takes no input and no hits; its parts still follow the body.
    if (State == CapturedState) {
        UpdateParts();
        return;
    }

    MoveAndFairyControl(held, pressed);
    ShootControl(held);
    CollectCrystal();
    // Cleared before the hit tests, because Damage may set it again. It therefore stays 1 just for
    // the frame in which the hit points drop to 1.
    Pinch = 0;

    // Enemies first, then their bullets: one hit a frame.
    int32_t a = GameObj->FindHitInRange(First(EnemyFirstGroup), First(PlayerGroup), MainSprite);
    if (a >= 1) {
        Damage(a);
    } else {
        int32_t b = GameObj->FindHitInRange(First(BulletGroup), First(HudGroup), MainSprite);
        if (b > 0)
            Damage(b);
    }

    // Comes last so that the parts take this frame's position and the eyes set by a hit.
    UpdateParts();
}

void TPlayerBase::MoveAndFairyControl(const TKeyBlock& held, const TKeyBlock& pressed)
{
    if (!GameObj)
        return;
    TSpriteData& body = At(MainSprite);

    if (State == HurtState) {
        // The body flickers by the parity of its age. HurtFrames is odd, so the last pass leaves
        // it in Shown; an even length would leave it drawn additively.
        const uint8_t mode = (body.Age & 1) ? Shown : Additive;
        body.DrawMode = mode;
        At(EyesSprite).DrawMode = mode;
        // Character 0 clears the screen while hurt: on each of these frames every bullet found
        // turns into a spark that keeps its position and velocity.
        if (CharacterId == 0 && body.Age < KestraClearFrames) {
            const TSpriteData& spark = Current()->Template[SparkTemplate];
            // Slot 0 is the scratch record and is skipped.
            for (int32_t i = 1; i < SentinelIndex; i++) {
                const TSpriteData& bullet = GameObj->Sprites[i];
                if (!(bullet.Type & EnemyBullet))
                    continue;
                TSpriteData& s = At(Create(spark, BulletGroup, bullet.X, bullet.Y));
                s.Param = 255;
                s.VX = bullet.VX;
                s.VY = bullet.VY;
                // Released after the copy, since the spark takes its velocity from this record.
                GameObj->ReleaseSprite(i);
            }
        }
        // The test is for equality, so it relies on Damage having set the age to 0. Hiding the
        // eyes here also overrides the flicker mode set above.
        if (body.Age == HurtFrames) {
            State = PlayState;
            SetEyes(0);
        }
    }

    const int d = TKeyInputEx::DirectionCode(held.Button[kbUp], held.Button[kbDown], held.Button[kbLeft],
        held.Button[kbRight]);
    const TMyPoint dir = MyMath.Dir[d];
    // The product is divided by 128, rounding down. A direction component of 90 at speed 460 gives
    // 323 units, and -90 gives -324.
    body.X = ClampTo(int64_t(body.X) + FloorShift(int64_t(dir.x) * Speed, 7), MinX, MaxX);
    body.Y = ClampTo(int64_t(body.Y) + FloorShift(int64_t(dir.y) * Speed, 7), MinY, MaxY);

    // Left wins when left and right are held together. Up counts as lean 1 unless right is held,
    // and down alone as lean 2.
    if (held.Button[kbLeft] || (held.Button[kbUp] && !held.Button[kbRight]))
        Lean = 1;
    else if (held.Button[kbRight] || held.Button[kbDown])
        Lean = 2;
    else
        Lean = 0;

    ThrowOrRecall(d, held, pressed);
}

void TPlayerBase::ThrowOrRecall(int32_t direction, const TKeyBlock& held, const TKeyBlock& pressed)
{
    TSpriteData& fairy = At(FairySprite);

    // One key does three jobs: a press throws a following fairy, a second press stops it in
    // flight, and holding it draws the stopped fairy in.
    if (pressed.Button[kbCharge]) {
        if (FairyState == Follow) {
            FairyState = Thrown;
            const int32_t d = direction != 0 ? direction : 3;
            fairy.VX = MyMath.Dir[d].x * FairyThrowSpeed;
            fairy.VY = MyMath.Dir[d].y * FairyThrowSpeed;
            // Integer division sorts the directions into two pictures: codes 1 to 4 give 0, codes
            // 5 to 9 give 1. Picture 1 is the mirrored one in PlaceFairyParts.
            SetFairyFrame(d / 5);
            FlightFrames = 0;
        } else if (FairyState == Thrown) {
            FairyState = Returning;
            fairy.VX = 0;
            fairy.VY = 0;
            // StrikeInFlight and ClashWithOtherFairy add search bits during flight; this takes
            // them off again.
            fairy.HitMask = Template[FairyTemplate].HitMask;
        }
    }

    // Without the key held, a returning fairy stays where it stopped. The press that stops the
    // flight also passes this test, so the pull starts in the same frame.
    if (held.Button[kbCharge] && FairyState == Returning) {
        // Players slower than 460 pull the fairy in faster, at 3.7 rather than 3.0 times the
        // normalized direction.
        const double k = Speed < SlowSpeed ? 3.7 : 3.0;
        const TSpriteData& body = At(Current()->MainSprite);
        const TMyPoint n = MyMath.Normalize(WrapSub(body.X, fairy.X), WrapSub(body.Y, fairy.Y));
        fairy.X = Trunc32(fairy.X + n.x * k);
        fairy.Y = Trunc32(fairy.Y + n.y * k);
        if (FairyEyeSprite == 0 && FairyAction != Disguise)
            FairyEyeSprite = Create(Template[FairyEyeTemplate], PlayerPartGroup, fairy.X, fairy.Y);
        SetFairyFrame(n.x > 0 ? 0 : 1);
    }

    // An action needs an exactly full gauge. If both keys are pressed in a single-player game, the
    // barrier wins.
    if (FairyGauge == GaugeFull) {
        if (pressed.Button[kbCrystal] && !TwoPlayerGame())
            StartBarrier();
        else if (pressed.Button[kbDisguise])
            StartDisguise();
    }

    // The eye exists just while the fairy is being called. A disguise removes it at once, even
    // with the key held.
    if (FairyEyeSprite >= 1 && (!held.Button[kbCharge] || FairyAction == Disguise)) {
        GameObj->ReleaseSprite(FairyEyeSprite);
        FairyEyeSprite = 0;
    }
}

void TPlayerBase::RingBurst()
{
    const TSpriteData& fairy = At(FairySprite);
    for (int32_t k = 0; k < 5; k++) {
        TSpriteData& p = At(Create(Template[RingTemplate], ParticleGroup, fairy.X, fairy.Y));
        p.Param = 255 - MyMath.Random(10);
        // Five rings, 72 degrees apart, each turned by its own random amount. A draw of 9 adds 2
        // Pi / 7, about 51 degrees.
        const double angle = MyMath.Random(10) * (2 * Pi / 7) / 9 + k * 2 * Pi / 5;
        p.VX = Trunc32(std::cos(angle) * 128) * 3;
        p.VY = Trunc32(std::sin(angle) * 128) * 3;
        p.Frame = MyMath.Random(4);
    }
}

void TPlayerBase::StartBarrier()
{
    FairyAction = Barrier;
    PlaySound(CrystalSound);
    const TSpriteData& fairy = At(FairySprite);
    // PlaceFairyParts keeps this sprite on the fairy, and RunBarrier releases it when the gauge
    // has run out.
    BarrierSprite = Create(Template[BarrierTemplate], PlayerPartGroup, fairy.X, fairy.Y);
    RingBurst();
}

void TPlayerBase::StartDisguise()
{
    FairyAction = Disguise;
    TSpriteData& fairy = At(FairySprite);
    // With the body's image in place SetFairyFrame does nothing, so the frame set next stays until
    // UpdateFairy restores the fairy's own image at gauge 0.
    fairy.Image = At(Current()->MainSprite).Image;
    fairy.Frame = 1;
    if (FairyEyeSprite > 0)
        At(FairyEyeSprite).DrawMode = Hidden;
    At(WhiskerLSprite).DrawMode = Hidden;
    At(WhiskerRSprite).DrawMode = Hidden;
    RingBurst();
    for (int32_t n = 0; n < 10; n++) {
        const int32_t x = WrapAdd(fairy.X, (MyMath.Random(40) - 20) * Px);
        const int32_t y = WrapAdd(fairy.Y, (MyMath.Random(40) - 20) * Px);
        TSpriteData& puff = At(Create(Template[SmokeTemplate], ParticleGroup, x, y));
        puff.Param = 255 - MyMath.Random(10);
        puff.VX = -MyMath.Random(3) * Px;
        puff.VY = (MyMath.Random(3) - 1) * Px;
    }
}

// Fires on every third frame while the key is held: after a shot the timer counts 1, 2, 3 and
// fires again. Releasing the key or entering a dialogue sets it to 3, so the next press counts to
// 4 and passes the test immediately.
void TPlayerBase::ShootControl(const TKeyBlock& held)
{
    ShotTimer = WrapAdd(ShotTimer, 1);
    if (!held.Button[kbShot] || InTalk) {
        Shooting = 0;
        // The next press fires at once.
        ShotTimer = 3;
        return;
    }
    Shooting = 1;
    if (ShotTimer < 3)
        return;
    ShotTimer = 0;
    Shoot();
    if (FairyAction == Disguise)
        FairyShoot();
}

void TPlayerBase::CollectCrystal()
{
    if (!GameObj)
        return;
    // Searches with the invisible pickup record, not with the body, and collects at most one
    // crystal a frame.
    const int32_t c = GameObj->FindHitInRange(First(PlayerBodyGroup), First(PlayerPartGroup), PickupBox);
    if (c <= 0)
        return;
    const TSpriteData& crystal = GameObj->Sprites[c];
    // A crystal another player's fairy claimed is left to that player.
    if (!IsCrystal(crystal) || (crystal.Work3 != 0 && crystal.Work3 != MainSprite))
        return;

    PlaySound(ItemSound);
    Crystals = WrapAdd(Crystals, 1);
    StageCrystals = WrapAdd(StageCrystals, 1);

    const TSpriteData& body = At(MainSprite);
    // Equality is enough because Crystals rises by one at a time. The range check on Power
    // protects the table lookup and stops at the top level.
    if (Power >= 0 && Power < MaxPower && Crystals == ShotLevelThreshold[Power]) {
        Power++;
        // Has no picture of its own: a hidden record that carries the LevelUp behaviour, with the
        // player number in Work3.
        TSpriteData ring;
        ring.Behavior = LevelUp;
        ring.DrawMode = Hidden;
        ring.Work3 = PlayerNo;
        Create(ring, ParticleGroup, WrapAdd(body.X, LevelUpOffset), body.Y);
        ShowLevelText();
    }

    // The k-th crystal of a stage is worth 10k.
    const int32_t v = WrapMul(10, StageCrystals);
    Score = WrapAdd(Score, v);

    TSpriteData& text = At(ScoreTextSprite);
    text.DrawMode = TextMode;
    GameObj->SetSlotText(text.Image, std::to_string(v));
    text.Age = 0;
    text.X = body.X;
    // Near the top of the screen, above 128 px, the number goes 35 px below the body so that it
    // stays in view; elsewhere it goes 35 px above.
    text.Y = body.Y < ScoreTextHigh ? WrapAdd(body.Y, ScoreTextOffset) : WrapSub(body.Y, ScoreTextOffset);

    GameObj->ReleaseSprite(c);
}

void TPlayerBase::ShowLevelText()
{
    if (LevelTextSprite == 0 || !GameObj)
        return;
    TSpriteData& text = At(LevelTextSprite);
    // Restarts the 160-frame display in UpdateParts, so a new level during an old message shows it
    // in full.
    text.Age = 0;
    // Power counts from 0: 0 reads as level 1, 4 as level 5, and 5 as MAX.
    GameObj->SetSlotText(text.Image, Power == MaxPower ? std::string("shot level MAX")
                                                       : "shot level " + std::to_string(int64_t(Power) + 1));
}

void TPlayerBase::Damage(int32_t row)
{
    if (!GameObj)
        return;
    // A player who is hurt or defeated takes no further hits, nor does one in a dialogue or after
    // the replay has stopped.
    if (State == HurtState || State == DefeatedState || (Replay && Replay->Stopped) || InTalk)
        return;

    Hp = WrapSub(Hp, 1);
    // The age times the hurt state.
    At(MainSprite).Age = 0;

    // An enemy that touched the player is not affected.
    if (const TSpriteData* other = Record(row)) {
        if (row != 0 && (other->Type & EnemyBullet))
            GameObj->ReleaseSprite(row);
    }

    if (Hp > 0) {
        PlaySound(OuchSound);
        State = HurtState;
        SetEyes(1);
        // At one hit point left the flag is raised for this frame; Update clears it on the next.
        if (Hp == 1)
            Pinch = 1;
    } else {
        PlaySound(GameOverSound);
        State = DefeatedState;
        Hp = 0;
        // The fairy follows the falling body.
        FairyState = Follow;
    }
}

void TPlayerBase::UpdateParts()
{
    if (!GameObj)
        return;
    const int32_t id = Id();
    UpdateBodyFrame();
    const TSpriteData& body = At(MainSprite);

    TSpriteData& glow = At(BroomGlowSprite);
    TSpriteData& broom = At(BroomSprite);
    // Broom and glow are hidden in just the case where UpdateBodyFrame picks the leaning pictures
    // 2 and 3.
    if (Lean == 0 || Shooting == 0) {
        glow.X = WrapAdd(body.X, GlowOffset[id].x * Px);
        glow.Y = WrapAdd(body.Y, GlowOffset[id].y * Px);
        broom.X = WrapAdd(body.X, BroomOffset[id].x * Px);
        broom.Y = WrapAdd(body.Y, BroomOffset[id].y * Px);
        // Alternates the two broom pictures every 8 frames: ages 0 to 7 give 0, 8 to 15 give 1.
        broom.Frame = (broom.Age & 15) >> 3;
        glow.DrawMode = Shown;
        broom.DrawMode = Shown;
    } else {
        glow.DrawMode = Hidden;
        broom.DrawMode = Hidden;
    }

    TSpriteData& pickup = At(PickupBox);
    pickup.X = body.X;
    pickup.Y = body.Y;

    if (ScoreTextSprite != 0) {
        TSpriteData& text = At(ScoreTextSprite);
        if (text.Age >= ScoreTextFrames)
            text.DrawMode = Hidden;
    }

    if (LevelTextSprite != 0) {
        TSpriteData& text = At(LevelTextSprite);
        if (text.Age < LevelTextFrames) {
            // Shown for 31 frames of every 64, so the text flashes three times: ages 0 to 30, 64
            // to 94 and 128 to 158. Age 159 hides it, which is how it stays once the updates stop
            // at 160.
            text.DrawMode = (text.Age & 63) < 31 ? TextMode : Hidden;
            text.X = body.X;
            text.Y = WrapAdd(body.Y, LevelTextOffset);
        }
    }

    const int32_t pose = Lean == 0 || Shooting == 0 ? 0 : Lean == 1 ? 1
                                                                    : 2;
    TSpriteData& eyes = At(EyesSprite);
    eyes.X = WrapAdd(body.X, EyesOffset[pose][id].x * Px);
    eyes.Y = WrapAdd(body.Y, EyesOffset[pose][id].y * Px);
}

void TPlayerBase::EnterStep()
{
    if (!GameObj)
        return;
    TSpriteData& body = At(MainSprite);
    const int32_t a = body.Age;
    const int32_t n = TwoPlayerGame() ? 2 : 1;

    TMyPoint path[7];
    // Alone, player number 0 takes path A. With two players, number 1 takes A, shifted down by 130
    // px rather than 65, and number 0 takes B.
    if (((n + PlayerNo - 1) & 1) == 0) {
        for (int i = 0; i < 7; i++)
            path[i] = {PathA[i].x, PathA[i].y + PathARowStep * n};
    } else {
        for (int i = 0; i < 7; i++)
            path[i] = PathB[i];
    }

    const TMyPoint p = MyMath.BSpline(path, (a & FlyInLast) * PathStep);
    body.X = WrapMul(p.x, Px);
    body.Y = WrapMul(p.y, Px);
    UpdateParts();
    // The test for age 63 needs an age that started at 0 on entry. Resetting it leaves a clean
    // count for the play state.
    if (a == FlyInLast) {
        State = PlayState;
        body.Age = 0;
    }
}

// Lowers the body by 8 px a frame with no lower limit, so the caller decides when the fall is
// over.
void TPlayerBase::FallStep()
{
    if (!GameObj)
        return;
    TSpriteData& body = At(MainSprite);
    body.Y = WrapAdd(body.Y, FallSpeed);
    UpdateParts();
}

// Returns true once the cast member has left the screen, or when there is no game object.
bool TPlayerBase::CastStep()
{
    if (!GameObj)
        return true;
    TSpriteData& body = At(MainSprite);

    if (!InTalk) {
        // After the dialogue the member speeds up to the left by 2 * CharacterId + 4 units a
        // frame, 4 for character 0 and 10 for character 3, until it reaches its own Speed. Later
        // characters therefore pull away faster.
        if (body.VX > -int64_t(Speed))
            body.VX = WrapSub(body.VX, 2 * CharacterId + 4);
        if (body.X < CastGone)
            return true;
    }

    if (State == EnteringState) {
        const TMyPoint p = MyMath.BSpline(CastPath[Id()], (body.Age & FlyInLast) * PathStep);
        body.X = WrapMul(p.x, Px);
        body.Y = WrapMul(p.y, Px);
        // For a cast member the hurt state only means standing in place.
        if (body.Age == FlyInLast) {
            State = HurtState;
            body.Age = 0;
        }
    }

    UpdateParts();
    return false;
}

void TPlayerBase::SetFairyFrame(int32_t f)
{
    if (!GameObj)
        return;
    TSpriteData& fairy = At(FairySprite);
    // The check leaves a disguised fairy alone, since its image is the body's and the fairy frames
    // would pick the wrong picture.
    if (fairy.Image == Template[FairyTemplate].Image)
        fairy.Frame = f;
}

// The order matters: move first, then run the gauge, then end an action whose gauge is empty, so
// that the parts are placed at the new position and RunBarrier sees the end in the same frame.
void TPlayerBase::UpdateFairy()
{
    if (!GameObj)
        return;
    TPlayerBase* me = Current();
    TSpriteData& fairy = At(FairySprite);

    // The fairy claims crystals for its player in every state.
    const int32_t end = First(PlayerPartGroup);
    // Each search resumes one slot after the last hit, so every overlapping crystal is visited.
    // One already claimed keeps its owner.
    for (int32_t c = GameObj->FindHitInRange(First(PlayerBodyGroup), end, FairySprite); c > 0;
         c = GameObj->FindHitInRange(c + 1, end, FairySprite)) {
        TSpriteData& crystal = GameObj->Sprites[c];
        if (IsCrystal(crystal) && crystal.Work3 == 0)
            crystal.Work3 = me->MainSprite;
    }

    FollowOrFly();
    RunGauge();

    if (GaugeBarSprite > 0) {
        uint16_t color = CharacterColor565[me->Id()];
        // Flashes white on odd ages while an action runs or the gauge is full.
        if ((FairyAction != NoAction || FairyGauge >= GaugeFull) && (fairy.Age & 1))
            color = 0xffff;
        TSpriteData& bar = At(GaugeBarSprite);
        bar.Work2 = color;
        // The bar is half a pixel long for each gauge unit: 256 gives 128 px, 45 gives 22 px.
        SetHitBox(bar, 0, -7 * Px, WrapMul(FloorShift(FairyGauge, 1), Px), 7 * Px);
    }

    // An empty gauge is what ends a barrier or disguise. The image has to be restored before
    // SetFairyFrame, which ignores the call while another image is set.
    if (FairyGauge == 0) {
        FairyAction = NoAction;
        fairy.Image = Template[FairyTemplate].Image;
        SetFairyFrame(0);
        if (FairyEyeSprite > 0)
            At(FairyEyeSprite).DrawMode = Shown;
        At(WhiskerLSprite).DrawMode = Shown;
        At(WhiskerRSprite).DrawMode = Shown;
    }

    PlaceFairyParts();
    RunBarrier();
}

void TPlayerBase::FollowOrFly()
{
    TSpriteData& fairy = At(FairySprite);
    if (FairyState == Follow) {
        FollowBody(fairy);
    } else if (FairyState == Returning) {
        CatchReturning(fairy);
    } else if (FairyState == Thrown) {
        FlightFrames = WrapAdd(FlightFrames, 1);
        // A disguised fairy neither hits nor collides.
        if (FairyAction != Disguise) {
            StrikeInFlight(fairy);
            if (TwoPlayerGame())
                ClashWithOtherFairy(fairy);
            TSpriteData& trail = At(Create(Template[LargeSparkTemplate], ParticleGroup, fairy.X, fairy.Y));
            trail.Work4 = -20 - MyMath.Random(10);
            // Drops the enemy and fairy bits again, so that the crystal search in the next
            // UpdateFairy uses the template's mask.
            fairy.HitMask = Template[FairyTemplate].HitMask;
        }
        StopAtEdge(fairy);
    }
}

void TPlayerBase::FollowBody(TSpriteData& fairy)
{
    const TSpriteData& body = At(Current()->MainSprite);
    const int64_t least = FairyAction == Barrier ? FairyLeastBarrier : FairyLeast;
    // The target is 64 px left of the body but not beyond the limit, so a body at the left edge
    // does not push the fairy far off screen.
    const int64_t tx = std::max<int64_t>(int64_t(body.X) - FairyBehind, least);
    // Integer divisions truncate toward zero.
    fairy.X = WrapAdd(fairy.X, int32_t((tx - fairy.X) / FairyEasing));
    fairy.Y = WrapAdd(fairy.Y, int32_t((int64_t(body.Y) - fairy.Y) / FairyEasing));
}

// Borrows the normal hit test to ask whether the body touches the fairy. Type and mask are changed
// for that one search and put back at the end; a mask left changed would make the body miss
// enemies and bullets.
void TPlayerBase::CatchReturning(TSpriteData& fairy)
{
    TSpriteData& body = At(MainSprite);
    const int32_t type = fairy.Type;
    const int32_t mask = body.HitMask;
    fairy.Type = FairyType;
    body.HitMask = FindsFairies;
    // The range holds just the fairy's own slot, so another player's fairy cannot be caught.
    if (FairySprite > 0 && GameObj->FindHitInRange(FairySprite, FairySprite + 1, MainSprite) > 0) {
        PlaySound(FairySound);
        FairyState = Follow;
        SetFairyFrame(0);
    }
    fairy.Type = type;
    body.HitMask = mask;
}

void TPlayerBase::StrikeInFlight(TSpriteData& fairy)
{
    fairy.HitMask |= FindsEnemies;
    const int32_t e = GameObj->FindHitInRange(First(FairyTargetGroup), First(PlayerGroup), FairySprite);
    if (e > 0) {
        // The search can also return records whose behaviour is not an enemy. The cast gives null
        // for those, and they are left alone.
        if (TEnemyBase* enemy = dynamic_cast<TEnemyBase*>(GameObj->Sprites[e].Behavior))
            enemy->OnHit(e, FairySprite);
    }
}

void TPlayerBase::ClashWithOtherFairy(TSpriteData& fairy)
{
    fairy.HitMask |= FindsFairies;
    TPlayerBase* other = Players[0] == this ? Players[1] : Players[0];
    const int32_t of = other->FairySprite;
    TSpriteData& theirs = At(of);
    // Both fairies must be in flight, the other one not disguised, and their velocities must
    // differ, so two fairies thrown side by side in the same direction pass through each other.
    if (of > 0 && GameObj->FindHitInRange(of, of + 1, FairySprite) > 0 && other->FairyAction != Disguise &&
        other->FairyState == Thrown && (fairy.VX != theirs.VX || fairy.VY != theirs.VY)) {
        PlaySound(CrystalSound);
        TPlayerBase* pair[2] = {this, other};
        for (TPlayerBase* p : pair) {
            TSpriteData& f = At(p->FairySprite);
            // Putting both into Returning also keeps the other player's update from handling the
            // same clash again.
            p->FairyState = Returning;
            f.VX = 0;
            f.VY = 0;
            f.HitMask = p->Template[FairyTemplate].HitMask;
        }
        // Erasing lasts 20 frames, plus 70 for each fairy that has flown for more than 20 frames:
        // 20, 90 or 160.
        int32_t duration = EraseShort;
        if (FlightFrames > LongFlight)
            duration += EraseLonger;
        if (other->FlightFrames > LongFlight)
            duration += EraseLonger;
        EraseBullet->Start(fairy.X, fairy.Y, duration);
    }
}

void TPlayerBase::StopAtEdge(TSpriteData& fairy)
{
    // A thrown fairy stops at the edge of the frame and waits to be called back.
    const int64_t nx = int64_t(fairy.X) + fairy.VX;
    const int64_t ny = int64_t(fairy.Y) + fairy.VY;
    // The left edge counts just for a fairy moving left. With a barrier it may follow as far out
    // as -2560, beyond this edge at -768, and a throw to the right from there must not stop at
    // once.
    if ((nx < FairyEdgeLeft && fairy.VX < 0) || nx > FairyEdgeRight || ny < FairyEdgeTop || ny > FairyEdgeBottom) {
        FairyState = Returning;
        fairy.HitMask = FindsPickups;
        fairy.VX = 0;
        fairy.VY = 0;
    }
}

void TPlayerBase::RunGauge()
{
    // Dialogue scenes freeze the gauge.
    if (InTalk)
        return;
    // A running action uses the gauge up and blocks refilling until UpdateFairy clears it at 0.
    if (FairyAction != NoAction) {
        FairyGauge = WrapSub(FairyGauge, 1);
        return;
    }
    if (FairyGauge >= GaugeFull)
        return;
    // For the other characters in a two-player game the value is held at 1: it does not fill, and
    // it does not fall to 0, which would trigger the end-of-action reset.
    FairyGauge++;
    // In a two-player game only Tavine's gauge fills.
    if (TwoPlayerGame() && Current()->CharacterId != TavineId)
        FairyGauge = 1;
    // Heard once per filling, because the next call returns at the check above.
    if (FairyGauge == GaugeFull)
        PlaySound(GaugeFullSound);
}

void TPlayerBase::RunBarrier()
{
    if (BarrierSprite < 1)
        return;
    ReflectBullets(BarrierSprite, &Template[SmallSparkTemplate], BulletGroup);
    TSpriteData& barrier = At(BarrierSprite);
    // It blinks before it ends.
    if (FairyGauge < GaugeBlink)
        barrier.DrawMode = (barrier.Age & 1) ? Shown : Hidden;
    // UpdateFairy has already cleared the action when the gauge reached 0, so the barrier goes in
    // that same frame.
    if (FairyAction == NoAction) {
        GameObj->ReleaseSprite(BarrierSprite);
        BarrierSprite = 0;
    }
}

void TPlayerBase::PlaceFairyParts()
{
    if (!GameObj)
        return;
    const TSpriteData& fairy = At(FairySprite);
    TSpriteData& right = At(WhiskerRSprite);
    TSpriteData& left = At(WhiskerLSprite);
    // The two whisker pictures alternate every 8 frames, mirrored with the fairy.
    const int32_t frame = WrapAdd(fairy.Frame, FloorShift(right.Age, 2) & 2);
    right.Frame = frame;
    left.Frame = frame;

    // Frame 1 faces the other way, so the horizontal offsets change sign: 15 px and 2 px for the
    // whiskers, 4 px for the eye.
    const int32_t s = fairy.Frame == 1 ? -1 : 1;
    right.X = WrapSub(fairy.X, s * 1920);
    right.Y = WrapAdd(fairy.Y, 1024);
    left.X = WrapAdd(fairy.X, s * 256);
    left.Y = WrapAdd(fairy.Y, 1280);

    if (FairyEyeSprite > 0) {
        TSpriteData& eye = At(FairyEyeSprite);
        eye.Frame = fairy.Frame;
        eye.X = WrapAdd(fairy.X, s * 512);
        eye.Y = fairy.Y;
    }

    if (BarrierSprite >= 1) {
        TSpriteData& barrier = At(BarrierSprite);
        barrier.X = fairy.X;
        barrier.Y = fairy.Y;
    }
}

// Gives the body sprite to aim at, or 0 when there is no current player. With two living players
// each call draws anew, so a caller that needs a steady target must keep the result.
int32_t TPlayerBase::TargetSprite()
{
    TPlayerBase* one = Players[0];
    TPlayerBase* two = Players[1];
    if (!TwoPlayerGame())
        return CurrentPlayer ? CurrentPlayer->MainSprite : 0;

    // Checked before the draw, so GameRandom is not advanced when one player is down. If both are
    // down, the second is returned.
    if (one->Hp <= 0)
        return two->MainSprite;
    if (two->Hp <= 0)
        return one->MainSprite;
    return Players[GameRandom() % 2]->MainSprite;
}

// The index matters just when both players are alive: 1 means the second player and any other
// value the first. A downed player is replaced by the other.
int32_t TPlayerBase::PlayerSprite(int32_t i)
{
    TPlayerBase* one = Players[0];
    TPlayerBase* two = Players[1];
    if (!TwoPlayerGame())
        return one ? one->MainSprite : 0;

    if (one->Hp <= 0)
        return two->MainSprite;
    if (two->Hp <= 0)
        return one->MainSprite;
    return (i == 1 ? two : one)->MainSprite;
}

int32_t TPlayerBase::LevelForCrystals(int32_t crystals)
{
    int32_t level = 0;
    for (int32_t threshold : ShotLevelThreshold)
        level += crystals >= threshold;
    return level;
}
