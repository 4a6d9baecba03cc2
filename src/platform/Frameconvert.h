// The window's picture in the pixel format its renderer's texture keeps. Uploaded as 5-6-5, a
// frame would be converted by SDL to 32 bits and then, by software GL, into its own byte order;
// here each row goes straight into the order the renderer keeps, in the colours SDL's own
// conversion gives.
#pragma once
#include <cstdint>

// The 32-bit texture format the frame is converted to: for the software renderer the window's own,
// which it then copies without converting again; otherwise R, G, B bytes in that order where the
// renderer takes them, the order GL's RGBA names and software GL keeps as it comes; otherwise the
// first 32-bit format listed; for a renderer that lists none, X, R, G, B, which SDL converts on.
uint32_t FrameTextureFormat(bool softwareRenderer, const uint32_t* formats, int count, uint32_t windowFormat);

// A 5-6-5 pixel's channels looked up on their own, where SDL's tables keep each to its bits: blue
// by the low byte's five, red by the high byte's five, green by the low byte's top three and the
// high byte's bottom three together; Order puts the bytes R, G, B, X of a pixel in the texture's.
struct TFrameChannels {
    uint8_t Blue[32];
    uint8_t Red[32];
    uint8_t GreenLow[16];
    uint8_t GreenHigh[16];
    uint8_t Order[16];
};

// Converts the longest run of whole sixteen pixels of a row on AVX2 and returns its length.
int ConvertRow565Avx2(const uint8_t* in, uint32_t* out, int count, const TFrameChannels& channels);

class TFrameConverter {
public:
    // Tables for textureFormat, a 32-bit SDL pixel format; false for any other.
    bool Prepare(uint32_t textureFormat);
    uint32_t Format() const { return TextureFormat; }

    // count 5-6-5 pixels, two bytes each, low byte first.
    void Row565(const uint8_t* in, uint32_t* out, int count) const;
    // count palette indices through colours, which Colour made.
    static void Row8(const uint8_t* in, const uint32_t colours[256], uint32_t* out, int count)
    {
        for (int x = 0; x < count; x++)
            out[x] = colours[in[x]];
    }
    // An opaque colour of the texture's format.
    uint32_t Colour(uint8_t red, uint8_t green, uint8_t blue) const;

private:
    bool PrepareChannels();

    uint32_t TextureFormat = 0;
    // SDL converts a 5-6-5 pixel through a table for each of its two bytes, whose entries together
    // are its colour: these are those tables, as SDL fills them.
    uint32_t Low[256] = {};
    uint32_t High[256] = {};
    uint32_t RedShift = 0, GreenShift = 0, BlueShift = 0, Opaque = 0;
    // The same colours by channel, where they give every pixel's colour and the processor has AVX2.
    TFrameChannels Channels = {};
    bool ByChannel = false;
};
