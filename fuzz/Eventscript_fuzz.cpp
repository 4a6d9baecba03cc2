// A dialogue script and its setting as anyone may have edited them, played through with presses
// at odd moments: the player must stay inside its lines and its speakers, and always end.
#include "shell/Globals.h"
#include "shell/Readdata.h"
#include "world/Actor.h"
#include "world/Eventscript.h"
#include "world/Gameobj.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class TFuzzActor : public TActor {
public:
    int32_t GetSpriteIndex() override { return Body; }
    void Action() override { Actions++; }
    int32_t GetCharacterId() override { return Id; }
    int32_t Body = 0;
    int32_t Id = 0;
    int Actions = 0;
};

// Enough frames for twenty lines advanced one by one.
const int32_t MaxFrames = 800;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Head: the language, the player's character (any byte, so also ids no script knows) and
    // the frames between presses; then the script, a NUL, the setting.
    if (size < 3)
        return 0;
    static TGameObj world;
    world.Language = data[0] % 4;
    world.ResetSprites();
    world.AllocGroup(6, 9);
    world.AllocGroup(7, 9);
    GameObj = &world;

    const char* text = reinterpret_cast<const char*>(data + 3);
    const size_t length = size - 3;
    const void* nul = std::memchr(text, 0, length);
    const size_t scriptLength = nul ? size_t(static_cast<const char*>(nul) - text) : length;

    TEventScript script;
    TReadData reader;
    reader.LoadFromText(text, scriptLength);
    script.ReadLines(reader);
    if (nul) {
        TReadData setting;
        setting.LoadFromText(text + scriptLength + 1, length - scriptLength - 1);
        script.ReadSetting(setting);
    }
    if (script.LineCount < 0 || script.LineCount > EventLineCount)
        std::abort();

    TFuzzActor cast[8];
    TActor* list[9] = {};
    TSpriteData body;
    for (int32_t i = 0; i < 8; i++) {
        cast[i].Id = i < 6 ? i : i == 6 ? int8_t(data[1]) : 99;
        cast[i].Body = world.CreateSprite(&body, 6, i * 4096, 4096);
        cast[i].InTalk = 1;
        list[i] = &cast[i];
    }
    script.Start(list);

    const int32_t gap = data[2] % 32;
    int32_t frames = 0;
    while (script.Running && frames < MaxFrames) {
        script.Update();
        world.DrawSprites();
        if (gap == 0 || frames % gap == gap - 1)
            script.Advance();
        frames++;
    }
    // A press at least every 31 frames passes a line each time: twenty lines cannot outlast it.
    if (script.Running)
        std::abort();
    for (const TFuzzActor& actor : cast)
        if (actor.InTalk || actor.Actions > EventLineCount)
            std::abort();

    GameObj = nullptr;
    return 0;
}
