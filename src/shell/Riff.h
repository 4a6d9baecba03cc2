// The RIFF WAVE reader of the sound effects: the format and the samples of a wave image.
#pragma once
#include <cstddef>
#include <cstdint>

const uint16_t WaveFormatPcm = 1;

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
    bool HasSamples;
    const uint8_t* Samples;
    uint32_t SampleBytes;
};

// Walks the chunks of the size bytes of image. False when its fmt chunk is one the game cannot
// play: shorter than 16 bytes, or not PCM. An image that is no RIFF WAVE, or lacks a chunk,
// answers true with the chunk missing from wave.
bool ReadWaveImage(const uint8_t* image, size_t size, TWaveImage& wave);
