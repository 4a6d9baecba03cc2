// The sound effect slots: 0..15 hold the effects loaded from "se\" under the names below, 16 the
// voice embedded in the program; a character loads her own into the slots from 17 up.
#pragma once
#include <cstdint>

constexpr int32_t ExplosionSound = 0;
constexpr int32_t GameOverSound = 1;
constexpr int32_t DamageSound = 2;
constexpr int32_t ItemSound = 3;
constexpr int32_t GaugeFullSound = 4;
constexpr int32_t OuchSound = 5;
constexpr int32_t ShotSound = 6;
constexpr int32_t BurstSound = 7;
constexpr int32_t CrystalHitSound = 8;
constexpr int32_t FairySound = 9;
constexpr int32_t BeamSound = 10;
constexpr int32_t LaserSound = 11;
constexpr int32_t ChargeSound = 12;
constexpr int32_t CursorSound = 13;
constexpr int32_t ClickSound = 14;
constexpr int32_t CrystalSound = 15;
constexpr int32_t ByeSound = 16;
constexpr int32_t CharacterSoundFirst = 17;

constexpr int32_t EffectFileCount = 16;
// The files of slots 0..15, "se\<name>.wav".
inline constexpr const char* EffectNames[EffectFileCount] = {"bomb1", "gameover", "damage", "get_item",
    "gauge_max", "ouch", "eshot1", "explosion", "crystal_hit", "fairy", "laser1", "laser2", "tame", "cursor", "click",
    "crystal"};
