// The base of every sprite behaviour and the hit tests behaviours share.
#pragma once
#include <cstdint>

struct TSpriteData;
class TPlayerBase;

// Behaviours hold no per-sprite state: one object serves every record that points to it.
class TSpriteBase {
public:
    virtual ~TSpriteBase() = default;
    virtual void Move(int32_t index) = 0;
    // Whether candidate record a hits querying record b; boxes that only touch do not.
    virtual bool HitTest(int32_t a, int32_t b);

    // Record a is a beam along the first segment of its polyline Image.
    bool HitTestBeam(int32_t a, int32_t b) const;
    // Record a is a circle of radius HitRight around its position.
    bool HitTestRound(int32_t a, int32_t b) const;
};

// What behaviours share. The world's record at index (record 0 is the scratch record), null
// outside the records or without a world.
TSpriteData* Record(int32_t index);
// The record a field names: null for 0, which names none, and outside the records.
TSpriteData* LiveRecord(int32_t index);
// Players[n], null for another n or a missing player.
TPlayerBase* PlayerOf(int32_t n);
// Nothing without sound effects.
void PlaySound(int32_t slot);
