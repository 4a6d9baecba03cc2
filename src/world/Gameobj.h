// The world object: the sprite pool and its groups, the drawing pass, the images and their cache,
// and the settings and per-game values that the whole game reads.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/Ddrawobj.h"
#include "shell/Mymath.h"
#include "world/Drawmode.h"
#include "world/Spritebase.h"

class TBitmap;
class TSngDataBase;
struct TSngSegment;

// A sprite record, and a template for one; positions and sizes in 1/128 px.
struct TSpriteData {
    TSpriteBase* Behavior = nullptr;
    uint8_t DrawMode = Shown;  // 0x40 hit flash pending, 0x80 flash phase
    int32_t Image = 0;         // surface of frame 0; polyline for mode 11, text slot for mode 12
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Param = 128;  // scale, opacity, intensity or steadiness by draw mode
    int32_t VX = 0;
    int32_t VY = 0;
    int32_t Age = 0;
    int32_t Type = 0;
    int32_t HitMask = 0x4000;  // finds only the sentinel
    int32_t HitLeft = 0;
    int32_t HitTop = 0;
    int32_t HitRight = 0;  // the radius for the circle test
    int32_t HitBottom = 0;
    int32_t Frame = 0;
    int32_t Hp = 0;
    int32_t Work1 = 0;
    int32_t Work2 = 0;  // RGB565 colour of modes 9 and 13
    int32_t Work3 = 0;  // horizontal scale of mode 5
    int32_t Work4 = 0;  // vertical scale of mode 5
};

// A hit box in 1/128 px; a table in whole pixels passes its Px as the unit.
inline void SetHitBox(TSpriteData& t, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t unit = 1)
{
    t.HitLeft = left * unit;
    t.HitTop = top * unit;
    t.HitRight = right * unit;
    t.HitBottom = bottom * unit;
}

// A template as the tables give it: the default record with its image kept.
inline void ResetTemplate(TSpriteData& t, TSpriteBase* behavior)
{
    const int32_t image = t.Image;
    t = TSpriteData();
    t.Image = image;
    t.Behavior = behavior;
}

// The world's GDI text style; callers with a style of their own copy a whole one over it.
struct TTextStyle {
    TTextStyle();
    // Cut to what the field holds.
    void SetFace(const std::string& face);

    int16_t Surface = -1;      // display surface; -1 the back buffer
    uint8_t Centered = 0;      // non-zero: centred on x, y the baseline
    int32_t Color = 0xffffff;  // COLORREF
    int32_t Height = 16;
    int32_t Weight = 400;
    int32_t Escapement = 0;  // tenths of a degree
    uint8_t CharSet = 128;
    char Face[35];
    int32_t OutlineColor = 0;  // COLORREF
    int32_t Outline = 0;       // non-zero: a one-pixel outline is drawn first
};

// What to load for one image; the loader does not change it.
struct TImageLoadInfo {
    uint8_t Flags;  // 0 plain, 1 numbered series, 0x10/0x11/0x12 rotations, 0x20 mirror, 0x40 flip, 0x80 turn
    int32_t Count;  // frames of a series or rotation; width of a blank surface or drawing
    int32_t Color;  // COLORREF tint, JPEG darkness; height of a blank surface or drawing
};

constexpr int32_t SpriteCount = 1001;
constexpr int32_t SentinelIndex = 1000;
// Record 0 is the scratch record: a field holding 0 names none.
inline bool NamesRecord(int32_t index) { return index > 0 && index < SentinelIndex; }
constexpr int32_t GroupCount = 28;
constexpr int32_t SentinelType = 0x7fff;
constexpr int32_t PointPoolSize = 300;
constexpr int32_t TextSlotCount = 20;

// Background detail, in BG.
constexpr int32_t BgNone = 0;
constexpr int32_t BgLight = 1;
constexpr int32_t BgFull = 2;

class TGameObj {
public:
    // Ends every open-ended query at record 1000.
    class TSprSentinel : public TSpriteBase {
    public:
        void Move(int32_t index) override {}
        bool HitTest(int32_t a, int32_t b) override { return true; }
    };

    TGameObj();
    ~TGameObj();

    void ResetSprites();
    void AllocGroup(int32_t group, int32_t count);
    void SortGroupSlots(int32_t group);
    // The record's index, or 0 when the group has no free record.
    int32_t CreateSprite(const TSpriteData* source, int32_t group, int32_t x, int32_t y);
    int32_t ReleaseSprite(int32_t index);
    int32_t FreeCount(int32_t group) const;

    void DrawSprites();
    // -1 when nothing hits.
    int32_t FindHit(int32_t start, int32_t target) const;
    int32_t FindHitInRange(int32_t start, int32_t end, int32_t target) const;
    bool IsOffScreen(int32_t index) const;

    // The first of the loaded frames' surface ids; the same name and colour load once.
    int32_t LoadImage(const std::string& name, const TImageLoadInfo* request);
    void ReleaseImages();
    int32_t LoadSurfaces(const std::string& path, const TImageLoadInfo& request);
    // A missing or unreadable file gives an 8 x 8 white picture.
    void LoadBitmapFile(const std::string& path, TBitmap& bitmap);
    // 0, adding nothing, for a side of 0 or less.
    int32_t CreateBlankSurface(const TImageLoadInfo& request);

    // 1..20, or 0 once all are handed out.
    int32_t AllocTextSlot();
    void SetSlotText(int32_t slot, const std::string& text);
    // An empty string for a slot that does not exist.
    const std::string& SlotText(int32_t slot) const;
    void ClearPolyLinesAndTexts();
    // The new polyline's number; one that does not fit the pool shares its first points.
    int32_t AddPolyLine(TPolyLine line);
    // (0, 0) for a polyline or point that does not exist. Unused by the game here, which only
    // writes its polylines' points; kept as the pool's own operation for reading one back.
    TMyPoint GetPolyLinePoint(int32_t line, int32_t index) const;
    void SetPolyLinePoint(int32_t line, int32_t index, int32_t x, int32_t y);

    // GDI text in TextStyle; nothing when the surface gives no device context.
    void DrawText(const std::string& text, int32_t x, int32_t y);
    // Makes the face, size and glyphs of text in style ready, so that no frame pays for them.
    void PrepareText(const TTextStyle& style, const std::string& text);
    // The first byte of a double-byte character in the current language's code page.
    bool IsLeadByte(uint8_t b) const { return IsLeadByteOf(Language, b); }
    static bool IsLeadByteOf(int32_t language, uint8_t b);

    // Once per frame, after the screen has drawn and before the frame is shown.
    void UpdateTransition();
    void ResetTransition();

    TSprSentinel Sentinel;
    TSpriteData DefaultRecord;
    // Name followed by the decimal colour, to the first surface id.
    std::map<std::string, int32_t> ImageCache;
    TMyPoint PointPool[PointPoolSize];
    int32_t PointsUsed = 0;
    int32_t TextSlotsUsed = 0;
    TTextStyle TextStyle;
    std::string TextSlot[TextSlotCount];  // slot n is TextSlot[n - 1]
    int8_t Difficulty = 1;                // 0 Easy, 1 Normal, 2 Expert
    int32_t PlayerCount = 1;              // 1 or 2, for the running game
    int32_t Language = 0;                 // 0 Japanese, 1 German, 2 Chinese
    int32_t ShowBuffer = 0;               // non-zero shows the network key-buffer counters
    int32_t BG = 0;                       // background detail: 0 none, 1 light, 2 full
    int32_t ScrollX = 0;                  // background scroll of the current frame, 1/128 px per frame
    int32_t ScrollY = 0;
    int32_t FrameSkip = 0;          // frames whose drawing is to be skipped
    int32_t FrameResolution = 60;   // network input rate
    uint8_t TransitionMode = 0;     // 0 none, 1 to black, 2 to white, 3 circle wipe, 4 silhouette wipe
    int32_t TransitionLevel = 256;  // 0..256, 256 fully visible
    int32_t TransitionStep = 0;     // negative closes, positive opens
    int32_t TransitionCenterX = 0;
    int32_t TransitionCenterY = 0;
    uint8_t Result = 0;  // how a stage ended: 0 none, 1 aborted, 2 cleared or decided
    // Last in, first out; a stack grows only while its group is reserved.
    std::vector<int32_t> FreeSlots[GroupCount];
    int32_t FirstSlot[GroupCount];
    int32_t NextSlot = 1;
    int32_t SlotGroup[SentinelIndex];
    int32_t SlotSerial[SentinelIndex];  // 0 once released
    // Guards the free stacks against a second release of the same record.
    uint8_t SlotUsed[SentinelIndex];
    int32_t SerialCounter = 1001;
    std::unique_ptr<TSngDataBase> WipeOutline;  // loaded on the first silhouette wipe
    TSpriteData Sprites[SpriteCount];
    std::vector<TPolyLine> PolyLines;

private:
    bool Hits(int32_t a, int32_t b) const;
    void DrawRecord(const TSpriteData& sprite) const;
    // The frame locked for a wipe, with the bytes of a pixel and the part of it that may be
    // written; null when it cannot be locked.
    uint8_t* LockFrameForWipe(int32_t& pitch, int32_t& bytes, int32_t& width, int32_t& height);
    void CircleWipe();
    void SilhouetteWipe();
    // Reused from frame to frame by the silhouette wipe.
    std::vector<TSngSegment> WipeEdges;
};
