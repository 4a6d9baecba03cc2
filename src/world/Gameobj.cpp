#include "Gameobj.h"

#include <algorithm>

#include "Ddrawobj.h"
#include "Globals.h"

namespace {

const int32_t LastRecord = 999;
const int32_t FrameWidth = 512;
const int32_t FrameHeight = 384;
const int32_t FlashIntensity = 256;
const uint8_t FlashPhase = 0x80;
const uint8_t BaseModeMask = 0x3f;

// Whole pixels of a 1/128 px value, rounded down as an arithmetic shift would.
int32_t Pixels(int64_t value)
{
    int64_t q = value / 128;
    if (value % 128 < 0)
        q--;
    return int32_t(q);
}

// Records carry whatever their behaviours wrote; wrap instead of overflowing.
int32_t WrapAdd(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
}

bool IsPlainMode(uint8_t mode)
{
    return mode <= 9 || (mode >= 11 && mode <= 13);
}

// The flash and blink phases step the same on drawn and skipped frames.
uint8_t NextMode(uint8_t mode)
{
    if (IsPlainMode(mode))
        return mode;
    if (!(mode & FlashPhase))
        return uint8_t(mode | FlashPhase);
    return uint8_t(mode & BaseModeMask);
}

bool ValidGroup(int32_t group)
{
    return group >= 0 && group < GroupCount;
}

}  // namespace

TGameObj::TGameObj()
{
    for (int32_t g = 0; g < GroupCount; g++)
        FirstSlot[g] = LastRecord;
    for (int32_t i = 0; i < SentinelIndex; i++) {
        SlotGroup[i] = 0;
        SlotSerial[i] = 0;
        SlotUsed[i] = 0;
    }
}

void TGameObj::ResetSprites()
{
    DefaultRecord.DrawMode = 0;

    Sprites[SentinelIndex] = DefaultRecord;
    Sprites[SentinelIndex].Behavior = &Sentinel;
    Sprites[SentinelIndex].Type = SentinelType;

    SerialCounter = 1001;

    for (int32_t i = 0; i < SentinelIndex; i++) {
        Sprites[i] = DefaultRecord;
        SlotGroup[i] = 0;
        SlotSerial[i] = i + 1;
        SlotUsed[i] = 0;
    }

    for (int32_t g = 0; g < GroupCount; g++) {
        FirstSlot[g] = LastRecord;
        FreeSlots[g].clear();
    }

    NextSlot = 1;
}

void TGameObj::AllocGroup(int32_t group, int32_t count)
{
    if (!ValidGroup(group) || NextSlot > LastRecord)
        return;
    FirstSlot[group] = NextSlot;
    // Past the last record nothing more is reserved, so no index is handed out twice.
    for (int32_t n = 0; n < count && NextSlot <= LastRecord; n++) {
        FreeSlots[group].push_back(NextSlot);
        NextSlot++;
    }
}

void TGameObj::SortGroupSlots(int32_t group)
{
    if (!ValidGroup(group))
        return;
    std::sort(FreeSlots[group].begin(), FreeSlots[group].end());
}

int32_t TGameObj::CreateSprite(const TSpriteData* source, int32_t group, int32_t x, int32_t y)
{
    if (!source || !ValidGroup(group) || FreeSlots[group].empty())
        return 0;
    int32_t i = FreeSlots[group].back();
    FreeSlots[group].pop_back();

    SlotGroup[i] = group;

    Sprites[i] = *source;
    Sprites[i].X = x;
    Sprites[i].Y = y;

    SlotSerial[i] = SerialCounter;
    SerialCounter = WrapAdd(SerialCounter, 1);
    if (SerialCounter == 0)
        SerialCounter = 1;  // 0 means released
    SlotUsed[i] = 1;
    return i;
}

int32_t TGameObj::ReleaseSprite(int32_t index)
{
    if (index < 0 || index > LastRecord)
        return index;
    if (index != 0) {
        if (!SlotUsed[index])
            return index;
        // The stack had room for this index when it was handed out.
        FreeSlots[SlotGroup[index]].push_back(index);
        SlotUsed[index] = 0;
    }
    Sprites[index] = DefaultRecord;
    SlotSerial[index] = 0;
    return index;
}

int32_t TGameObj::FreeCount(int32_t group) const
{
    return ValidGroup(group) ? int32_t(FreeSlots[group].size()) : 0;
}

void TGameObj::DrawRecord(const TSpriteData& sprite) const
{
    TDDrawObj* display = DDraw;
    int32_t s = WrapAdd(sprite.Image, sprite.Frame);
    int32_t x = Pixels(sprite.X);
    int32_t y = Pixels(sprite.Y);
    uint8_t mode = sprite.DrawMode;

    switch (mode) {
    case 0:
    case 1:
        return;
    case 2:
        display->UnlockBack();
        display->Draw(s, x, y);
        return;
    case 3:
        display->UnlockBack();
        display->DrawOpaque(s, x, y);
        return;
    case 4:
        display->UnlockBack();
        display->DrawScaled(s, x, y, sprite.Param, sprite.Param);
        return;
    case 5:
        display->UnlockBack();
        display->DrawScaled(s, x, y, sprite.Work3, sprite.Work4);
        return;
    case 6:
        display->UnlockBack();
        display->DrawJitter(s, x, y, sprite.Param);
        return;
    case 7:
        display->DrawAlpha(s, x, y, sprite.Param);
        return;
    case 8:
        display->DrawAdd(s, x, y, sprite.Param);
        return;
    case 9:
        display->DrawColorMask(s, x, y, sprite.Param, uint16_t(sprite.Work2));
        return;
    case 11:
        if (s >= 0 && s < int32_t(PolyLines.size()) && PolyLines[size_t(s)].Points) {
            display->UnlockBack();
            display->DrawPolyline(PolyLines[size_t(s)]);
        }
        return;
    case 12:
        // No text slots yet: drawn as an empty slot.
        return;
    case 13: {
        TFrameRect rect;
        rect.X = Pixels(int64_t(sprite.X) + sprite.HitLeft);
        rect.Y = Pixels(int64_t(sprite.Y) + sprite.HitTop);
        rect.Width = Pixels(int64_t(sprite.HitRight) - sprite.HitLeft);
        rect.Height = Pixels(int64_t(sprite.HitBottom) - sprite.HitTop);
        display->UnlockBack();
        display->FillRectBlend(rect, sprite.Param, uint16_t(sprite.Work2));
        return;
    }
    default:
        if (!(mode & FlashPhase)) {
            display->DrawAdd(s, x, y, FlashIntensity);
        } else {
            display->UnlockBack();
            display->Draw(s, x, y);
        }
        return;
    }
}

void TGameObj::DrawSprites()
{
    if (FrameSkip > INT32_MIN)
        FrameSkip--;
    bool drawn = FrameSkip <= 0 && DDraw;

    for (int32_t i = 1; i <= LastRecord; i++) {
        TSpriteData& sprite = Sprites[i];
        if (sprite.DrawMode == 0)
            continue;
        if (drawn)
            DrawRecord(sprite);
        sprite.DrawMode = NextMode(sprite.DrawMode);
        sprite.X = WrapAdd(sprite.X, sprite.VX);
        sprite.Y = WrapAdd(sprite.Y, sprite.VY);
        sprite.Age = WrapAdd(sprite.Age, 1);
    }

    if (drawn)
        DDraw->UnlockBack();
}

bool TGameObj::Hits(int32_t a, int32_t b) const
{
    const TSpriteData& candidate = Sprites[a];
    if (!candidate.Behavior)
        return false;
    if (!(Sprites[b].HitMask & candidate.Type))
        return false;
    return candidate.Behavior->HitTest(a, b);
}

int32_t TGameObj::FindHit(int32_t start, int32_t target) const
{
    if (target < 0 || target > SentinelIndex)
        return -1;
    // The sentinel ends the scan even for a mask it does not match.
    for (int32_t a = std::max(start, 0); a <= SentinelIndex; a++) {
        if (Hits(a, target))
            return a < SentinelIndex ? a : -1;
    }
    return -1;
}

int32_t TGameObj::FindHitInRange(int32_t start, int32_t end, int32_t target) const
{
    if (target < 0 || target > SentinelIndex)
        return -1;
    int32_t last = std::min(end, SentinelIndex);
    for (int32_t a = std::max(start, 0); a < last; a++) {
        if (Hits(a, target))
            return a;
    }
    return -1;
}

bool TGameObj::IsOffScreen(int32_t index) const
{
    if (index < 0 || index > SentinelIndex)
        return true;
    const TSpriteData& sprite = Sprites[index];
    int32_t w = DDraw ? DDraw->SlotWidth(sprite.Image) : 0;
    int32_t h = DDraw ? DDraw->SlotHeight(sprite.Image) : 0;
    int64_t x = Pixels(sprite.X);
    int64_t y = Pixels(sprite.Y);
    int64_t hw = w >> 1;
    int64_t hh = h >> 1;

    if (x - hw > FrameWidth || x + hw <= 0)
        return true;
    if (y - hh > FrameHeight || y + hh <= 0)
        return true;
    return false;
}
