// Vector drawings: points and pen lines through them, read from .sng files and drawn into a
// surface's device context.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TDeviceContext;

// Bounded little-endian reads over bytes in memory.
struct TSngStream {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t Pos = 0;

    bool Read(void* to, size_t count);
    size_t Left() const { return Size - Pos; }
};

class TVertex {
public:
    float X = 0;
    float Y = 0;

    // False at the end of the bytes or for a coordinate that is not finite.
    bool Read(TSngStream& stream);
};

class TLine {
public:
    TLine();
    void SetDefaults();

    // False at the end of the bytes or for more indices than a line holds.
    bool Read(TSngStream& stream);
    void Draw(TDeviceContext& dc, const std::vector<TVertex>& points) const;
    void DrawCurve(TDeviceContext& dc, const std::vector<TVertex>& points) const;

    static const int32_t MaxIndices = 51;

    std::vector<uint16_t> Index;
    uint8_t Count = 0;
    int32_t Capacity = 50;
    uint8_t PenWidth = 2;
    uint32_t Color = 0x50;
    uint8_t Style = 0;
};

struct TSngHeader {
    char Magic[4] = {};
    uint32_t Reserved = 0;
    uint32_t VertexCount = 0;
    uint32_t LineCount = 0;
};

struct TSngSegment {
    int32_t X1;
    int32_t Y1;
    int32_t X2;
    int32_t Y2;
};

class TSngDataBase {
public:
    TSngDataBase() = default;
    virtual ~TSngDataBase() = default;

    // Reads a game path into an empty drawing. False, leaving it empty, for a missing file, a
    // wrong magic, counts the bytes cannot hold, an overlong line, an index past the points or a
    // coordinate that is not finite.
    bool LoadFromFile(const std::string& fileName);
    bool LoadFromMemory(const uint8_t* data, size_t size);

    void Draw(TDeviceContext& dc) const;
    // 0 for a line that does not exist.
    int32_t GetSegmentCount(int32_t line) const;
    // Always the straight segment, whatever the line's style; zeros outside the drawing.
    TSngSegment GetSegment(int32_t line, int32_t segment) const;

    std::vector<TVertex> Vertices;
    int32_t VertexCount = 0;
    int32_t LineCount = 0;
    std::vector<TLine> Lines;
    TSngHeader Header;

private:
    void Clear();
};
