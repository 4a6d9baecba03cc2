/*
 * Fires ordinary shots and, while the shot key is up, grows a bow circle that locks the targets
 * inside it; Shoot then sends one arrow for each waiting lock. A lock is a marker sprite listed in
 * Locks: Work1 holds its state, Work2 the target's index and Work4 the target's serial. ChargeBow
 * creates markers, Shoot turns waiting ones into flying arrows, and UpdateLockMarkers follows the
 * targets and frees what has ended. Images must be loaded before OnSpawned, which creates the
 * icons and bow pieces that the later methods look up.
 */
#include "heroines/Playernuri.h"

#include <cmath>

#include "heroines/Psangelbow.h"
#include "platform/Locale.h"
#include "shell/Dsoundobj.h"
#include "shell/Globals.h"
#include "shell/Hiscore.h"
#include "shell/Mymath.h"
#include "shell/Soundslot.h"
#include "world/Drawmode.h"
#include "world/Shotvolley.h"
#include "world/Spritebase.h"
#include "world/Spritegroup.h"

namespace {

const int8_t NuriId = 5;
const int32_t T8 = 8;
const int32_t T9 = 9;
const int32_t T10 = 10;
const int32_t MainShots = 0;  // shot groups relative to 8 + 8p
const int32_t WaveShots = 1;
const int32_t MarkerShots = 2;
const int32_t IconShots = 3;
const int32_t ArrowShots = 4;
const int32_t FairyShots = 7;
const int32_t Targetable = 0x102;
const uint8_t Disguise = 2;
const int32_t MaxPower = 5;
const int32_t MaxRadius = 160;
const int32_t RadiusStep = 10;
const int32_t HeadBack = 20;  // the arrowhead's barbs sit this far inside the bow
const int32_t RelockFrames = 14;
const int32_t LockExpiry = 255;
// The marker's Param falls by 12 per update from 248 to 128, which takes ten updates.
const int32_t MarkerStart = 248;
const int32_t MarkerEnd = 128;
const int32_t MarkerStep = 12;
const int32_t IconScale = 42;
// A flag above the lock count in a marker's Hp; masking with 0x7f gives the count back.
const int32_t FullLock = 0x80;
// The states in a marker's Work1: waiting for an arrow, arrow under way, target gone while the
// arrow still flies, and ready to be released.
const int32_t Locked = 0;
const int32_t ArrowFlying = 1;
const int32_t TargetLost = 2;
const int32_t Finished = 3;
const int32_t PoseFrames = 35;
const int32_t IdleFrames = 6;
const int32_t ArrowSpeed = 15;
const int32_t FairyVx = 1536;
const int32_t FairyFan = 7;
const int32_t LastLockedStage = 6;
const uint32_t BowColor = 0xf0f0f0;
const uint32_t RibbonColor = 0x0000c8;      // COLORREF: a dark red
const uint32_t RibbonEdgeColor = 0xdcc8ff;  // a pink

TPolyLine* Line(int32_t n)
{
    if (!GameObj || n < 0 || n >= int32_t(GameObj->PolyLines.size()))
        return nullptr;
    return &GameObj->PolyLines[size_t(n)];
}

// The voice samples stay locked on a Japanese system until the game has been cleared.
bool VoiceLocked()
{
    // With no score object this counts as stage 1, so a Japanese system stays locked. A highest
    // stage of 7 or more unlocks the samples.
    const int32_t highest = HiScore ? HiScore->HighestStage : 1;
    return UserDefaultLangID() == LangJapanese && highest <= LastLockedStage;
}

}  // namespace

TPlayerNuriC::TPlayerNuriC()
{
    CharacterId = NuriId;
    // One behaviour object serves all arrows through Template22 and is deleted with the player, so
    // arrow sprites must not be run after that.
    AngelBow = new TPSAngelBow;
    Locks.reserve(MarkerRecords);
}

TPlayerNuriC::~TPlayerNuriC()
{
    delete AngelBow;
}

int32_t TPlayerNuriC::Level() const
{
    return Power < 0 ? 0 : Power > MaxPower ? MaxPower
                                            : Power;
}

int32_t TPlayerNuriC::MaxLocks() const
{
    // Gives 5 locks at level 0, 6 at 1 and 2, 7 at 3 and 4, and 8 at 5.
    return 5 + ((Level() + 1) >> 1);
}

int32_t TPlayerNuriC::FreeLocks() const
{
    // Only markers use the group: its free records beyond the level's share are not locks.
    if (!GameObj)
        return 0;
    // With three markers out at level 0 this gives 2, whatever the group's size. It turns negative
    // when power falls while more locks are out than the new level allows, so callers test for 0
    // or less.
    return GameObj->FreeCount(ShotGroup(PlayerNo, MarkerShots)) - (MarkerRecords - MaxLocks());
}

int32_t TPlayerNuriC::ArrowDamage(int32_t locks) const
{
    const int32_t p = Level();
    // The damage of one arrow, given how many locks share its target: 560 for a single lock at
    // level 0, and 4620 for each of eight at level 5.
    return p * 530 + locks * (p + 1) * 30 + 530;
}

void TPlayerNuriC::SetPlayerNo(int32_t n)
{
    TPlayerBase::SetPlayerNo(n);
    AngelBow->PlayerNo = n;
}

void TPlayerNuriC::AllocShotGroups()
{
    AllocCharacterShotGroups(NuriId, PlayerNo);
}

void TPlayerNuriC::LoadCharacterImages()
{
    AngelBow->LoadShockImage();
    if (!GameObj)
        return;
    const TImageLoadInfo plain = {0, 0, 0};
    Template21.Image = GameObj->LoadImage("Shot_Lock.bmp", &plain);
    const TImageLoadInfo series = {1, 2, 0};
    IdleImage = GameObj->LoadImage("p_nuria.bmp", &series);
}

// Releases the marker sprite and closes the gap in the list, so the next lock moves to index i and
// a loop must not advance after the call.
void TPlayerNuriC::RemoveLock(size_t i)
{
    if (i >= Locks.size())
        return;
    if (GameObj)
        GameObj->ReleaseSprite(Locks[i]);
    Locks.erase(Locks.begin() + std::ptrdiff_t(i));
}

void TPlayerNuriC::OnSpawned()
{
    if (!GameObj)
        return;
    // Only the first line number is kept. The pieces are found by adding their index to it, so the
    // lines have to be added one after another with nothing between.
    for (int32_t i = 0; i < BowPieces; i++) {
        const int32_t line = GameObj->AddPolyLine({nullptr, 3, BowColor, 0, 2});
        if (i == 0)
            Template20.Image = line;
    }
    Template20.DrawMode = PolyLineMode;
    // One ribbon for each possible marker, again numbered from the first; Shoot picks one by the
    // arrow's place in its group.
    for (int32_t i = 0; i < MarkerRecords; i++) {
        const int32_t line =
            GameObj->AddPolyLine({nullptr, TPSAngelBow::TrailPoints, RibbonColor, RibbonEdgeColor, 10});
        if (i == 0)
            Template22.Image = line;
    }

    if (DSound) {
        if (VoiceLocked())
            DSound->LoadFile(BowSound, "se\\AngelBow.wav");
        else
            DSound->LoadResource(BowSound, "AngelBow");
        DSound->LoadFile(BowHitSound, "se\\BowHit.wav");
    }

    ChargeRadius = 0;
    // Beyond PoseFrames, so the character does not spawn in the shooting pose.
    BowTimer = 255;
    Locks.clear();

    Template21.DrawMode = Scaled;
    // The icons stand 20 pixels apart, at y 35 for player 0 and y 348 for player 1. They start
    // hidden and Update shows as many as there are free locks.
    for (int32_t i = 0; i < MarkerRecords; i++) {
        LockIcon[i] = GameObj->CreateSprite(&Template21, ShotGroup(PlayerNo, IconShots), (20 + 20 * i) * Px,
            (35 + 313 * PlayerNo) * Px);
        if (TSpriteData* icon = LiveRecord(LockIcon[i])) {
            icon->DrawMode = Hidden;
            icon->Param = IconScale;
        }
    }

    Template22.Behavior = AngelBow;
    Template22.DrawMode = PolyLineMode;
    Template22.HitMask = Targetable;
    SetHitBox(Template22, -1, -1, 1, 1, Px);

    for (int32_t i = 0; i < BowPieces; i++) {
        BowSprite[i] = GameObj->CreateSprite(&Template20, PlayerPartGroup, 0, 0);
        if (TSpriteData* piece = LiveRecord(BowSprite[i])) {
            piece->Image = WrapAdd(piece->Image, i);
            piece->DrawMode = Hidden;
        }
    }
}

void TPlayerNuriC::Update(TKeyBlock& held, TKeyBlock& pressed)
{
    TPlayerBase::Update(held, pressed);
    if (!GameObj)
        return;
    // The disguised fairy keeps firing while the bow is drawn.
    if (!held.Button[kbShot] && !InTalk && FairyAction == Disguise && RecordAt(MainSprite).Age % 3 == 0)
        FairyShoot();

    if (held.Button[kbShot]) {
        // Holding the key drops the circle to nothing, so each new charge grows from the start.
        ChargeRadius = 0;
        for (int32_t b : BowSprite) {
            if (TSpriteData* piece = LiveRecord(b))
                piece->DrawMode = Hidden;
        }
    } else {
        ChargeBow();
    }

    // Counted after ChargeBow, so a lock placed in this frame already takes its icon away. A
    // negative count hides the icons too.
    const int32_t free = FreeLocks();
    for (int32_t i = 0; i < MaxLocks(); i++) {
        if (TSpriteData* icon = LiveRecord(LockIcon[i]))
            icon->DrawMode = i < free ? Scaled : Hidden;
    }
    UpdateLockMarkers();
    BowTimer = WrapAdd(BowTimer, 1);
}

void TPlayerNuriC::ChargeBow()
{
    if (!GameObj)
        return;
    // The full radius of 160 is reached after 16 frames.
    if (ChargeRadius < MaxRadius)
        ChargeRadius += RadiusStep;
    const int32_t r = ChargeRadius - HeadBack;
    const TSpriteData& body = RecordAt(MainSprite);
    // Positions carry seven fraction bits, while the line points are whole pixels.
    const int32_t cx = body.X >> 7;
    const int32_t cy = body.Y >> 7;

    // Three pieces turn one way and three the other, once per 128 frames.
    for (int32_t i = 0; i < BowPieces; i++) {
        TSpriteData* piece = LiveRecord(BowSprite[i]);
        if (!piece)
            continue;
        piece->DrawMode = PolyLineMode;
        // Pieces 0 to 2 stand a third of a turn apart, and 3 to 5 mirror them. At age 32 piece 1
        // is at 90 + 120 = 210 degrees and piece 4 at -210.
        double a = 2 * Pi * (body.Age & 127) / 128 + 2 * Pi / 3 * (i % 3);
        if (i > 2)
            a = -a;
        const int32_t line = piece->Image;
        if (TPolyLine* l = Line(line))
            l->Color = uint32_t((body.Age & 7) * 32) << 8;
        // The three points form an arrowhead: the tip on the circle and a barb on either side,
        // 3.75 degrees away and 20 pixels further in.
        GameObj->SetPolyLinePoint(line, 0, cx + Trunc32(std::cos(a - Pi / 48) * r),
            cy + Trunc32(std::sin(a - Pi / 48) * r));
        GameObj->SetPolyLinePoint(line, 1, cx + Trunc32(std::cos(a) * ChargeRadius),
            cy + Trunc32(std::sin(a) * ChargeRadius));
        GameObj->SetPolyLinePoint(line, 2, cx + Trunc32(std::cos(a + Pi / 48) * r),
            cy + Trunc32(std::sin(a + Pi / 48) * r));
    }

    if (FreeLocks() <= 0)
        return;
    const int32_t end = GameObj->FirstSlot[EnemyEndGroup];
    for (int32_t e = GameObj->FirstSlot[EnemyFirstGroup]; e < end && e < SentinelIndex; e++) {
        const TSpriteData& enemy = GameObj->Sprites[e];
        if (!(enemy.Type & Targetable))
            continue;
        // Worked in double so that neither the difference nor its square can overflow an integer.
        const double dx = double(enemy.X) - body.X;
        const double dy = double(enemy.Y) - body.Y;
        if (int64_t(std::sqrt(dx * dx + dy * dy)) >= int64_t(ChargeRadius) * Px)
            continue;

        // Counts the markers on this enemy, including those whose arrows are already flying. At
        // level 0 an enemy with 1000 Hp gets a second lock, since one is worth 560, but no third,
        // since two are worth 590 * 2 = 1180. A marker younger than 14 frames also holds the next
        // one back.
        int32_t c = 0;
        bool recent = false;
        for (int32_t m : Locks) {
            const TSpriteData& marker = GameObj->Sprites[m];
            if (marker.Work2 != e)
                continue;
            c++;
            if (marker.Age < RelockFrames)
                recent = true;
        }
        // Locks already placed that will destroy it are enough.
        if (recent || int64_t(ArrowDamage(c)) * c >= enemy.Hp)
            continue;

        const int32_t m = GameObj->CreateSprite(&Template21, ShotGroup(PlayerNo, MarkerShots), enemy.X, enemy.Y);
        if (m > 0) {
            TSpriteData& marker = GameObj->Sprites[m];
            marker.Param = MarkerStart;
            // The serial tells this enemy from a later one that reuses the same record.
            marker.Work4 = GameObj->SlotSerial[e];
            marker.Work2 = e;
            if (Locks.size() < size_t(MarkerRecords))
                Locks.push_back(m);
            PlaySound(ClickSound);
        }
        // Tested again after each enemy because one pass can lock several of them.
        if (FreeLocks() <= 0)
            return;
    }
}

void TPlayerNuriC::UpdateLockMarkers()
{
    if (!GameObj)
        return;
    size_t i = 0;
    while (i < Locks.size()) {
        TSpriteData* marker = LiveRecord(Locks[i]);
        if (!marker) {
            // The sprite is already gone, so only the list entry is removed, and i then names the
            // next lock.
            Locks.erase(Locks.begin() + std::ptrdiff_t(i));
            continue;
        }
        const int32_t t = marker->Work2;
        const TSpriteData* target = LiveRecord(t);
        if (target) {
            marker->X = target->X;
            marker->Y = target->Y;
        }
        if (marker->Param > MarkerEnd)
            marker->Param -= MarkerStep;
        // A released or reused record, or one that no longer takes hits, is gone.
        if (!target || marker->Work4 != GameObj->SlotSerial[t] || !(target->Type & Targetable)) {
            marker->DrawMode = Hidden;
            // A flying arrow still refers to its marker, so the marker is kept in the state
            // TargetLost. A waiting lock has no arrow and is released just below, in the same
            // pass.
            if (marker->Work1 == ArrowFlying)
                marker->Work1 = TargetLost;
            else if (marker->Work1 == Locked)
                marker->Work1 = Finished;
        }
        // A lock that no arrow has taken expires once its age passes 255.
        if (marker->Work1 == Finished || (marker->Work1 == Locked && marker->Age > LockExpiry)) {
            RemoveLock(i);
            continue;
        }
        i++;
    }
}

void TPlayerNuriC::Shoot()
{
    if (!GameObj)
        return;
    const int32_t p = PlayerNo;
    const TSpriteData& body = RecordAt(MainSprite);

    if (GameObj->FreeCount(ShotGroup(p, MainShots)) > 0) {
        FireShot(Template[Power < 1 ? T8 : Power < 4 ? T9
                                                     : T10],
            ShotGroup(p, MainShots), body, 24, -2);
        if (Power >= 2) {
            // The wave shot's starting height swings 12 px either way over 32 frames.
            const int32_t swing = Trunc32(std::sin(2 * Pi * (body.Age & 31) / 32) * 12);
            FireShot(Template[Power < 3 ? T8 : T9], ShotGroup(p, WaveShots), body, 24, -2 + swing);
        }
    }

    // The first pass only counts. The fan needs the total n, and the damage needs the locks
    // sharing a target, both before any state changes.
    const int32_t maxLocks = MaxLocks();
    int32_t n = 0;
    for (int32_t mi : Locks) {
        TSpriteData& m = GameObj->Sprites[mi];
        if (m.Work1 != Locked)
            continue;
        n++;
        int32_t same = 0;
        for (int32_t oi : Locks) {
            const TSpriteData& o = GameObj->Sprites[oi];
            if (o.Work1 == Locked && o.Work2 == m.Work2)
                same++;
        }
        // Five locks on one target at level 0 are the full number and store 5 + 128 = 133; three
        // store plain 3.
        m.Hp = same == maxLocks ? same + FullLock : same;
    }
    // With no lock waiting there is no bow sound and no pose.
    if (n == 0)
        return;
    PlaySound(BowSound);
    BowTimer = 0;

    // Fanned over the forward half circle, from below to above.
    const int32_t group = ShotGroup(p, ArrowShots);
    int32_t b = 0;
    for (int32_t mi : Locks) {
        TSpriteData& m = GameObj->Sprites[mi];
        if (m.Work1 != Locked)
            continue;
        // Advanced before the arrow is created, so a failed one leaves a gap and the others keep
        // their angles.
        b++;
        m.Work1 = ArrowFlying;
        const int32_t arrow = GameObj->CreateSprite(&Template22, group, WrapAdd(body.X, 16 * Px),
            WrapAdd(body.Y, -2 * Px));
        if (arrow <= 0) {
            // No arrow to end the lock: let the next update free it.
            m.Work1 = Finished;
            continue;
        }
        TSpriteData& a = GameObj->Sprites[arrow];
        const int32_t locks = m.Hp & 0x7f;
        // The offset within the group gives each arrow in flight a ribbon line of its own.
        a.Image = WrapAdd(Template22.Image, arrow - GameObj->FirstSlot[group]);
        // Three locks give 45, 90 and 135 degrees; sine drives X and cosine Y, so the middle arrow
        // flies straight ahead.
        const double angle = b * Pi / (n + 1);
        a.VX = Trunc32(std::sin(angle) * ArrowSpeed * Px);
        a.VY = Trunc32(std::cos(angle) * ArrowSpeed * Px);
        a.Hp = ArrowDamage(locks);
        // Links the arrow to its marker, which in turn holds the target.
        a.Work2 = mi;
        TPSAngelBow::InitTrail(arrow, locks);
    }
}

void TPlayerNuriC::FallStep()
{
    TPlayerBase::FallStep();
    if (!GameObj)
        return;
    for (int32_t b : BowSprite) {
        if (TSpriteData* piece = LiveRecord(b))
            piece->DrawMode = Hidden;
    }
    // Markers of flying arrows stay until their arrows end.
    size_t i = 0;
    while (i < Locks.size()) {
        TSpriteData& m = GameObj->Sprites[Locks[i]];
        if (m.Work1 == ArrowFlying) {
            m.DrawMode = Hidden;
            m.Work1 = TargetLost;
        } else if (m.Work1 == Locked || m.Work1 == Finished) {
            // Locks that have no arrow end here; i stays, because the next one has moved into its
            // place.
            RemoveLock(i);
            continue;
        }
        i++;
    }
}

void TPlayerNuriC::UpdateBodyFrame()
{
    // Set before the base class chooses the frame, so the shooting pose lasts 35 frames after the
    // arrows leave.
    if (BowTimer < PoseFrames)
        Shooting = 1;
    TPlayerBase::UpdateBodyFrame();
    if (!GameObj || Shooting == 1 || IdleImage == 0)
        return;
    TSpriteData& body = RecordAt(MainSprite);
    // Changes every 6 frames and stays within 0 to 2 even for a negative age: 13 gives 2, and so
    // does -7.
    const int32_t phase = ((body.Age / IdleFrames) % 3 + 3) % 3;
    // Frame is counted from the body's own image, so the idle pictures are reached by their
    // distance from it.
    const int32_t frames[3] = {0, WrapSub(IdleImage, body.Image), WrapSub(WrapAdd(IdleImage, 1), body.Image)};
    body.Frame = frames[phase];
}

void TPlayerNuriC::FairyShoot()
{
    if (!GameObj)
        return;
    // Template 8 serves below power 2 and template 10 from power 5, with 9 between.
    const TSpriteData& t = Template[Power < 2 ? T8 : Power < MaxPower ? T9
                                                                      : T10];
    TSpriteData& shot = FireShot(t, ShotGroup(PlayerNo, FairyShots), RecordAt(FairySprite), 24, -2);
    // The sideways speed is fixed at 12 pixels per frame; only the vertical part varies, from -3
    // to 3 with the body's age.
    shot.VX = FairyVx;
    // The remainder keeps the dividend's sign.
    shot.VY = (RecordAt(MainSprite).Age % FairyFan - 3) * Px;
}
