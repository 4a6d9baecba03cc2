// The music's way out: one source at a time, pulled by the mixer's audio thread at 44100 Hz in
// 16-bit stereo and summed with the sound effects in the device's mix (Mixer.h). Where there is
// no sound device the source is never pulled, and tests pull it themselves.
#pragma once
#include <cstdint>

const int MusicRate = 44100;
const int MusicChannels = 2;

class TMusicSource {
public:
    virtual ~TMusicSource() = default;
    // Fills frames stereo frames of interleaved samples. Runs on the audio thread, under the
    // music lock; silence once there is nothing left to play.
    virtual void Render(int16_t* samples, int32_t frames) = 0;
    // What the mix multiplies the samples by: a source that renders below full level keeps its
    // peaks from saturating its 16 bits, and the mix, summing in floating point, restores it.
    virtual float Level() const { return 1.0f; }
};

// Opens the mixer for the music (shared with the sound effects); false where there is no sound
// device, and the music then stays silent.
bool OpenMusicOutput();
void CloseMusicOutput();
// Tests and headless runs keep the music off the sound card: OpenMusicOutput then answers false.
void UseSilentMusic(bool silent);

// The source the mixer pulls from now on; null plays silence. Once this returns, the previous
// source is no longer called.
void SetMusicSource(TMusicSource* source);
TMusicSource* MusicSource();

// Held while the game changes what a source plays, so that the audio thread never renders a
// source halfway changed.
class TMusicLock {
public:
    TMusicLock();
    ~TMusicLock();
    TMusicLock(const TMusicLock&) = delete;
    TMusicLock& operator=(const TMusicLock&) = delete;
};

// What the sound device mixes: the current source while the music output is open, else
// silence; answers the source's level. On the audio thread.
float RenderDeviceMusic(int16_t* samples, int32_t frames);

// Pulls frames from the current source as the mixer would (silence without one): for tests and
// headless runs.
void RenderMusic(int16_t* samples, int32_t frames);
