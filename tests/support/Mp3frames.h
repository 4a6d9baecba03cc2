// MPEG-1 Layer III frames made by hand, there being no encoder on the build machine: silent ones
// (side information and main data all zero) and tone ones, whose every granule holds a single
// spectral line, the least that makes the decoder put out a sound.
#pragma once
#include <cstdint>
#include <string>

struct TMp3FrameKind {
    int Rate = 44100; // 44100, 48000 or 32000
    bool Mono = false;
    bool Tone = false;
};

// Samples a frame holds per channel, whatever its rate.
const int Mp3FrameSamples = 1152;

// Sets bits most significant first in a zeroed frame.
class TMp3BitWriter {
public:
    TMp3BitWriter(std::string& bytes, size_t startByte) : Bytes(bytes), Bit(startByte * 8) {}
    void Put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; i--) {
            if ((value >> i) & 1)
                Bytes[Bit / 8] = char(uint8_t(Bytes[Bit / 8]) | (0x80 >> (Bit % 8)));
            Bit++;
        }
    }
    size_t Position() const { return Bit; }

private:
    std::string& Bytes;
    size_t Bit;
};

// One unpadded frame at 128 kbit/s: 144 * 128000 / rate bytes (417 at 44100 Hz).
inline std::string Mp3Frame(const TMp3FrameKind& kind)
{
    const int bitrate = 128000;
    const uint32_t gain = 200; // 210 would put the line at full scale
    int rateBits = kind.Rate == 48000 ? 1 : kind.Rate == 32000 ? 2 : 0;
    std::string frame(size_t(144 * bitrate / kind.Rate), '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB); // MPEG-1, Layer III, no CRC
    frame[2] = char(0x90 | rateBits << 2);
    frame[3] = char(kind.Mono ? 0xC4 : 0x04); // single channel or plain stereo, original
    if (!kind.Tone)
        return frame;

    int channels = kind.Mono ? 1 : 2;
    TMp3BitWriter side(frame, 4);
    side.Put(0, 9);                 // main data right after the side information
    side.Put(0, kind.Mono ? 5 : 3); // private bits
    side.Put(0, 4 * channels);      // scale factor sharing
    for (int granule = 0; granule < 2; granule++) {
        for (int channel = 0; channel < channels; channel++) {
            side.Put(3, 12);   // no scale factors, one Huffman pair
            side.Put(1, 9);    // one pair of big values
            side.Put(gain, 8);
            side.Put(0, 4);    // scale factors of length 0
            side.Put(0, 1);    // long blocks
            side.Put(1, 5);    // region 0 by table 1
            side.Put(0, 5);
            side.Put(0, 5);
            side.Put(0, 4);    // region sizes
            side.Put(0, 3);
            side.Put(0, 3);    // preflag, scale factor scale, count1 table
        }
    }
    TMp3BitWriter main(frame, side.Position() / 8);
    for (int i = 0; i < 2 * channels; i++)
        main.Put(0x2, 3); // table 1 codes (1, 0) as "01"; then the sign, plus
    return frame;
}

inline std::string Mp3Frames(int count, const TMp3FrameKind& kind)
{
    std::string frame = Mp3Frame(kind);
    std::string bytes;
    for (int i = 0; i < count; i++)
        bytes += frame;
    return bytes;
}

// A tone of toneFrames frames at 44100 Hz, then silentFrames silent ones.
inline std::string Mp3ToneThenSilence(int toneFrames, int silentFrames)
{
    TMp3FrameKind tone;
    tone.Tone = true;
    return Mp3Frames(toneFrames, tone) + Mp3Frames(silentFrames, TMp3FrameKind());
}
