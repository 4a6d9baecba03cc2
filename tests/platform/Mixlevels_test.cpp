// What a player hears, in numbers: the songs as the synthesizer renders them, the effects and
// voices as the game loads them, and a busy moment of both through the device's mix.
#include "platform/Midiplayer.h"
#include "platform/Mixer.h"
#include "platform/Resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const Songs[] = {"title", "playerselect", "stage1", "stage2", "stage2main", "stage5", "boss1",
    "bossbubble", "pinch", "ranking", "nameentry"};
// Long enough for every song's first pass to be heard in full or nearly.
const int SongSeconds = 30;

double Db(double rms) { return 20 * std::log10(std::max(rms, 1e-9) / 32768); }

double Rms(const std::vector<int16_t>& samples)
{
    double sum = 0;
    for (int16_t s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

std::vector<int16_t> RenderSong(TMidiPlayer& player, const char* name, int seconds)
{
    const TProgramResource* song = FindProgramResource("MIDI", name);
    EXPECT_NE(song, nullptr) << name;
    std::vector<int16_t> samples;
    if (!song)
        return samples;
    int32_t handle = 0;
    EXPECT_EQ(player.LoadMemory(handle, song->Data, song->Size), MidiOk) << name;
    EXPECT_EQ(player.Play(handle), MidiOk) << name;
    samples.resize(size_t(seconds) * MusicRate * MusicChannels);
    for (size_t done = 0; done < samples.size(); done += 1024 * MusicChannels)
        RenderMusic(samples.data() + done, int32_t(std::min<size_t>(1024, (samples.size() - done) / MusicChannels)));
    player.Stop();
    player.Free(handle);
    return samples;
}

// The effect slots in the game's order, the voice of slot 16 and the four a heroine loads after.
const char* const Slots[AudioChannels] = {"bomb1", "gameover", "damage", "get_item", "gauge_max", "ouch", "eshot1",
    "explosion", "crystal_hit", "fairy", "laser1", "laser2", "tame", "cursor", "click", "crystal", "bye",
    "AngelBow", "BowHit", "Ahya", "onegai"};
const char* const Voices[] = {"bye", "AngelBow", "Ahya", "onegai"};
// What plays many times a second while a stage is busy: a hit, an enemy's shot, a reflected shot,
// a crystal. And what is rare and must stand out: a burst, the heroine hurt, the game over, a voice.
const char* const Frequent[] = {"damage", "eshot1", "crystal_hit", "crystal"};
const char* const Rare[] = {"explosion", "ouch", "gameover"};

struct TSound {
    // As the mix plays it: stereo at its rate.
    std::vector<int16_t> Samples;
    double Db = 0;
};

uint32_t Le(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = (v << 8) | p[i];
    return v;
}

// A 16-bit PCM wave, mono or stereo at any rate, held and repeated to the mix's stereo at 44100.
bool ReadSound(const uint8_t* data, size_t size, TSound& sound)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    uint32_t channels = 0, rate = 0, bits = 0;
    const uint8_t* samples = nullptr;
    size_t bytes = 0;
    for (size_t pos = 12; pos + 8 <= size;) {
        size_t chunk = std::min<size_t>(Le(data + pos + 4, 4), size - pos - 8);
        if (std::memcmp(data + pos, "fmt ", 4) == 0 && chunk >= 16) {
            channels = Le(data + pos + 10, 2);
            rate = Le(data + pos + 12, 4);
            bits = Le(data + pos + 22, 2);
        } else if (std::memcmp(data + pos, "data", 4) == 0) {
            samples = data + pos + 8;
            bytes = chunk;
        }
        pos += 8 + chunk + (chunk & 1);
    }
    if (!samples || bits != 16 || (channels != 1 && channels != 2) || rate == 0)
        return false;
    const size_t frames = bytes / (2 * channels);
    const size_t out = size_t(double(frames) * MusicRate / rate);
    double power = 0;
    for (size_t f = 0; f < frames * channels; f++) {
        double v = int16_t(Le(samples + 2 * f, 2));
        power += v * v;
    }
    sound.Db = Db(std::sqrt(power / double(std::max<size_t>(1, frames * channels))));
    sound.Samples.resize(out * MusicChannels);
    for (size_t f = 0; f < out; f++) {
        size_t from = std::min(frames - 1, size_t(double(f) * rate / MusicRate));
        for (int c = 0; c < MusicChannels; c++)
            sound.Samples[f * MusicChannels + size_t(c)] =
                int16_t(Le(samples + 2 * (from * channels + (channels == 2 ? size_t(c) : 0)), 2));
    }
    return true;
}

// Every effect the game loads from its folder and every voice it carries, by name.
std::map<std::string, TSound> LoadSounds()
{
    std::map<std::string, TSound> sounds;
    for (const char* name : Slots) {
        bool voice = std::find_if(std::begin(Voices), std::end(Voices),
                         [&](const char* v) { return std::strcmp(v, name) == 0; }) != std::end(Voices);
        std::vector<uint8_t> bytes;
        std::ifstream file(std::string(LMV_GAME_DIR) + "/se/" + name + ".wav", std::ios::binary);
        if (file)
            bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (bytes.empty() || (voice && std::strcmp(name, "AngelBow") != 0)) {
            const TProgramResource* resource = FindProgramResource("WAVE", name);
            if (resource)
                bytes.assign(resource->Data, resource->Data + resource->Size);
        }
        TSound sound;
        EXPECT_TRUE(ReadSound(bytes.data(), bytes.size(), sound)) << name;
        sounds[name] = sound;
        // The spoken battle cry is carried too, apart from the effect file of the same name.
        if (std::strcmp(name, "AngelBow") == 0) {
            const TProgramResource* resource = FindProgramResource("WAVE", name);
            TSound spoken;
            EXPECT_TRUE(resource && ReadSound(resource->Data, resource->Size, spoken)) << name;
            sounds["AngelBow voice"] = spoken;
        }
    }
    return sounds;
}

double SongDb(const std::vector<int16_t>& samples, float level) { return Db(Rms(samples) * level); }

} // namespace

TEST(MixLevelsTest, SongsPlayAtOneLoudness)
{
    TMidiPlayer player;
    ASSERT_EQ(player.Open(DefaultSoundFont), MidiOk);
    ASSERT_EQ(player.WaitUntilLoaded(), MidiOk);
    ASSERT_EQ(player.Reset(mrGs), MidiOk);
    double least = 0, most = -200;
    for (const char* name : Songs) {
        std::vector<int16_t> samples = RenderSong(player, name, SongSeconds);
        // As the mix plays it, at the synthesizer's level: near what a CD or MP3 track plays at.
        double db = SongDb(samples, player.Level());
        EXPECT_GT(db, -21.0) << name;
        EXPECT_LT(db, -15.0) << name;
        least = std::min(least, db);
        most = std::max(most, db);
        // The 16-bit samples leave the synthesizer unclipped: the mix limits, not the synthesizer.
        int peak = 0;
        for (int16_t s : samples)
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_LT(peak, 32767) << name;
    }
    EXPECT_LE(most - least, 4.0);
}

TEST(MixLevelsTest, EffectsStandUnderAndAroundTheMusic)
{
    TMidiPlayer player;
    ASSERT_EQ(player.Open(DefaultSoundFont), MidiOk);
    ASSERT_EQ(player.WaitUntilLoaded(), MidiOk);
    const double song = SongDb(RenderSong(player, "stage1", 20), player.Level());
    std::map<std::string, TSound> sounds = LoadSounds();
    ASSERT_EQ(sounds.size(), size_t(AudioChannels + 1));
    for (const auto& sound : sounds) {
        // None drowns the music, none is lost under it.
        EXPECT_GT(sound.second.Db - song, -10.0) << sound.first;
        EXPECT_LT(sound.second.Db - song, 6.0) << sound.first;
    }
    double loudestFrequent = -200;
    for (const char* name : Frequent) {
        EXPECT_LT(sounds[name].Db - song, -3.0) << name;
        loudestFrequent = std::max(loudestFrequent, sounds[name].Db);
    }
    for (const char* name : Rare)
        EXPECT_GE(sounds[name].Db, loudestFrequent + 5) << name;
    for (const char* name : Voices)
        EXPECT_GE(sounds[name == std::string("AngelBow") ? "AngelBow voice" : name].Db, loudestFrequent + 5) << name;
}

// A busy moment, worse than play brings: the stage song, every slot started at once every two
// seconds, and in between the frequent effects as fast as the game could start them.
TEST(MixLevelsTest, BusyMomentNeverClips)
{
    TMidiPlayer player;
    ASSERT_EQ(player.Open(DefaultSoundFont), MidiOk);
    ASSERT_EQ(player.WaitUntilLoaded(), MidiOk);
    const int seconds = 10;
    std::vector<int16_t> music = RenderSong(player, "stage1", seconds);
    const double song = SongDb(music, player.Level());
    std::map<std::string, TSound> sounds = LoadSounds();

    TMix mix;
    const int period = 1024;
    std::vector<int16_t> out(music.size());
    const size_t frames = music.size() / MusicChannels;
    for (size_t done = 0, tick = 0; done < frames; done += period, tick++) {
        for (int slot = 0; slot < AudioChannels; slot++) {
            const TSound& sound = sounds[Slots[slot]];
            bool frequent = std::find_if(std::begin(Frequent), std::end(Frequent), [&](const char* f) {
                return std::strcmp(f, Slots[slot]) == 0;
            }) != std::end(Frequent);
            if (tick % 86 == 43 || (frequent && tick % 2 == 0) || (slot < 12 && tick % 9 == 0))
                mix.Start(slot, sound.Samples.data(), sound.Samples.size() / MusicChannels);
        }
        int32_t n = int32_t(std::min<size_t>(period, frames - done));
        mix.Mix(music.data() + done * MusicChannels, out.data() + done * MusicChannels, n, player.Level());
    }

    const int nearFull = int(32767 * std::pow(10.0, -1.0 / 20));
    int full = 0, near = 0;
    for (int16_t s : out) {
        full += s >= 32767 || s <= -32767;
        near += std::abs(int(s)) >= nearFull;
    }
    EXPECT_EQ(full, 0);
    EXPECT_EQ(near, 0);
    // Busy, but not a wall of noise over the music.
    double loudest = -200;
    const size_t second = size_t(MusicRate) * MusicChannels;
    for (size_t from = 0; from + second <= out.size(); from += second / 4)
        loudest = std::max(loudest, Db(Rms(std::vector<int16_t>(out.begin() + std::ptrdiff_t(from),
                                          out.begin() + std::ptrdiff_t(from + second)))));
    EXPECT_LT(loudest - song, 14.0);
    EXPECT_GT(loudest - song, 0.0);
}
