// The world object: settings and per-game values that the whole game reads.
#pragma once
#include <cstdint>

#include "Mymath.h"

// A polyline the world draws; its points lie in the world's point pool.
struct TPolyLine {
    TMyPoint* Points;
    int32_t Count;
    uint32_t Color;      // COLORREF
    uint32_t EdgeColor;  // COLORREF; 0 draws no edges
    int32_t Width;       // pen width in pixels
};

class TGameObj {
public:
    TGameObj();

    int8_t Difficulty = 1;      // 0 Easy, 1 Normal, 2 Expert
    int32_t PlayerCount = 1;    // 1 or 2, for the running game
    int32_t Language = 0;       // 0 Japanese, 1 German, 2 Chinese
    int32_t ShowBuffer = 0;     // non-zero shows the network key-buffer counters
    int32_t BG = 0;             // background detail: 0 none, 1 light, 2 full
    int32_t ScrollX = 0;        // background scroll of the current frame, 1/128 px per frame
    int32_t ScrollY = 0;
    int32_t FrameSkip = 0;      // frames whose drawing is to be skipped
    int32_t FrameResolution = 60; // network input rate
    uint8_t Result = 0;         // how a stage ended: 0 none, 1 aborted, 2 cleared or decided
};
