/*
 * Checks the parts that music back ends share, then the stream they feed and the choice of
 * language. A small back end records its stops, which shows what muting in the base class calls.
 * The music source and the locale variables are global to the process, so the tests that change
 * them put them back before they end.
 */
#include "music/Musicobj.h"

#include "platform/Locale.h"
#include "platform/Musicstream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A back end that only counts what it is asked.
class TCountingMusic : public TMusicObj {
public:
    bool Init(const std::string& folder) override { return true; }
    bool Play(int32_t id) override
    {
        // A muted back end accepts the request and leaves Current alone, which the muting test
        // relies on.
        if (Muted)
            return true;
        Current = id;
        return true;
    }
    bool Stop() override
    {
        Stops++;
        Current = -1;
        return true;
    }
    // Goes through Stop, so a halt is counted in Stops as well.
    void Halt() override { Stop(); }
    int Stops = 0;
};

TEST(MusicObjTest, StartsUnmutedWithNothingPlaying)
{
    TCountingMusic music;
    EXPECT_EQ(music.Muted, 0);
    EXPECT_EQ(music.Current, -1);
}

TEST(MusicObjTest, MutingStopsAndUnmutingStartsNothing)
{
    TCountingMusic music;
    music.Play(10);
    music.SetMute(true);
    // SetMute comes from the base class and reaches the back end through its virtual methods. The
    // count stays at 1 after unmuting, so only the muting stopped something.
    EXPECT_EQ(music.Stops, 1);
    EXPECT_EQ(music.Current, -1);
    EXPECT_EQ(music.Muted, 1);
    EXPECT_TRUE(music.Play(11));
    EXPECT_EQ(music.Current, -1);
    music.SetMute(false);
    EXPECT_EQ(music.Stops, 1);
    EXPECT_EQ(music.Current, -1);
}

TEST(MusicObjTest, TrackSections)
{
    struct Case {
        int32_t id;
        const char* section;
    };
    for (const Case& c : {Case{0, ""}, Case{1, "Yuyake"}, Case{6, "Last"}, Case{7, ""}, Case{9, ""},
             Case{10, "Title"}, Case{13, "NameEntry"}, Case{19, "Varkon"}})
        EXPECT_STREQ(BgmSection[c.id], c.section) << c.id;
    // 0 is a valid number although its section is empty: IsBgmId answers for the range, not for
    // whether there is music.
    EXPECT_TRUE(IsBgmId(0));
    EXPECT_TRUE(IsBgmId(19));
    EXPECT_FALSE(IsBgmId(20));
    EXPECT_FALSE(IsBgmId(-1));
}

// A source of a constant sample.
class TConstantSource : public TMusicSource {
public:
    void Render(int16_t* samples, int32_t frames) override
    {
        for (int32_t i = 0; i < frames * MusicChannels; i++)
            samples[i] = 1234;
    }
};

TEST(MusicStreamTest, RendersTheCurrentSourceOrSilence)
{
    // Filled with -1 so that zeros prove that RenderMusic wrote the silence itself. 32 frames
    // cover the 64 samples, two channels a frame.
    std::vector<int16_t> samples(64, -1);
    RenderMusic(samples.data(), 32);
    EXPECT_EQ(samples, std::vector<int16_t>(64, 0));

    TConstantSource source;
    SetMusicSource(&source);
    EXPECT_EQ(MusicSource(), &source);
    RenderMusic(samples.data(), 32);
    EXPECT_EQ(samples, std::vector<int16_t>(64, 1234));
    // The source is a local object, so the global pointer must be cleared before it goes away.
    SetMusicSource(nullptr);
}

TEST(LocaleTest, JapaneseComesFromTheFirstSetVariable)
{
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        uint16_t id;
    };
    // An empty variable counts as not set, and the order is LC_ALL, LC_MESSAGES, LANG. In the
    // third case "C" in LC_ALL decides, and the Japanese LANG is not looked at. Languages other
    // than Japanese give 0x409, US English.
    const Case cases[] = {
        {"", "", "ja_JP.UTF-8", 0x411},
        {"", "", "de_DE.UTF-8", 0x409},
        {"C", "", "ja_JP.UTF-8", 0x409},
        {"", "ja_JP", "en_US", 0x411},
        {"", "", "", 0x409},
    };
    std::string saved[3];
    // Tells a variable that was unset from one that was empty, so that each goes back to its
    // former state. The values are copied, as setenv may invalidate what getenv returned.
    bool wasSet[3];
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; i++) {
        wasSet[i] = std::getenv(names[i]) != nullptr;
        saved[i] = wasSet[i] ? std::getenv(names[i]) : "";
    }
    for (const Case& c : cases) {
        setenv("LC_ALL", c.all, 1);
        setenv("LC_MESSAGES", c.messages, 1);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(UserDefaultLangID(), c.id) << c.all << "|" << c.messages << "|" << c.lang;
    }
    for (int i = 0; i < 3; i++) {
        if (wasSet[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

} // namespace
