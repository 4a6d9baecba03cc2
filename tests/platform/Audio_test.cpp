/*
 * Checks the sound layer at three levels: the plain format check, a silent device that can be told
 * to fail, and the SDL mixer device run over SDL's dummy driver. PlaySound carries one sound
 * through create, lock, fill, unlock and play, and the mixer tests call it with different formats
 * and channels. The driver name comes from an environment variable shared by the whole process, so
 * the tests that change it save the old value and put it back.
 */
#include "platform/Audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(AudioTest, SoundFormatLimits)
{
    struct TCase {
        uint16_t Channels;
        uint32_t Rate;
        uint16_t Bits;
        uint32_t Bytes;
        uint32_t Expected;
    };
    // The rows stand at or just past the limits: 1 or 2 channels, 8 or 16 bits, rates from 100 to
    // 200000, sizes from 4 to 0x0FFFFFFF bytes. A bad channel count, rate or depth gives
    // AudioBadFormat; a bad size or a null format gives AudioInvalidParam.
    const TCase cases[] = {
        {1, 44100, 16, 1000, AudioOk},
        {2, 22050, 8, 4, AudioOk},
        {1, 100, 8, 0x0FFFFFFF, AudioOk},
        {2, 200000, 16, 8, AudioOk},
        {1, 44100, 16, 3, AudioInvalidParam},
        {1, 44100, 16, 0x10000000, AudioInvalidParam},
        {0, 44100, 16, 100, AudioBadFormat},
        {3, 44100, 16, 100, AudioBadFormat},
        {1, 44100, 24, 100, AudioBadFormat},
        {1, 44100, 0, 100, AudioBadFormat},
        {1, 99, 16, 100, AudioBadFormat},
        {1, 200001, 16, 100, AudioBadFormat},
    };
    for (const TCase& c : cases) {
        TPcmFormat format = {c.Channels, c.Rate, c.Bits};
        EXPECT_EQ(CheckSoundFormat(&format, c.Bytes), c.Expected)
            << c.Channels << " ch " << c.Rate << " Hz " << c.Bits << " bits " << c.Bytes << " bytes";
    }
    EXPECT_EQ(CheckSoundFormat(nullptr, 100), AudioInvalidParam);
}

TEST(AudioTest, SilentAudioFailsTheNamedCall)
{
    TSilentAudioRecord record;
    // Accepted calls are counted from zero: a takes 0, b takes 1 after its refused try, c meets
    // the failure at 2, and d at 3 succeeds again.
    record.FailOperation = "CreateSoundBuffer";
    record.FailIndex = 2;
    record.FailResult = AudioAllocated;
    std::unique_ptr<TAudioDevice> device = CreateSilentAudio(record);
    ASSERT_TRUE(device);
    TPcmFormat format = {1, 22050, 16};
    std::unique_ptr<TSoundBuffer> a, b, c, d;
    EXPECT_EQ(device->CreateSoundBuffer(0, &format, 100, a), AudioOk);
    // A refused format does not count as a call that could fail.
    EXPECT_EQ(device->CreateSoundBuffer(1, &format, 2, b), AudioInvalidParam);
    EXPECT_EQ(device->CreateSoundBuffer(1, &format, 100, b), AudioOk);
    EXPECT_EQ(device->CreateSoundBuffer(2, &format, 100, c), AudioAllocated);
    EXPECT_FALSE(c);
    EXPECT_EQ(device->CreateSoundBuffer(3, &format, 100, d), AudioOk);
    EXPECT_EQ(device->CreateSoundBuffer(AudioChannels, &format, 100, c), AudioInvalidParam);
    // Those of a, b and d; the failed and refused calls left nothing behind.
    EXPECT_EQ(record.LiveBuffers, 3);
}

// The real mixer over SDL's dummy driver, which needs no sound card.
class AudioMixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("SDL_AUDIODRIVER");
        HadDriver = old != nullptr;
        // Copied at once, because the pointer from getenv may not survive the setenv below.
        // HadDriver keeps an unset variable apart from an empty one, which TearDown has to restore
        // differently.
        if (old)
            SavedDriver = old;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override
    {
        if (HadDriver)
            setenv("SDL_AUDIODRIVER", SavedDriver.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

    // Makes, fills and plays a sound; false at the first step that fails.
    static bool PlaySound(TAudioDevice& device, int channel, TPcmFormat format, uint32_t bytes)
    {
        std::unique_ptr<TSoundBuffer> buffer;
        if (device.CreateSoundBuffer(channel, &format, bytes, buffer) != AudioOk || !buffer)
            return false;
        uint8_t* data = nullptr;
        uint32_t size = 0;
        if (!buffer->Lock(data, size) || size != bytes)
            return false;
        // The product wraps at a byte, so i = 9 gives 279 - 256 = 23.
        for (uint32_t i = 0; i < size; i++)
            data[i] = uint8_t(i * 31);
        if (!buffer->Unlock())
            return false;
        buffer->Play();
        buffer->Play();
        // Written again while it plays, as a second load would.
        if (!buffer->Lock(data, size) || !buffer->Unlock())
            return false;
        // The buffer is destroyed on return, right after this start, so the cleanup of a sound
        // just started is exercised too.
        buffer->Play();
        return true;
    }

    bool HadDriver = false;
    std::string SavedDriver;
};

TEST_F(AudioMixerTest, ConvertsAndPlaysEveryFormat)
{
    std::unique_ptr<TAudioDevice> device = OpenMixerAudio();
    if (!device)
        GTEST_SKIP() << "SDL has no dummy audio driver here";
    struct TCase {
        TPcmFormat Format;
        uint32_t Bytes;
    };
    // 1001 bytes at 2 a frame are 500 frames and one byte over; 1003 at 4 a frame are 250 frames
    // and three over. Four bytes is the smallest size the format check accepts.
    const TCase cases[] = {
        {{1, 44100, 16}, 4410 * 2},
        {{1, 22050, 16}, 2205 * 2},
        {{2, 44100, 16}, 4000},
        {{2, 11025, 8}, 1000},
        {{1, 100, 8}, 50},
        {{2, 200000, 16}, 4000},
        // Partial frames at the end.
        {{1, 22050, 16}, 1001},
        {{2, 8000, 16}, 1003},
        {{1, 44100, 16}, 4},
    };
    int channel = 0;
    for (const TCase& c : cases) {
        EXPECT_TRUE(PlaySound(*device, channel, c.Format, c.Bytes))
            << c.Format.Channels << " ch " << c.Format.SamplesPerSec << " Hz " << c.Format.BitsPerSample << " bits";
        // Wraps to stay below AudioChannels, which is itself refused as a channel number.
        channel = (channel + 1) % AudioChannels;
    }
    // Every slot has a channel of its own.
    EXPECT_TRUE(PlaySound(*device, AudioChannels - 1, {1, 44100, 16}, 100));
}

TEST_F(AudioMixerTest, RefusesWhatItCannotPlay)
{
    std::unique_ptr<TAudioDevice> device = OpenMixerAudio();
    if (!device)
        GTEST_SKIP() << "SDL has no dummy audio driver here";
    std::unique_ptr<TSoundBuffer> buffer;
    TPcmFormat format = {1, 44100, 24};
    EXPECT_EQ(device->CreateSoundBuffer(0, &format, 300, buffer), AudioBadFormat);
    EXPECT_EQ(device->CreateSoundBuffer(0, nullptr, 300, buffer), AudioInvalidParam);
    format = {1, 44100, 16};
    EXPECT_EQ(device->CreateSoundBuffer(-1, &format, 300, buffer), AudioInvalidParam);
    EXPECT_EQ(device->CreateSoundBuffer(AudioChannels, &format, 300, buffer), AudioInvalidParam);
    // A large sound at a low rate would grow past what the mixer holds once converted.
    format = {1, 100, 8};
    // The format check accepts this same size and rate, so the refusal comes later, from the
    // conversion: at 100 bytes a second this is about 31 days of sound.
    EXPECT_EQ(device->CreateSoundBuffer(0, &format, 0x0FFFFFFF, buffer), AudioOutOfMemory);
    EXPECT_FALSE(buffer);
}

TEST_F(AudioMixerTest, TwoDevicesShareTheMixer)
{
    // The music back ends open the mixer too: closing one user must leave the other playing.
    std::unique_ptr<TAudioDevice> first = OpenMixerAudio();
    if (!first)
        GTEST_SKIP() << "SDL has no dummy audio driver here";
    std::unique_ptr<TAudioDevice> second = OpenMixerAudio();
    ASSERT_TRUE(second);
    second.reset();
    EXPECT_TRUE(PlaySound(*first, 0, {1, 22050, 16}, 2000));
}

TEST(AudioTest, NoDriverNoDevice)
{
    const char* old = std::getenv("SDL_AUDIODRIVER");
    std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    EXPECT_FALSE(OpenMixerAudio());
    TSilentAudioRecord record;
    // The record is used in place of SDL, whose driver name is still the bad one, and it is
    // consulted at each open: setting NoDevice afterwards is enough to make the next open fail.
    UseSilentAudio(&record);
    EXPECT_TRUE(OpenAudioDevice());
    record.NoDevice = true;
    EXPECT_FALSE(OpenAudioDevice());
    // Must come before record goes out of scope, or the global setting would point to a dead
    // object. The checks above are EXPECT and not ASSERT, so a failure still reaches this and the
    // restoring of the variable.
    UseSilentAudio(nullptr);
    if (old)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

} // namespace
