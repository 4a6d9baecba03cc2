// The text data files as anyone may have edited them: tokens, then every token read as a number.
#include "shell/Globals.h"
#include "shell/Readdata.h"
#include "world/Gameobj.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the language, the rest is the file.
    static TGameObj world;
    world.Language = data[0] % 4;
    GameObj = &world;
    const char* text = reinterpret_cast<const char*>(data + 1);
    size_t length = size - 1;

    TReadData reader;
    reader.LoadFromText(text, length);
    size_t bytes = 0;
    for (const std::string& token : reader.Tokens) {
        // Tokens never cross a line, and nothing past a NUL is read.
        if (token.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            std::abort();
        bytes += token.size();
    }
    if (bytes > length)
        std::abort();

    for (size_t i = 0; i < reader.Tokens.size(); i++) {
        double value = reader.ReadNumber();
        if (reader.Failed ? value != 0 : !std::isfinite(value))
            std::abort();
    }
    reader.ReadNumber();
    if (!reader.Failed || static_cast<size_t>(reader.Index) != reader.Tokens.size())
        std::abort();
    reader.Index = 0;
    for (size_t i = 0; i < reader.Tokens.size(); i++) {
        if (reader.ReadString() != reader.Tokens[i] || reader.Failed)
            std::abort();
    }

    // The whole input as one number.
    double value;
    if (TextToNumber(std::string(text, length), value) && !std::isfinite(value))
        std::abort();
    GameObj = nullptr;
    return 0;
}
