#include "shell/Riff.h"

#include "platform/Bytes.h"

#include <cstring>

namespace {

const uint64_t RiffHeaderBytes = 12;
const uint64_t ChunkHeaderBytes = 8;
// The RIFF size counts from after the id and the size itself.
const uint64_t RiffSizeOffset = 8;
const uint64_t PcmFormatBytes = 16;
// The plain fields, the extension's size, valid bits, channel mask and the sub-format's GUID.
const uint64_t ExtensibleFormatBytes = 40;
const uint16_t ExtensibleExtraBytes = 22;
const uint64_t SubFormatOffset = 24;
// The GUID of a sub-format with a plain format tag: the tag in its first two bytes, then these.
const uint8_t SubFormatBase[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool IsId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

}  // namespace

bool ReadWaveImage(const uint8_t* image, size_t size, TWaveImage& wave)
{
    wave = TWaveImage();
    if (!image || size < RiffHeaderBytes || !IsId(image, "RIFF") || !IsId(image + 8, "WAVE"))
        return true;

    // Offsets in 64 bits: a chunk length near 4 GB must not wrap around to a small offset.
    uint64_t fileEnd = size;
    uint64_t riffEnd = uint64_t(ReadU32(image + 4)) + RiffSizeOffset;
    uint64_t at = RiffHeaderBytes;
    while (at < riffEnd && at + ChunkHeaderBytes <= fileEnd && !(wave.HasFormat && wave.HasSamples)) {
        const uint8_t* chunk = image + at;
        uint32_t length = ReadU32(chunk + 4);
        uint64_t body = at + ChunkHeaderBytes;
        // Departs: A chunk that claims more than the file holds would copy from past its end.
        uint64_t left = fileEnd - body;
        uint64_t present = length < left ? length : left;

        if (IsId(chunk, "fmt ") && !wave.HasFormat) {
            if (present < PcmFormatBytes)
                return false;
            const uint8_t* f = image + body;
            wave.Format.FormatTag = ReadU16(f);
            wave.Format.Channels = ReadU16(f + 2);
            wave.Format.SamplesPerSec = ReadU32(f + 4);
            wave.Format.AvgBytesPerSec = ReadU32(f + 8);
            wave.Format.BlockAlign = ReadU16(f + 12);
            wave.Format.BitsPerSample = ReadU16(f + 14);
            wave.SampleFormat = wave.Format.FormatTag;
            if (wave.Format.FormatTag == WaveFormatExtensible) {
                const bool extended = present >= ExtensibleFormatBytes && ReadU16(f + 16) >= ExtensibleExtraBytes &&
                                      std::memcmp(f + SubFormatOffset + 2, SubFormatBase, sizeof SubFormatBase) == 0;
                wave.SampleFormat = extended ? ReadU16(f + SubFormatOffset) : 0;
            }
            wave.HasFormat = true;
        } else if (IsId(chunk, "data") && !wave.HasSamples) {
            wave.HasSamples = true;
            wave.Samples = image + body;
            wave.SampleBytes = uint32_t(present);
        }
        // Chunks are padded to an even length.
        at = body + length + (length & 1u);
    }
    return true;
}
