// A menu screen's surroundings: the headless display and world, the sound effects with the
// cursor and click sounds loaded (silent, counted), and player 1's reader on a fake keyboard.
#pragma once
#include "platform/Audio.h"
#include "platform/Input.h"
#include "shell/Dsoundobj.h"
#include "shell/Globals.h"
#include "shell/Keyinputex.h"
#include "shell/Soundslot.h"
#include "support/Codefont.h"
#include "support/Worlddisplay.h"

#include <memory>
#include <string>
#include <utility>

class TMenuScreenTest : public TWorldDisplayTest {
protected:
    void SetUp() override
    {
        TWorldDisplayTest::SetUp();
        UseSilentAudio(&Audio);
        Sound.reset(new TDSoundObj);
        ASSERT_TRUE(Sound->Create(nullptr));
        Folder.Write("beep.wav", Wav());
        ASSERT_EQ(Sound->LoadFile(CursorSound, Folder.File("beep.wav")), "Success");
        ASSERT_EQ(Sound->LoadFile(ClickSound, Folder.File("beep.wav")), "Success");
        DSound = Sound.get();
        SetInputSource(&Keys);
        Reader.reset(new TKeyInputEx);
        Reader->Init(0);
        KeyInput1 = Reader.get();
    }

    void TearDown() override
    {
        KeyInput1 = nullptr;
        Reader.reset();
        SetInputSource(nullptr);
        DSound = nullptr;
        Sound.reset();
        UseSilentAudio(nullptr);
        TWorldDisplayTest::TearDown();
    }

    int Plays(int32_t slot) const { return Audio.Plays[slot]; }

    // A mono 16-bit sound of four samples.
    static std::string Wav()
    {
        auto u16 = [](uint32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
        auto u32 = [&](uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); };
        const std::string fmt = u16(1) + u16(1) + u32(22050) + u32(44100) + u16(2) + u16(16);
        const std::string data(8, '\x10');
        const std::string chunks = "fmt " + u32(uint32_t(fmt.size())) + fmt + "data" + u32(uint32_t(data.size())) + data;
        return "RIFF" + u32(uint32_t(4 + chunks.size())) + "WAVE" + chunks;
    }

    TSilentAudioRecord Audio;
    std::unique_ptr<TDSoundObj> Sound;
    TFakeInput Keys;
    std::unique_ptr<TKeyInputEx> Reader;
};

// One screen of type TScreen on those surroundings, written in the code font.
template <class TScreen>
class TMenuScreenOf : public TMenuScreenTest {
protected:
    TMenuScreenOf()
    {
        Folder.Write("font.bmp", CodeFontBmp());
        FontFile = Folder.File("font.bmp");
    }
    void TearDown() override
    {
        Screen.reset();
        TMenuScreenTest::TearDown();
    }

    void Start()
    {
        Screen.reset(new TScreen);
        Screen->Init(0);
    }
    int32_t Run() { return Screen->Run(&Window); }
    void Settle()
    {
        for (int i = 0; i < 8; i++)
            ASSERT_EQ(Run(), 0);
    }
    // The first nonzero result within limit frames, and the frame it came on.
    std::pair<int32_t, int> Answer(int limit = 20)
    {
        for (int n = 1; n <= limit; n++) {
            const int32_t result = Run();
            if (result != 0)
                return {result, n};
        }
        return {0, limit};
    }
    std::string TextAt(int32_t x, int32_t y)
    {
        return ReadCodeText([this](int32_t px, int32_t py) { return FramePixel(px, py) == 0xFFFF; }, x, y);
    }

    std::unique_ptr<TScreen> Screen;
};
