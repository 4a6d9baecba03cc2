// Pictures: SVG sources rendered by librsvg, and the few that assetgen draws itself. Both end in the
// same step, which turns cairo's premultiplied pixels into what the game's loader and blits expect.
#include "Bmpfile.h"
#include "Builders.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

const int MaxSide = 4096;

// What the options ask of the pixels, filled by ReadFinish before anything is drawn. Finish and
// EncodeJpegSafely ask only whether Alpha is Keyed, so Glow and Opaque take the same path.
struct TFinish {
    enum { Keyed, Glow, Opaque } Alpha = Keyed;
    bool Tint = false;
    bool Rotatable = false;
    bool Jpeg = false;
    int Darkness = -1; // none
    int Quality = 92;
};

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// An empty string means success, here and in the functions below that return a message. An option
// that is present but unreadable counts as absent through IntOption, so quality=high gives 92.
std::string ReadFinish(const TManifestEntry& entry, TFinish& finish)
{
    if (EndsWith(entry.Output, ".jpg"))
        finish.Jpeg = true;
    else if (!EndsWith(entry.Output, ".bmp"))
        return "a picture is written as .bmp or .jpg, not " + entry.Output;
    const std::string alpha = entry.Option("alpha", "keyed");
    if (alpha == "glow")
        finish.Alpha = TFinish::Glow;
    else if (alpha == "opaque")
        finish.Alpha = TFinish::Opaque;
    else if (alpha != "keyed")
        return "alpha must be keyed, glow or opaque, not '" + alpha + "'";
    finish.Tint = entry.IntOption("tint", 0) != 0;
    finish.Rotatable = entry.IntOption("rotatable", 0) != 0;
    finish.Quality = entry.IntOption("quality", 92);
    if (finish.Quality < 1 || finish.Quality > 100)
        return "quality must be 1..100";
    // Presence is tested apart from the value: darkness=abc falls back to -1 and is refused by the
    // range below instead of passing for no darkness. The top is 254 because Finish writes
    // darkness + 1 into a byte.
    if (entry.Options.count("darkness")) {
        finish.Darkness = entry.IntOption("darkness", -1);
        if (!finish.Jpeg)
            return "darkness applies to .jpg pictures only";
        if (finish.Darkness < 0 || finish.Darkness > 254)
            return "darkness must be 0..254";
    }
    if (entry.Width <= 0 || entry.Height <= 0 || entry.Width > MaxSide || entry.Height > MaxSide)
        return "a picture needs a size of 1..4096 pixels each way";
    return std::string();
}

// In 16-bit modes the blits key out everything that rounds to 5-6-5 black.
bool UnderKey(const uint8_t* p)
{
    // Five bits drop the low three of red and blue, six bits the low two of green: 8, 4 and 8 are
    // the first values that leave a bit set.
    return p[0] < 8 && p[1] < 4 && p[2] < 8;
}

// Raises the one channel that needs the smallest step to clear UnderKey, green first on a tie, so
// the colour changes little. For (6, 1, 0) the steps are 2, 3 and 8, so red becomes 8. Expects a
// pixel that UnderKey accepts; otherwise a channel could be lowered.
void LiftOverKey(uint8_t* p)
{
    const int red = 8 - p[0], green = 4 - p[1], blue = 8 - p[2];
    if (green <= red && green <= blue)
        p[1] = 4;
    else if (red <= blue)
        p[0] = 8;
    else
        p[2] = 8;
}

bool IsBlack(const uint8_t* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

// A JPEG's decoded pixels differ from what was encoded: raise the encoded ones until every visible
// pixel survives the darkness rule (and the colour key, for keyed pictures) after decoding.
std::string EncodeJpegSafely(TRgbImage& image, const std::vector<uint8_t>& visible, const TFinish& finish,
                             std::string& bytes)
{
    const bool keyed = finish.Alpha == TFinish::Keyed;
    TRgbImage decoded;
    // Encodes, decodes its own result, raises the failing pixels of image and tries again, at most
    // 16 times. When nothing fails, bytes already holds the very encoding that was checked.
    for (int round = 0;; round++) {
        std::string error = EncodeJpeg(image, finish.Quality, bytes);
        if (!error.empty() || (finish.Darkness < 0 && !keyed))
            return error;
        error = DecodeJpeg(bytes, decoded);
        if (!error.empty())
            return error;
        int failing = 0;
        for (size_t i = 0; i < visible.size(); i++) {
            if (!visible[i])
                continue;
            const uint8_t* d = &decoded.Pixels[i * 3];
            uint8_t* p = &image.Pixels[i * 3];
            // The raise is the shortfall after decoding: with darkness 40, a blue encoded as 41
            // and decoded as 37 goes to 45 for the next round.
            if (finish.Darkness >= 0 && d[2] <= finish.Darkness) {
                p[2] = static_cast<uint8_t>(std::min(255, p[2] + finish.Darkness + 1 - d[2]));
                failing++;
            }
            // Green alone is enough, since one channel at its limit clears the key, and green has
            // the lowest limit.
            if (keyed && UnderKey(d)) {
                p[1] = static_cast<uint8_t>(std::min(255, p[1] + 4 - d[1]));
                failing++;
            }
        }
        if (failing == 0)
            return std::string();
        if (round == 15)
            return std::to_string(failing) + " visible pixels of the JPEG still decode too dark";
    }
}

// surface: ARGB32 of the entry's size, premultiplied as cairo keeps it.
std::string Finish(cairo_surface_t* surface, const TBuildContext& context, const TManifestEntry& entry,
                   const TFinish& finish)
{
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    TRgbImage image;
    image.Resize(width, height);
    std::vector<uint8_t> visible(static_cast<size_t>(width) * height);

    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const uint32_t argb = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            const int a = argb >> 24;
            int c[3] = {static_cast<int>((argb >> 16) & 255), static_cast<int>((argb >> 8) & 255),
                        static_cast<int>(argb & 255)};
            const bool shown = a >= 128;
            visible[static_cast<size_t>(y) * width + x] = shown;
            uint8_t* p = image.At(x, y);
            // Glow and opaque pictures keep the colour composited over black; keyed ones have hard
            // edges, so their edge pixels take the full colour.
            if (finish.Alpha == TFinish::Keyed || finish.Darkness >= 0) {
                // A hidden pixel is skipped and keeps what Resize gave it, so the lifts below do
                // not turn background into drawing.
                if (!shown)
                    continue;
            }
            if (finish.Alpha == TFinish::Keyed) {
                // Undoes the premultiplication, rounded: v = 64 at a = 128 gives (16320 + 64) /
                // 128 = 128. Hidden pixels were skipped above, so a is at least 128 and the
                // division cannot be by zero.
                for (int& v : c)
                    v = std::min(255, (v * 255 + a / 2) / a);
            }
            if (finish.Tint) {
                // The game reads the blue byte only, as brightness around 127, the tint itself.
                const int luma = (77 * c[0] + 150 * c[1] + 29 * c[2] + 128) >> 8;
                // The weights add up to 256, so white stays 255: (65280 + 128) >> 8.
                c[0] = c[1] = c[2] = luma;
            }
            for (int i = 0; i < 3; i++)
                p[i] = static_cast<uint8_t>(c[i]);
            if (finish.Alpha == TFinish::Keyed && UnderKey(p)) {
                // Grey 4 clears the key through green while the three channels stay equal, which
                // lifting a single channel would not achieve.
                if (finish.Tint)
                    p[0] = p[1] = p[2] = 4;
                else
                    LiftOverKey(p);
            }
            // Comes after the key lift and only raises blue, so it cannot bring a pixel back under
            // the key. With darkness 40, a blue of 12 becomes 41.
            if (finish.Darkness >= 0 && p[2] <= finish.Darkness)
                p[2] = static_cast<uint8_t>(finish.Darkness + 1);
        }
    }

    // Checked on the finished pixels, after the lifts but before encoding, so JPEG noise outside
    // the circle does not count.
    if (finish.Rotatable) {
        // Pixel centres against the inscribed circle, all doubled to stay in integers.
        const long long side = std::min(width, height);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                // In a 4 x 4 picture side is 4: pixel (0, 0) has dx = dy = -3 and 18 > 16, so it
                // must be black; (1, 0) has -1 and -3, and 10 is inside.
                const long long dx = 2 * x + 1 - width, dy = 2 * y + 1 - height;
                if (dx * dx + dy * dy > side * side && !IsBlack(image.At(x, y)))
                    return "the game rotates this picture, but its pixel (" + std::to_string(x) + ", " +
                           std::to_string(y) + ") lies outside the inscribed circle";
            }
        }
    }

    std::string bytes, error;
    if (finish.Jpeg)
        error = EncodeJpegSafely(image, visible, finish, bytes);
    else
        error = EncodeBmp(image, bytes);
    return error.empty() ? WriteFileBytes(context.OutPath, bytes) : error;
}

// The caller owns the handle and releases it with g_object_unref; on null, error is set and there
// is nothing to release.
RsvgHandle* OpenSvg(const std::string& path, std::string& error)
{
    GError* gerror = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &gerror);
    if (!handle) {
        error = "the SVG source cannot be read: " + std::string(gerror ? gerror->message : path);
        if (gerror)
            g_error_free(gerror);
    }
    return handle;
}

// The document's own size: its viewBox, else its width and height in pixels; 0 x 0 when it has
// neither.
void SvgDocumentSize(RsvgHandle* handle, double& docWidth, double& docHeight)
{
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength svgWidth, svgHeight;
    RsvgRectangle viewBox;
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &svgWidth, &hasHeight, &svgHeight, &hasViewBox,
                                         &viewBox);
    docWidth = docHeight = 0;
    if (hasViewBox) {
        docWidth = viewBox.width;
        docHeight = viewBox.height;
    } else if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &docWidth, &docHeight)) {
        docWidth = docHeight = 0;
    }
}

// Draws width x height units from the context's current origin: the scale is added to the existing
// transform, which lets RenderIcon place its drawing with a translation first. A 100 x 50 document
// drawn at 200 x 200 is scaled by 2 and 4.
std::string RenderSvg(const std::string& path, cairo_t* cairo, int width, int height)
{
    std::string error;
    RsvgHandle* handle = OpenSvg(path, error);
    if (!handle)
        return error;
    double docWidth = 0, docHeight = 0;
    SvgDocumentSize(handle, docWidth, docHeight);
    GError* gerror = nullptr;
    if (!(docWidth > 0) || !(docHeight > 0)) {
        error = "the SVG source needs a viewBox or a width and height in pixels";
    } else {
        // The picture size is gameplay: stretch the document to it rather than letterbox.
        cairo_scale(cairo, width / docWidth, height / docHeight);
        RsvgRectangle viewport = {0, 0, docWidth, docHeight};
        if (!rsvg_handle_render_document(handle, cairo, &viewport, &gerror)) {
            error = "the SVG source cannot be drawn: " + std::string(gerror ? gerror->message : path);
            if (gerror)
                g_error_free(gerror);
        }
    }
    g_object_unref(handle);
    return error;
}

// Colours of recipes are RRGGBB in hex (a '#' would start a manifest comment); a leading '#' is
// still accepted.
bool ParseColour(std::string text, double rgb[3])
{
    if (!text.empty() && text[0] == '#')
        text.erase(0, 1);
    // Length and digits are checked first, so stoul can neither throw nor stop early. FF8040
    // becomes 1, 128/255 and 64/255.
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    const unsigned long value = std::stoul(text, nullptr, 16);
    rgb[0] = ((value >> 16) & 255) / 255.0;
    rgb[1] = ((value >> 8) & 255) / 255.0;
    rgb[2] = (value & 255) / 255.0;
    return true;
}

// Empty parts are kept and at least one part is returned, even for an empty text, so DrawRecipe
// can read parts[0] unchecked.
std::vector<std::string> Split(const std::string& text, char mark)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(mark, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// Each step can be undone, so different inputs give different results; unsigned overflow wraps,
// and 0 stays 0.
uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// A pseudo-random value from 0 to 1 for a lattice point, fixed by its arguments, so a rebuild
// draws the same noise. The hashes are nested so that i and j are not interchangeable and the
// octaves do not repeat one another.
double Lattice(uint32_t seed, int octave, int i, int j)
{
    const uint32_t h = Hash(seed * 0x9e3779b1u ^ Hash(static_cast<uint32_t>(octave) * 0x85ebca77u ^
                                                      Hash(static_cast<uint32_t>(i) ^ Hash(static_cast<uint32_t>(j)))));
    return h / 4294967295.0;
}

// Value noise over a lattice that wraps at the tile's edges, so that the tile repeats seamlessly.
void DrawNoise(cairo_surface_t* surface, uint32_t seed, const double low[3], const double high[3], int cell)
{
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int octaves = 3;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            double sum = 0, weights = 0, weight = 1;
            for (int o = 0; o < octaves; o++) {
                // A whole number of cells must fit for the edges to meet: width 100 with cell 8
                // gives (100 + 4) / 8 = 13 cells of about 7.7 pixels, then 26 and 52 in the finer
                // octaves. A cell much wider than the tile still leaves one.
                const int cellsX = std::max(1, (width + cell / 2) / cell) << o;
                const int cellsY = std::max(1, (height + cell / 2) / cell) << o;
                const double u = (x + 0.5) * cellsX / width, v = (y + 0.5) * cellsY / height;
                const int i = static_cast<int>(u), j = static_cast<int>(v);
                double fu = u - i, fv = v - j;
                // Smoothstep: the slope is 0 at both ends, so no creases show along the lattice
                // lines.
                fu = fu * fu * (3 - 2 * fu);
                fv = fv * fv * (3 - 2 * fv);
                // The last column takes its right-hand neighbour from column 0: with 13 cells, i =
                // 12 gives i1 = 0. Rows do the same.
                const int i0 = i % cellsX, i1 = (i + 1) % cellsX, j0 = j % cellsY, j1 = (j + 1) % cellsY;
                const double top = Lattice(seed, o, i0, j0) * (1 - fu) + Lattice(seed, o, i1, j0) * fu;
                const double bottom = Lattice(seed, o, i0, j1) * (1 - fu) + Lattice(seed, o, i1, j1) * fu;
                sum += (top * (1 - fv) + bottom * fv) * weight;
                weights += weight;
                weight *= 0.5;
            }
            // Divided by 1 + 0.5 + 0.25 = 1.75, the sum is back in 0 to 1 and picks a colour
            // between low and high.
            const double n = sum / weights;
            uint32_t argb = 0xff000000u;
            for (int c = 0; c < 3; c++) {
                const int value = static_cast<int>(std::lround((low[c] + (high[c] - low[c]) * n) * 255));
                argb |= static_cast<uint32_t>(std::clamp(value, 0, 255)) << (16 - 8 * c);
            }
            *reinterpret_cast<uint32_t*>(data + y * stride + x * 4) = argb;
        }
    }
    cairo_surface_mark_dirty(surface);
}

std::string DrawRecipe(const std::string& recipe, cairo_t* cairo, cairo_surface_t* surface, int height, int cell)
{
    const std::vector<std::string> parts = Split(recipe, ':');
    double first[3], second[3];
    if (parts[0] == "solid" && parts.size() == 2 && ParseColour(parts[1], first)) {
        cairo_set_source_rgb(cairo, first[0], first[1], first[2]);
        cairo_paint(cairo);
        return std::string();
    }
    if (parts[0] == "gradient" && parts.size() == 3 && ParseColour(parts[1], first) && ParseColour(parts[2], second)) {
        // From the centre of the top row to the centre of the bottom row, so both ends are exact.
        cairo_pattern_t* pattern = cairo_pattern_create_linear(0, 0.5, 0, std::max(1.5, height - 0.5));
        // For height 64 the line runs from 0.5 to 63.5; for height 1 the end stays at 1.5, so that
        // the line keeps a length.
        cairo_pattern_add_color_stop_rgb(pattern, 0, first[0], first[1], first[2]);
        cairo_pattern_add_color_stop_rgb(pattern, 1, second[0], second[1], second[2]);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(cairo, pattern);
        cairo_paint(cairo);
        cairo_pattern_destroy(pattern);
        return std::string();
    }
    // At most nine digits keep the seed below 2^32, so stoul cannot throw and the cast loses
    // nothing.
    if (parts[0] == "noise" && parts.size() == 4 && !parts[1].empty() &&
        parts[1].find_first_not_of("0123456789") == std::string::npos && parts[1].size() <= 9 &&
        ParseColour(parts[2], first) && ParseColour(parts[3], second)) {
        if (cell < 1)
            return "cell must be at least 1";
        DrawNoise(surface, static_cast<uint32_t>(std::stoul(parts[1])), first, second, cell);
        return std::string();
    }
    return "unknown recipe '" + recipe + "' (solid:RRGGBB, gradient:RRGGBB:RRGGBB, noise:SEED:RRGGBB:RRGGBB)";
}

using TPainter = std::string (*)(const TBuildContext&, const TManifestEntry&, cairo_t*, cairo_surface_t*);

// The common path of both builders: options are checked before anything is allocated, the painter
// draws, and Finish turns the surface into a file. Once created, the surface and the context are
// released on success and failure alike.
std::string Build(const TBuildContext& context, const TManifestEntry& entry, TPainter painter)
{
    TFinish finish;
    std::string error = ReadFinish(entry, finish);
    if (!error.empty())
        return error;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, entry.Width, entry.Height);
    cairo_t* cairo = cairo_create(surface);
    error = painter(context, entry, cairo, surface);
    // Cairo errors stick to the context, so one test here covers the creation of the surface and
    // the drawing on it.
    if (error.empty() && cairo_status(cairo) != CAIRO_STATUS_SUCCESS)
        error = std::string("cairo: ") + cairo_status_to_string(cairo_status(cairo));
    cairo_destroy(cairo);
    if (error.empty())
        error = Finish(surface, context, entry, finish);
    cairo_surface_destroy(surface);
    return error;
}

} // namespace

std::string BuildPicture(const TBuildContext& context, const TManifestEntry& entry)
{
    return Build(context, entry, [](const TBuildContext& context, const TManifestEntry& entry, cairo_t* cairo,
                                    cairo_surface_t*) {
        return RenderSvg(context.ContentDir + "/" + entry.Source, cairo, entry.Width, entry.Height);
    });
}

// Options besides those of pictures: cell=N, the noise's lattice spacing in pixels (8).
std::string BuildDrawn(const TBuildContext& context, const TManifestEntry& entry)
{
    return Build(context, entry, [](const TBuildContext&, const TManifestEntry& entry, cairo_t* cairo,
                                    cairo_surface_t* surface) {
        return DrawRecipe(entry.Source, cairo, surface, entry.Height, entry.IntOption("cell", 8));
    });
}

// Writes the PNG straight from the surface, without Finish, so partial transparency is kept.
std::string RenderIcon(const std::string& svgPath, int size, const std::string& pngPath)
{
    if (size < 1 || size > MaxSide)
        return "the icon size must be 1 to " + std::to_string(MaxSide);
    std::string error;
    RsvgHandle* handle = OpenSvg(svgPath, error);
    if (!handle)
        return error;
    // This handle serves only to learn the document's shape; RenderSvg opens the file again to
    // draw it.
    double docWidth = 0, docHeight = 0;
    SvgDocumentSize(handle, docWidth, docHeight);
    g_object_unref(handle);
    if (!(docWidth > 0) || !(docHeight > 0))
        return "the SVG source needs a viewBox or a width and height in pixels";

    // An icon keeps the picture's shape, centred on a transparent square.
    const double scale = size / std::max(docWidth, docHeight);
    // A 100 x 50 document at size 64 has scale 0.64: 64 x 32 pixels, moved down by 16. The minimum
    // of 1 keeps a very narrow side from vanishing.
    const int width = std::max(1, int(std::lround(docWidth * scale)));
    const int height = std::max(1, int(std::lround(docHeight * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cairo = cairo_create(surface);
    cairo_translate(cairo, (size - width) / 2, (size - height) / 2);
    error = RenderSvg(svgPath, cairo, width, height);
    cairo_destroy(cairo);
    if (error.empty() && cairo_surface_write_to_png(surface, pngPath.c_str()) != CAIRO_STATUS_SUCCESS)
        error = "cannot write " + pngPath;
    cairo_surface_destroy(surface);
    return error;
}
