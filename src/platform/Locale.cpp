/*
 * Takes the language from the first locale variable that is set and not empty, so LC_ALL=C hides
 * LANG=ja_JP.UTF-8.
 */
#include "platform/Locale.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

const uint16_t LangEnglish = 0x409;

}  // namespace

uint16_t UserDefaultLangID()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return std::strncmp(value, "ja", 2) == 0 ? LangJapanese : LangEnglish;
    }
    return LangEnglish;
}
