// Sound fonts made from the system's one, for the tests of loading a font: a copy under another
// path, which the synthesizer loads anew whatever it holds, and a copy whose preset data is
// wiped, which passes the checks of the open (a RIFF sound font of the right size) and fails to
// load behind them.
#pragma once
#include "platform/Midiplayer.h"

#include <fstream>
#include <sstream>
#include <string>

inline std::string SoundFontCopy(bool wipePresets)
{
    std::ifstream in(DefaultSoundFont, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string font = bytes.str();
    size_t presets = font.rfind("pdta");
    if (wipePresets && presets != std::string::npos)
        font.replace(presets, font.size() - presets, font.size() - presets, '\0');
    return font;
}
