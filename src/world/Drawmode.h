// What the sprite pass does with a record, by its DrawMode. Any other mode flashes: the sprite pass
// draws the picture added at full strength, sets bit 0x80, and the next frame draws it plainly.
#pragma once
#include <cstdint>

constexpr uint8_t FreeMode = 0;  // neither drawn nor moved
constexpr uint8_t Hidden = 1;    // moved and aged, not drawn
constexpr uint8_t Shown = 2;     // drawn with its colour key
constexpr uint8_t Opaque = 3;
constexpr uint8_t Scaled = 4;         // by Param both ways
constexpr uint8_t Stretched = 5;      // by Work3 across and Work4 down
constexpr uint8_t Jittered = 6;       // row by row, each row shifted by an effects random number
constexpr uint8_t Blended = 7;        // at opacity Param
constexpr uint8_t Additive = 8;       // added at intensity Param
constexpr uint8_t ColorMasked = 9;    // in colour Work2 at strength Param
constexpr uint8_t PolyLineMode = 11;  // the polyline Image names
constexpr uint8_t TextMode = 12;      // the text of the slot Image names
constexpr uint8_t BoxMode = 13;       // the hit box filled with colour Work2 at strength Param
