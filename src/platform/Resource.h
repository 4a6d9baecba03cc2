// Data carried inside the executable (voices, songs), looked up by type and name.
#pragma once
#include <cstddef>
#include <cstdint>

struct TProgramResource {
    const char* Type;
    const char* Name;
    const uint8_t* Data;
    size_t Size;
};

// The resource of that type ("WAVE", "MIDI") and name, compared without regard to case;
// null when the program has none.
const TProgramResource* FindProgramResource(const char* type, const char* name);
