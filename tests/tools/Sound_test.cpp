/*
 * Checks the sound files the game uses, the recipe compiler that makes effects, and the wave
 * reader. The first group reads finished files from the game folder, as raw bytes for the header
 * and through ReadWave for levels and lengths. The recipe tests write small texts into a TScratch
 * folder, run BuildSound on them and measure the result. The reader's test assembles wave files in
 * memory and passes them to ParseWave, so damaged sizes can be tried without files on disk.
 */
#include "Builders.h"
#include "Wavfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> Effects = {"bomb1", "gameover", "damage", "get_item", "gauge_max", "ouch",
    "eshot1", "explosion", "crystal_hit", "fairy", "laser1", "laser2", "tame", "cursor", "click", "crystal"};
// AngelBow is also the name of a voice. This one is read from the game's se folder, the voice from
// the resource folder.
const std::vector<std::string> BowSounds = {"AngelBow", "BowHit"};
const std::vector<std::string> Voices = {"bye", "AngelBow", "Ahya", "onegai"};

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Lowest byte first in the file, so the loop starts at the highest: 44 AC 00 00 gives 0xAC44,
// which is 44100.
uint32_t Le(const std::string& bytes, size_t at, int width)
{
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; i--)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::string EffectPath(const std::string& name)
{
    return std::string(LMV_GAME_DIR) + "/se/" + name + ".wav";
}

int Peak(const TWave& wave)
{
    // Samples are widened to int before abs, because 32768, the size of the lowest sample, does
    // not fit in 16 bits. A wave without samples has peak 0.
    int peak = 0;
    for (int16_t s : wave.Samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

const int MinusTwentyDb = 3277; // 32767 * 10^(-20/20)

// A scratch folder that disappears with the test.
struct TScratch {
    std::string Dir;
    TScratch()
    {
        // mkdtemp replaces the XXXXXX in place. When it fails Dir is left empty, and the tests
        // stop on that before writing anything.
        Dir = testing::TempDir() + "sound_test_XXXXXX";
        if (!mkdtemp(&Dir[0]))
            Dir.clear();
    }
    ~TScratch()
    {
        // rmdir takes only empty folders, so files go first, then subfolders, newest first, then
        // Dir. A path listed twice just fails to be removed the second time.
        for (const std::string& file : Files)
            std::remove(file.c_str());
        for (auto it = Folders.rbegin(); it != Folders.rend(); ++it)
            rmdir(it->c_str());
        rmdir(Dir.c_str());
    }
    // Makes at most one missing parent level. mkdir on a folder that exists fails without harm, so
    // a loop can write the same name again and replace the text.
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = Dir + "/" + name;
        const size_t slash = name.rfind('/');
        if (slash != std::string::npos) {
            Folders.push_back(Dir + "/" + name.substr(0, slash));
            mkdir(Folders.back().c_str(), 0755);
        }
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before a build reads it.
        std::ofstream(path, std::ios::binary) << text;
        Files.push_back(path);
        return path;
    }
    // Creates nothing; it lists a file that the code under test is about to write, so that the
    // destructor removes it.
    std::string Path(const std::string& name)
    {
        Files.push_back(Dir + "/" + name);
        return Files.back();
    }
    std::vector<std::string> Files, Folders;
};

} // namespace

TEST(SoundEffects, HaveTheCanonicalHeader)
{
    std::vector<std::string> all = Effects;
    all.insert(all.end(), BowSounds.begin(), BowSounds.end());
    for (const std::string& name : all) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadBytes(EffectPath(name));
        ASSERT_GE(bytes.size(), 46u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(Le(bytes, 4, 4), bytes.size() - 8);
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(Le(bytes, 16, 4), 16u);
        EXPECT_EQ(Le(bytes, 20, 2), 1u);  // PCM
        EXPECT_EQ(Le(bytes, 22, 2), 1u);  // mono
        EXPECT_EQ(Le(bytes, 24, 4), 44100u);
        EXPECT_EQ(Le(bytes, 28, 4), 88200u);
        EXPECT_EQ(Le(bytes, 32, 2), 2u);
        EXPECT_EQ(Le(bytes, 34, 2), 16u);
        EXPECT_EQ(bytes.substr(36, 4), "data");
        // Together with the RIFF size this holds only when the data chunk comes last and nothing
        // follows its samples.
        EXPECT_EQ(Le(bytes, 40, 4), bytes.size() - 44);
    }
}

TEST(SoundEffects, AreAudibleAndDoNotClip)
{
    std::vector<std::string> all = Effects;
    all.insert(all.end(), BowSounds.begin(), BowSounds.end());
    for (const std::string& name : all) {
        SCOPED_TRACE(name);
        TWave wave;
        std::string error;
        ASSERT_TRUE(ReadWave(EffectPath(name), wave, error)) << error;
        EXPECT_GT(Peak(wave), MinusTwentyDb);
        int clipped = 0;
        // Full scale counts on both sides of zero. Up to three such samples pass, so a lone peak
        // is not taken for clipping.
        for (int16_t s : wave.Samples)
            clipped += std::abs(static_cast<int>(s)) >= 32767;
        EXPECT_LE(clipped, 3);
    }
}

TEST(SoundEffects, AreAllDifferent)
{
    std::vector<std::string> bytes;
    for (const std::string& name : Effects)
        bytes.push_back(ReadBytes(EffectPath(name)));
    // Compares each pair once, 120 pairs for 16 names. A missing file reads as "", so two missing
    // files fail here as well.
    for (size_t a = 0; a < bytes.size(); a++)
        for (size_t b = a + 1; b < bytes.size(); b++)
            EXPECT_NE(bytes[a], bytes[b]) << Effects[a] << " and " << Effects[b] << " are the same file";
}

TEST(SoundEffects, LastAsLongAsTheirUse)
{
    const struct {
        const char* Name;
        double Shortest, Longest;
    } cases[] = {
        {"cursor", 0.0, 0.15},
        {"click", 0.0, 0.15},
        {"explosion", 0.4, 10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TWave wave;
        std::string error;
        ASSERT_TRUE(ReadWave(EffectPath(c.Name), wave, error)) << error;
        // Samples divided by rate is a time only for mono sound, which the header test demands of
        // these files.
        const double seconds = static_cast<double>(wave.Samples.size()) / wave.SampleRate;
        EXPECT_GE(seconds, c.Shortest);
        EXPECT_LE(seconds, c.Longest);
    }
}

// The noise comes from our own generator, so a rebuild writes the very same bytes.
TEST(SoundEffects, RebuildTheSameBytes)
{
    TScratch scratch;
    ASSERT_FALSE(scratch.Dir.empty());
    TBuildContext context;
    context.ContentDir = std::string(LMV_SOURCE_DIR) + "/content";
    for (const char* name : {"explosion", "BowHit"}) {
        SCOPED_TRACE(name);
        TManifestEntry entry;
        entry.Kind = "sound";
        entry.Source = std::string("sounds/") + name + ".txt";
        context.OutPath = scratch.Path(std::string(name) + ".wav");
        ASSERT_EQ(BuildSound(context, entry), "");
        EXPECT_EQ(ReadBytes(context.OutPath), ReadBytes(EffectPath(name)));
    }
}

TEST(SoundRecipe, NamesTheFileAndLineOfABadLine)
{
    const char* cases[] = {
        "tone wave=sinus from=440 dur=0.1",
        "tone wave=sine from=440",
        "tone wave=sine from=440 dur=0.1 attack=0.08 decay=0.08",
        "tone wave=sine from=abc dur=0.1",
        "tone wave=sine from=440 dur=0.1 arp=0,x@20",
        "tone wave=sine from=440 dur=0.1 colour=red",
        "volume 3",
        "seed 0",
        "loudness 3",
        "loudness",
    };
    TScratch scratch;
    ASSERT_FALSE(scratch.Dir.empty());
    for (const char* bad : cases) {
        SCOPED_TRACE(bad);
        scratch.Write("sounds/bad.txt", std::string("# a comment\ntone wave=sine from=440 dur=0.1\n") + bad + "\n");
        TBuildContext context;
        context.ContentDir = scratch.Dir;
        context.OutPath = scratch.Path("bad.wav");
        TManifestEntry entry;
        entry.Kind = "sound";
        entry.Source = "sounds/bad.txt";
        // The second BuildSound call runs only when the check fails, to show the error it got.
        EXPECT_NE(BuildSound(context, entry).find("sounds/bad.txt:3: "), std::string::npos)
            << BuildSound(context, entry);
    }
}

// A level asked by loudness sets the sound's RMS; the peak still caps it. A sine's RMS lies 3 dB
// under its peak, a square's at it.
TEST(SoundRecipe, LoudnessSetsTheRmsUnderThePeak)
{
    // Rms and Peak are the levels expected in the result. In the third case a sine at -2 would
    // need a peak near +1, so it stops at -3, the limit when a recipe names no peak, and its RMS
    // ends at -6. In the fourth the square wave reaches -6 before the peak limit of -1 matters.
    // Without a loudness line, as in the last, the peak alone sets the level.
    const struct {
        const char* Recipe;
        double Rms, Peak;
    } cases[] = {
        {"loudness -20\ntone wave=sine from=441 dur=0.5 attack=0", -20, -17},
        {"loudness -20\ntone wave=square from=441 dur=0.5 attack=0", -20, -20},
        // Asked louder than the peak lets it be: the peak holds.
        {"loudness -2\ntone wave=sine from=441 dur=0.5 attack=0", -6, -3},
        {"peak -1\nloudness -6\ntone wave=square from=441 dur=0.5 attack=0", -6, -6},
        {"peak -6\ntone wave=sine from=441 dur=0.5 attack=0", -9, -6},
    };
    TScratch scratch;
    ASSERT_FALSE(scratch.Dir.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Recipe);
        scratch.Write("sounds/level.txt", c.Recipe);
        TBuildContext context;
        context.ContentDir = scratch.Dir;
        context.OutPath = scratch.Path("level.wav");
        TManifestEntry entry;
        entry.Kind = "sound";
        entry.Source = "sounds/level.txt";
        ASSERT_EQ(BuildSound(context, entry), "");
        TWave wave;
        std::string error;
        ASSERT_TRUE(ReadWave(context.OutPath, wave, error)) << error;
        double power = 0;
        for (int16_t s : wave.Samples)
            power += static_cast<double>(s) * s;
        // 0 dB is 32768 here, so a peak of -20 dB is a sample of about 3277.
        EXPECT_NEAR(20 * std::log10(std::sqrt(power / wave.Samples.size()) / 32768), c.Rms, 0.1);
        EXPECT_NEAR(20 * std::log10(Peak(wave) / 32768.0), c.Peak, 0.1);
    }
}

TEST(Voices, AreSpokenMonoPcm)
{
    for (const std::string& name : Voices) {
        SCOPED_TRACE(name);
        TWave wave;
        std::string error;
        ASSERT_TRUE(ReadWave(std::string(LMV_RESOURCE_DIR) + "/" + name + ".wav", wave, error)) << error;
        EXPECT_EQ(wave.Channels, 1);
        EXPECT_TRUE(wave.SampleRate == 22050 || wave.SampleRate == 44100) << wave.SampleRate;
        EXPECT_GT(Peak(wave), MinusTwentyDb);
        const double seconds = static_cast<double>(wave.Samples.size()) / wave.SampleRate;
        EXPECT_GT(seconds, 0.1);
        if (name == "bye") {
            EXPECT_LE(seconds, 1.0);
        }
    }
}

// Other programs' files: odd chunks are padded, and a size that lies must not lead past the end.
TEST(WaveReader, WalksChunksWithinTheFile)
{
    auto le = [](uint32_t value, int width) {
        std::string out;
        for (int i = 0; i < width; i++)
            out += static_cast<char>(value >> (8 * i) & 0xff);
        return out;
    };
    // A 24-byte fmt chunk whose derived fields agree with each other: 22050 Hz mono at 16 bits
    // gives a frame of 2 bytes and 44100 bytes per second.
    auto fmt = [&](int format, int channels, int rate, int bits) {
        const int align = channels * bits / 8;
        return "fmt " + le(16, 4) + le(format, 2) + le(channels, 2) + le(rate, 4) + le(rate * align, 4) +
               le(align, 2) + le(bits, 2);
    };
    // The size counts "WAVE" and the chunks. A nonzero extra makes it claim more bytes than the
    // file has.
    auto riff = [&](const std::string& chunks, int extra = 0) {
        return "RIFF" + le(static_cast<uint32_t>(4 + chunks.size() + extra), 4) + "WAVE" + chunks;
    };
    const std::string samples = le(0x1234, 2) + le(0xfffe, 2);
    const std::string data = "data" + le(4, 4) + samples;
    // The size says 3, but a fourth byte pads the chunk to an even length. A reader that skips
    // only 3 bytes would look for the next chunk one byte early. The zero is added as a string of
    // its own because a literal would end at it.
    const std::string oddList = "LIST" + le(3, 4) + "abc" + std::string(1, '\0');

    // With data before fmt the samples must wait until their format is known. The huge size sits
    // in a chunk whose body starts at 44: in 32 bits 44 + 0xfffffff0 wraps to 28, back inside the
    // file, so the end must not be computed that way. The last case has 2 bytes of data where a
    // stereo frame takes 4.
    const struct {
        const char* What;
        std::string Bytes;
        bool Good;
    } cases[] = {
        {"plain", riff(fmt(1, 1, 22050, 16) + data), true},
        {"odd chunk padded before the data", riff(fmt(1, 1, 22050, 16) + oddList + data), true},
        {"data before fmt", riff(data + fmt(1, 1, 22050, 16)), true},
        {"empty", "", false},
        {"not WAVE", "RIFF" + le(4, 4) + "AVI ", false},
        {"RIFF size past the end", riff(fmt(1, 1, 22050, 16) + data, 100), false},
        {"data size past the end", riff(fmt(1, 1, 22050, 16) + "data" + le(400, 4) + samples), false},
        {"huge chunk size", riff(fmt(1, 1, 22050, 16) + "junk" + le(0xfffffff0u, 4) + data), false},
        {"8-bit", riff(fmt(1, 1, 22050, 8) + data), false},
        {"not PCM", riff(fmt(3, 1, 22050, 16) + data), false},
        {"no data", riff(fmt(1, 1, 22050, 16)), false},
        {"half a stereo frame", riff(fmt(1, 2, 22050, 16) + "data" + le(2, 4) + le(0, 2)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TWave wave;
        std::string error;
        ASSERT_EQ(ParseWave(c.Bytes, wave, error), c.Good) << error;
        if (c.Good) {
            EXPECT_EQ(wave.SampleRate, 22050);
            EXPECT_EQ(wave.Samples, (std::vector<int16_t>{0x1234, -2}));
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}
