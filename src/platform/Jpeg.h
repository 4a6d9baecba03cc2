// JPEG pictures read into bitmaps.
#pragma once
#include <string>

class TBitmap;

// Decodes at 24 bits per pixel (blue, green, red bytes) with the most accurate settings; false
// (and the bitmap unchanged) when the file is missing, damaged or of a kind it cannot show.
bool LoadJpegFile(const std::string& path, TBitmap& bitmap);
