// The settings file as the player may have left it: read at start-up, written back at close.
#include "app/Unit1.h"
#include "Scratch.h"
#include "platform/Audio.h"
#include "platform/Inifile.h"
#include "platform/Musicstream.h"
#include "platform/Path.h"
#include "shell/Globals.h"
#include "shell/Keyinputex.h"
#include "world/Gameobj.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string Folder()
{
    static std::string folder;
    if (folder.empty()) {
        folder = ScratchFolder();
        ForceDirectories(folder + "/user");
        SetProgramFolder(folder);
        Application.Title = ApplicationTitle;
        // The boot step opens the sound card otherwise, once per input.
        static TSilentAudioRecord audio;
        UseSilentAudio(&audio);
        UseSilentMusic(true);
    }
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = Folder() + "/user/config.ini";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    THeadlessWindow window;
    TForm1 form(&window);
    bool done;
    form.ApplicationEvents1Idle(done);
    // What the reader let through must stay within what the rest of the game indexes by.
    if (GameObj->Difficulty < 0 || GameObj->Difficulty > 2 || GameObj->Language < 0 || GameObj->Language > 2 ||
        GameObj->FrameResolution < 20 || GameObj->FrameResolution > 1000)
        std::abort();
    // Bound keys index the 256 key states.
    for (const TKeyInputEx* reader : {KeyInput1, KeyInput2}) {
        for (int i = kcKeyUp; i <= kcKeyPause; i++) {
            if (reader->Config[i] < 0 || reader->Config[i] > 255)
                std::abort();
        }
    }
    form.Close();

    // The file written back reads again.
    TIniFile written(path);
    if (!written.SectionExists("Option"))
        std::abort();
    return 0;
}
