// The RIFF WAVE reader of the sound effects: the format and the samples of a wave image.
#pragma once
#include <cstddef>
#include <cstdint>

const uint16_t WaveFormatPcm = 1;
// A fmt chunk whose samples' format is the sub-format it carries after the plain fields.
const uint16_t WaveFormatExtensible = 0xFFFE;

// The fields of a fmt chunk, as the file stores them.
struct TWaveFormat {
    uint16_t FormatTag;
    uint16_t Channels;
    uint32_t SamplesPerSec;
    uint32_t AvgBytesPerSec;
    uint16_t BlockAlign;
    uint16_t BitsPerSample;
};

// What the walk over an image found: the first fmt chunk and the first data chunk. Samples
// point into the image; their size is what the file really holds of the data chunk.
struct TWaveImage {
    bool HasFormat;
    TWaveFormat Format;
    // The format of the samples: the format tag, or an extensible chunk's sub-format; 0 when an
    // extensible chunk names none the game knows.
    uint16_t SampleFormat;
    bool HasSamples;
    const uint8_t* Samples;
    uint32_t SampleBytes;
};

// Walks the chunks of the size bytes of image. False when its fmt chunk is shorter than 16 bytes.
// An image that is no RIFF WAVE, or lacks a chunk, answers true with the chunk missing from wave.
// Whether the samples can be played is the sound buffer's to judge.
bool ReadWaveImage(const uint8_t* image, size_t size, TWaveImage& wave);
