/*
 * Folds the state of a running game into one 64-bit number. A single THasher takes the world's
 * records, groups, points and texts, then both players and the random generator, and last the
 * stage's boss, timetable, script and tiles. The order and width of the values are part of the
 * result, so adding, moving or widening a field changes the hash, and both sides of a comparison
 * must feed the same list.
 */
#include "world/Statehash.h"

#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "world/Enemyboss.h"
#include "world/Eventscript.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Tsstagebase.h"

#include <cstring>
#include <typeinfo>

namespace {

// FNV-1a over values in little-endian order, so that padding and layout never count.
class THasher {
public:
    // Takes the lowest byte first by shifting, whatever the machine's byte order: 0x1234 in two
    // bytes goes in as 0x34, then 0x12.
    void Add(uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; i++) {
            Hash ^= (value >> (8 * i)) & 0xFF;
            Hash *= 0x100000001b3ull;
        }
    }
    // A negative value is sign-extended on the way in, but only its low four bytes are hashed.
    void Add32(int64_t value) { Add(uint64_t(value), 4); }
    void AddText(const char* text)
    {
        for (; *text; text++)
            Add(uint8_t(*text), 1);
        // The closing zero keeps neighbouring texts apart: without it "ab", "c" would hash like
        // "a", "bc".
        Add(0, 1);
    }

    uint64_t Hash = 0xcbf29ce484222325ull;
};

void AddRecord(THasher& h, const TSpriteData& r)
{
    // Class names are the same in every run of a build; addresses are not.
    h.AddText(r.Behavior ? typeid(*r.Behavior).name() : "");
    h.Add(r.DrawMode, 1);
    // The braces refuse a narrowing conversion, so a field widened past int32_t stops the build
    // here instead of losing its upper bits.
    const int32_t fields[] = {r.Image, r.X, r.Y, r.Param, r.VX, r.VY, r.Age, r.Type, r.HitMask, r.HitLeft,
        r.HitTop, r.HitRight, r.HitBottom, r.Frame, r.Hp, r.Work1, r.Work2, r.Work3, r.Work4};
    for (int32_t v : fields)
        h.Add32(v);
}

void AddPlayer(THasher& h, const TPlayerBase* p)
{
    // One byte tells a missing player from a present one before any field follows.
    if (!p) {
        h.Add(0, 1);
        return;
    }
    h.Add(1, 1);
    for (const TSpriteData& t : p->Template)
        AddRecord(h, t);
    AddRecord(h, p->TalkTemplate);
    const int32_t fields[] = {p->BalloonSide, p->BalloonDX, p->BalloonDY, p->InTalk, p->BalloonSprite,
        p->CharacterId, p->FullGraphics, p->PlayerNo, p->Difficulty, p->MainSprite, p->State, p->Speed, p->ShotTimer,
        p->Shooting, p->Lean, p->Score, p->StageStartScore, p->Hp, p->Power, p->Crystals, p->StageCrystals,
        p->StageSecrets, p->PickupBox, p->BroomGlowSprite, p->BroomSprite, p->EyesSprite, p->Eyes,
        p->ScoreTextSprite, p->LevelTextSprite, p->FairySprite, p->FairyEyeSprite, p->WhiskerLSprite,
        p->WhiskerRSprite, p->BarrierSprite, p->GaugeBarSprite, p->FairyGauge, p->FlightFrames, p->FairyState,
        p->FairyAction, p->Pinch};
    for (int32_t v : fields)
        h.Add32(v);
}

}  // namespace

uint64_t WorldStateHash(const TSStageBase* stage)
{
    THasher h;
    if (GameObj) {
        const TGameObj& w = *GameObj;
        for (const TSpriteData& r : w.Sprites)
            AddRecord(h, r);
        for (int32_t g = 0; g < GroupCount; g++) {
            h.Add32(w.FirstSlot[g]);
            // The length goes in before the entries, so the same free records split differently
            // between two groups give another hash. The order within a list counts too.
            h.Add32(int64_t(w.FreeSlots[g].size()));
            for (int32_t i : w.FreeSlots[g])
                h.Add32(i);
        }
        h.Add32(w.NextSlot);
        h.Add32(w.SerialCounter);
        for (int32_t i = 0; i < SentinelIndex; i++) {
            h.Add32(w.SlotGroup[i]);
            h.Add32(w.SlotSerial[i]);
        }
        for (const TMyPoint& p : w.PointPool) {
            h.Add32(p.x);
            h.Add32(p.y);
        }
        for (const std::string& text : w.TextSlot)
            h.AddText(text.c_str());
        const int32_t fields[] = {w.PlayerCount, w.Difficulty, w.ScrollX, w.ScrollY, w.TransitionMode,
            w.TransitionLevel, w.TransitionStep, w.TransitionCenterX, w.TransitionCenterY, w.Result};
        for (int32_t v : fields)
            h.Add32(v);
    }
    // Both places are hashed whatever PlayerCount says.
    AddPlayer(h, Players[0]);
    AddPlayer(h, Players[1]);
    h.Add(GameRandomState(), 8);

    if (stage) {
        const TEnemyBoss* boss = stage->Boss;
        // A stage without a boss adds nothing here.
        if (boss) {
            const int32_t fields[] = {boss->BodySprite, boss->State, boss->FightTime, boss->MaxHp, boss->ResultCount,
                boss->ParTime, boss->Phase, boss->PhaseTime, boss->Killer, boss->InTalk, boss->BalloonSprite};
            for (int32_t v : fields)
                h.Add32(v);
        }
        if (stage->Encounters) {
            h.Add32(stage->Encounters->Clock);
            h.Add32(stage->Encounters->SkipAt);
            h.Add32(stage->Encounters->Cursor);
        }
        if (stage->Script) {
            h.Add32(stage->Script->Running);
            h.Add32(stage->Script->Cursor);
            h.Add32(stage->Script->LineTimer);
        }
        h.Add32(stage->GameOverSprite);
        for (int32_t tile : stage->BgTile)
            h.Add32(tile);
    }
    return h.Hash;
}
