// The user's language as the system's settings give it.
#pragma once
#include <cstdint>

// A language identifier: 0x411 when the locale (LC_ALL, LC_MESSAGES or LANG, the first that is
// set) is Japanese ("ja..."), else 0x409.
uint16_t UserDefaultLangID();

constexpr uint16_t LangJapanese = 0x411;
