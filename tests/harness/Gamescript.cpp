#include "harness/Gamescript.h"

#include "shell/Globals.h"
#include "shell/Keyinputex.h"
#include "world/Enemyboss.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Tsstagebase.h"

namespace {

// After a climb to the top of the frame, down for most of its height and back up: where the
// players start does not matter, and they sweep the whole height where the enemies fly.
const int32_t Climb = 120;
const int32_t WeavePeriod = 200;
const int32_t WeaveLeg = 80;
// Player 2 runs the same weave this far behind, so the two do not fly as one.
const int32_t SecondPlayerLag = 20;
// Each press of Shot takes the dialogue on a line; two closer together than its skip time would
// end it, so player 2 presses halfway between player 1's.
const int32_t ShotPeriod = 40;
const int32_t FairyPeriod = 600;
const int32_t BowCharacter = 5;
const int32_t ConeCharacter = 3;
const int32_t Advance = 40;
const int32_t BowAdvance = 70;

// Nearer than this to the boss's height counts as level with it (1/128 px).
const int32_t LevelBand = 6 * 128;
// How far left of the boss the bow's holder keeps, within the bow's reach.
const int32_t BowDistance = 120 * 128;
const int32_t LeftmostX = 40 * 128;
// How far left of the boss the beam cone's holder keeps, inside the cone's length.
const int32_t ConeDistance = 200 * 128;

const TSpriteData* Live(int32_t index)
{
    return GameObj && index > 0 && index < SentinelIndex ? &GameObj->Sprites[index] : nullptr;
}

uint32_t Toward(int32_t from, int32_t to, int32_t less, int32_t more)
{
    if (to < from - LevelBand)
        return 1u << less;
    if (to > from + LevelBand)
        return 1u << more;
    return 0;
}

std::string Span(int32_t from, int32_t to, const std::string& what)
{
    return std::to_string(from) + "-" + std::to_string(to) + " " + what + "\n";
}

} // namespace

std::string WeaveScript(int32_t frames, const int32_t characters[2])
{
    std::string script;
    for (int32_t p = 0; p < 2; p++) {
        const std::string who = p == 0 ? "" : "p2 ";
        const int32_t lag = p * SecondPlayerLag;
        // The bow reaches only so far: its holder flies nearer the middle.
        const int32_t advance = characters[p] == BowCharacter ? BowAdvance : Advance;
        script += Span(1, advance, who + "right") + Span(1, Climb, who + "up");
        for (int32_t c = Climb + 1 + lag; c <= frames; c += WeavePeriod) {
            script += Span(c, c + WeaveLeg - 1, who + "down");
            script += Span(c + WeavePeriod / 2, c + WeavePeriod / 2 + WeaveLeg - 1, who + "up");
        }
        // The bow draws while Shot is up and looses on its press: its holder only taps it.
        const int32_t hold = characters[p] == BowCharacter ? 1 : ShotPeriod - 2;
        for (int32_t f = 1 + p * ShotPeriod / 2; f <= frames; f += ShotPeriod)
            script += Span(f, f + hold - 1, who + "shot");
        // Throw the fairy, call it back and pull it home; then the barrier (one player only) and
        // the disguise, which wait for a full gauge.
        for (int32_t f = 300 + p * FairyPeriod / 2; f <= frames; f += FairyPeriod) {
            script += Span(f, f, who + "charge");
            script += Span(f + 90, f + 150, who + "charge");
            script += Span(f + 200, f + 200, who + "crystal");
            script += Span(f + 400, f + 400, who + "disguise");
        }
    }
    return script;
}

std::string ViewerScript(int32_t frames)
{
    std::string script;
    for (int32_t f = ShotPeriod; f <= frames; f += ShotPeriod)
        script += Span(f, f, "shot");
    return script;
}

uint32_t SteerAtBoss(const TSStageBase& stage, int32_t player, uint32_t buttons)
{
    const TEnemyBoss* boss = stage.Boss;
    const TSpriteData* body = boss ? Live(boss->BodySprite) : nullptr;
    const TPlayerBase* me = player >= 0 && player < 2 ? Players[player] : nullptr;
    const TSpriteData* mine = me ? Live(me->MainSprite) : nullptr;
    if (!body || !mine || body->Hp <= 0 || boss->MaxHp == 0)
        return buttons;
    buttons &= ~(1u << kbUp | 1u << kbDown | 1u << kbLeft | 1u << kbRight);
    // The beam cone turns while Shot is up, away from the direction held: held away from the
    // boss, it points at it, and stays so while Shot is down again.
    if (me->CharacterId == ConeCharacter && !(buttons & 1u << kbShot))
        return buttons | Toward(body->Y, mine->Y, kbUp, kbDown) | Toward(body->X, mine->X, kbLeft, kbRight);
    buttons |= Toward(mine->Y, body->Y, kbUp, kbDown);
    if (me->CharacterId == ConeCharacter) {
        const int32_t x = body->X - ConeDistance > LeftmostX ? body->X - ConeDistance : LeftmostX;
        buttons |= Toward(mine->X, x, kbLeft, kbRight);
    }
    if (me->CharacterId == BowCharacter) {
        const int32_t x = body->X - BowDistance > LeftmostX ? body->X - BowDistance : LeftmostX;
        buttons |= Toward(mine->X, x, kbLeft, kbRight);
    }
    return buttons;
}
