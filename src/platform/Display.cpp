/*
 * Holds the bookkeeping shared by display devices and a device without a screen that logs into a
 * caller's record. Surfaces, clippers and palettes are handed out as plain pointers while one list
 * owns them, so they go through Destroy or die with the device. Full screen must be entered before
 * a mode is set, and a mode set before a full-screen primary is made. ShowPrimary copies the
 * primary's raw bytes into the record, and LastShown turns them into colours on demand.
 */
#include "platform/Display.h"

#include <algorithm>

namespace {

// One channel of packed pixels, scaled to 0..255 through a table.
struct TChannel {
    // A 5-bit mask gives max 31, so 31 becomes 255 and 16 becomes 16 * 255 / 31 = 131. An empty
    // mask uses max 1, which keeps the division valid.
    explicit TChannel(uint32_t mask) : Mask(mask)
    {
        // The test for zero comes first, since an empty mask has no set bit to stop the loop.
        while (mask != 0 && ((mask >> Shift) & 1) == 0)
            Shift++;
        uint32_t max = mask ? mask >> Shift : 1;
        for (uint32_t i = 0; i <= max && i < 256; i++)
            Scale[i] = uint8_t(i * 255 / max);
    }
    uint32_t operator()(uint32_t value) const { return Mask ? Scale[((value & Mask) >> Shift) & 0xFF] : 0; }

    uint32_t Mask;
    int Shift = 0;
    uint8_t Scale[256] = {};
};

// Keeps a reference to the record, which must therefore outlive the display.
class TMemoryDisplay : public TDisplayDevice {
public:
    explicit TMemoryDisplay(TMemoryDisplayRecord& record) : Record(record)
    {
        // Copied once: a later change to the record's padding reaches only displays made
        // afterwards, whereas the desktop format is read anew at each use.
        ExtraPitch = record.ExtraPitch;
        Record.LiveDisplays++;
    }
    ~TMemoryDisplay() override { Record.LiveDisplays--; }

    void WaitForVerticalBlank() override { Record.VerticalBlankWaits++; }

    void ShowPrimary() override
    {
        TSurface* primary = PrimarySurface();
        if (!primary)
            return;
        Record.Keep(*primary);
        Record.LastShownFullScreen = FullScreen();
        Record.Shows++;
    }

    void RecordText(int32_t x, int32_t y, uint32_t color, const char* text, int32_t length) override
    {
        // The bytes are copied by length, so zeros inside the text survive. Null text is still
        // logged, as an empty string, whatever the length.
        Record.TextDraws.push_back({x, y, color, std::string(text ? text : "", text ? size_t(length) : 0)});
    }

protected:
    TPixelFormat DesktopFormat() const override { return Record.Desktop; }
    bool EnterFullScreen(bool fullScreen) override { return true; }

    // Only calls of the named operation advance the counter. With FailIndex 1 the first passes,
    // the second fails and the third passes again.
    bool Allow(const char* operation) override
    {
        if (Record.FailOperation != operation)
            return true;
        return Calls++ != Record.FailIndex;
    }

private:
    TMemoryDisplayRecord& Record;
    int Calls = 0;
};

}  // namespace

TDisplayDevice::~TDisplayDevice()
{
    // Children first: a primary takes its back buffer with it.
    Primary = nullptr;
    Objects.clear();
}

// Ownership moves into the list, and the caller gets a pointer that stays valid until Destroy or
// the end of the device.
template <class T> T* TDisplayDevice::Adopt(std::unique_ptr<T> object)
{
    T* raw = object.get();
    raw->Device = this;
    Objects.push_back(std::move(object));
    return raw;
}

// A pointer that is not in the list is ignored.
void TDisplayDevice::Destroy(TDisplayObject* object)
{
    if (object == Primary)
        Primary = nullptr;
    auto found = std::find_if(Objects.begin(), Objects.end(),
        [object](const std::unique_ptr<TDisplayObject>& held) { return held.get() == object; });
    if (found == Objects.end())
        return;
    // Taken out of the list but kept alive to the end of the function: the loop below then skips
    // it, and its attached surface can still be read.
    std::unique_ptr<TDisplayObject> doomed = std::move(*found);
    Objects.erase(found);
    // Surfaces refer to clippers and palettes they do not own; forget the ones going away.
    for (const std::unique_ptr<TDisplayObject>& held : Objects) {
        TSurface* surface = dynamic_cast<TSurface*>(held.get());
        if (!surface)
            continue;
        if (surface->Clipper() == doomed.get())
            surface->SetClipper(nullptr);
        if (surface->Palette() == doomed.get())
            surface->SetPalette(nullptr);
    }
    if (TSurface* surface = dynamic_cast<TSurface*>(doomed.get())) {
        // The back buffer has its own entry in the list, so it needs its own Destroy, which also
        // clears references to it.
        if (TSurface* back = surface->Attached())
            Destroy(back);
    }
}

bool TDisplayDevice::SetCooperativeLevel(bool fullScreen)
{
    // The flag changes only after both steps succeed, so a failure leaves the previous state. An
    // earlier display mode is kept and applies again on the next return to full screen.
    if (!Allow("SetCooperativeLevel") || !EnterFullScreen(fullScreen))
        return false;
    FullScreenFlag = fullScreen;
    return true;
}

bool TDisplayDevice::SetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel)
{
    // A call made outside full screen fails before Allow and so is not counted there.
    if (!FullScreenFlag || !Allow("SetDisplayMode"))
        return false;
    if (width <= 0 || height <= 0 || (bitsPerPixel != 8 && bitsPerPixel != 16))
        return false;
    ModeSet = true;
    ModeWidth = width;
    ModeHeight = height;
    ModeBits = bitsPerPixel;
    return true;
}

TPixelFormat TDisplayDevice::DisplayFormat() const
{
    // A mode left over from full screen has no effect in a window; both conditions are needed.
    if (FullScreenFlag && ModeSet)
        return ModeBits == 8 ? PixelFormat8 : PixelFormat565;
    return DesktopFormat();
}

TSurface* TDisplayDevice::CreatePrimarySurface(int32_t width, int32_t height, int32_t backBuffers)
{
    // One primary at a time: the old one must be destroyed before another can be made.
    if (Primary || !Allow("CreatePrimarySurface"))
        return nullptr;
    if (FullScreenFlag) {
        if (!ModeSet)
            return nullptr;
        width = ModeWidth;
        height = ModeHeight;
    } else if (backBuffers != 0) {
        // A window shares the desktop: it has nothing to flip.
        return nullptr;
    }
    if (width <= 0 || height <= 0 || backBuffers < 0 || backBuffers > 1)
        return nullptr;
    TPixelFormat format = DisplayFormat();
    int32_t pitch = int32_t(TSurface::DefaultPitch(width, format)) + ExtraPitch;
    TSurface* primary = Adopt(std::make_unique<TSurface>(width, height, format, pitch));
    primary->Primary = true;
    // Same size, format and pitch as the primary. The device owns both surfaces, so LiveObjects
    // rises by two.
    if (backBuffers == 1)
        primary->AttachedBack = Adopt(std::make_unique<TSurface>(width, height, format, pitch));
    Primary = primary;
    return primary;
}

TSurface* TDisplayDevice::CreateSurface(int32_t width, int32_t height, const TPixelFormat* format)
{
    // Allow runs before the size check, so a call with a bad size still counts towards FailIndex.
    if (!Allow("CreateSurface") || width <= 0 || height <= 0)
        return nullptr;
    TPixelFormat chosen = format ? *format : DisplayFormat();
    int32_t pitch = int32_t(TSurface::DefaultPitch(width, chosen)) + ExtraPitch;
    return Adopt(std::make_unique<TSurface>(width, height, chosen, pitch));
}

TSurface* TDisplayDevice::GetAttachedSurface(TSurface* primary)
{
    if (!primary || !Allow("GetAttachedSurface"))
        return nullptr;
    // The pointer is borrowed from the primary, and is null when it was made without a back
    // buffer.
    return primary->Attached();
}

TClipper* TDisplayDevice::CreateClipper()
{
    if (!Allow("CreateClipper"))
        return nullptr;
    return Adopt(std::make_unique<TClipper>());
}

TPalette* TDisplayDevice::CreatePalette(const TPaletteEntry entries[256])
{
    if (!Allow("CreatePalette"))
        return nullptr;
    TPalette* palette = Adopt(std::make_unique<TPalette>());
    // Reads exactly 256 entries; the caller's array is not needed afterwards.
    std::copy(entries, entries + 256, palette->Entries);
    return palette;
}

// Pixels and palette are both copied at this moment, so later drawing or palette changes do not
// alter the kept picture.
void TMemoryDisplayRecord::Keep(const TSurface& primary)
{
    KeptWidth = primary.Width();
    KeptHeight = primary.Height();
    KeptPitch = primary.Pitch();
    KeptFormat = primary.Format();
    // Whole rows are copied with their padding, hence the pitch and not the width.
    Kept.assign(primary.Bits(), primary.Bits() + size_t(KeptPitch) * size_t(KeptHeight));
    // Without a palette the indices stand for nothing: black.
    for (int i = 0; i < 256; i++) {
        const TPalette* palette = primary.Palette();
        // Packed as 0x00RRGGBB: red 255, green 128, blue 0 gives 0x00FF8000.
        KeptColors[i] = palette ? (uint32_t(palette->Entries[i].Red) << 16) |
                                      (uint32_t(palette->Entries[i].Green) << 8) | palette->Entries[i].Blue
                                : 0;
    }
    // Makes the next LastShown convert again.
    Converted = false;
}

// Converts at most once per kept picture. The reference is to a reused member, so its contents
// change when a later picture is converted. Before anything is shown the picture is 0 by 0.
const TShownPicture& TMemoryDisplayRecord::LastShown()
{
    if (Converted)
        return Picture;
    Converted = true;
    Picture.Width = KeptWidth;
    Picture.Height = KeptHeight;
    Picture.Pixels.resize(size_t(KeptWidth) * size_t(KeptHeight));
    const TChannel red(KeptFormat.RedMask), green(KeptFormat.GreenMask), blue(KeptFormat.BlueMask);
    // Rounded up to whole bytes: 15 and 16 bits both take 2, 24 bits take 3.
    uint32_t bytes = (KeptFormat.BitCount + 7) / 8;
    for (int32_t y = 0; y < KeptHeight; y++) {
        const uint8_t* row = Kept.data() + size_t(y) * size_t(KeptPitch);
        uint32_t* out = Picture.Pixels.data() + size_t(y) * size_t(KeptWidth);
        for (int32_t x = 0; x < KeptWidth; x++) {
            uint32_t value = 0;
            // Lowest byte first: the bytes 0x00, 0xF8 make 0xF800. Reading single bytes also suits
            // 3-byte pixels and rows of any alignment.
            for (uint32_t b = 0; b < bytes; b++)
                value |= uint32_t(row[x * bytes + b]) << (8 * b);
            // At 8 bits the value is an index into the saved palette colours; otherwise the masks
            // pick out the channels.
            out[x] = KeptFormat.BitCount == 8 ? KeptColors[value & 0xFF]
                                              : (red(value) << 16) | (green(value) << 8) | blue(value);
        }
    }
    return Picture;
}

std::unique_ptr<TDisplayDevice> CreateMemoryDisplay(TMemoryDisplayRecord& record)
{
    // Checked here because no device exists yet to ask Allow; FailIndex plays no part.
    if (record.FailOperation == "DirectDrawCreate")
        return nullptr;
    return std::make_unique<TMemoryDisplay>(record);
}
