// A world drawing into a headless 512 x 384 frame: a step clock, a temporary folder, the display
// and the world set as the global ones. A derived test picks the desktop format and the font in
// its constructor, before SetUp runs.
#pragma once
#include "platform/Clock.h"
#include "platform/Surface.h"
#include "platform/Window.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "support/Stepclock.h"
#include "support/Tempfolder.h"
#include "world/Gameobj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

class TWorldDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Waits on the frame pacing read the clock until their deadline.
        Clock.PerTick = 1;
        SetClockSource(&Clock);
        SavedFont = FontPath;
        FontPath = FontFile.empty() ? Folder.File("nofont.bmp") : FontFile;
        Window.ClientWidth = 512;
        Window.ClientHeight = 384;
        Window.Display.Desktop = Desktop;
        Display.reset(new TDDrawObj);
        const TDisplaySetting windowed = {1, 0, 0, 640, 480, 16};
        ASSERT_EQ(Display->Initialize(&Window, 512, 384, windowed), "Success");
        World.reset(new TGameObj);
        DDraw = Display.get();
        GameObj = World.get();
    }

    void TearDown() override
    {
        GameObj = nullptr;
        DDraw = nullptr;
        World.reset();
        Display.reset();
        FontPath = SavedFont;
        SetClockSource(nullptr);
    }

    // The back buffer's pixel as stored, whatever its depth.
    uint32_t FramePixel(int32_t x, int32_t y)
    {
        Display->UnlockBack();
        TSurface* back = Display->Back;
        const uint8_t* at = back->Bits() + size_t(y) * size_t(back->Pitch()) + size_t(x) * back->BytesPerPixel();
        uint32_t value = 0;
        std::memcpy(&value, at, back->BytesPerPixel());
        return value;
    }

    TPixelFormat Desktop = PixelFormat565;
    std::string FontFile;  // empty: a font that is missing

    TStepClock Clock;
    TTempFolder Folder;
    THeadlessWindow Window;
    std::unique_ptr<TDDrawObj> Display;
    std::unique_ptr<TGameObj> World;
    std::string SavedFont;
};
