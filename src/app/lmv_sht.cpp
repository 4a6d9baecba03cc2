// Program entry.
#include "app/Unit1.h"
#include "heroines/Characters.h"
#include "platform/Application.h"
#include "platform/Messagebox.h"
#include "platform/Path.h"
#include "shell/Globals.h"
#include "world/Playerbase.h"

int main(int argc, char** argv)
{
    // The world makes the heroines through this hook: they sit above it.
    NewCharacter = MakeCharacter;
    Application.Initialize();
    Application.Title = ApplicationTitle;

    std::string error;
    if (!EnterGameFolders(ProgramFolder(), error)) {
        ShowMessageBox(error, "Failed", MB_ICONWARNING | MB_OK);
        return 1;
    }
    // The form sets its menu bar at once.
    std::unique_ptr<TPlatformWindow> window = CreateSdlWindow(Application.Title, 512, 384, error, true);
    if (!window) {
        ShowMessageBox(error.empty() ? std::string("No display") : error, "Failed", MB_ICONWARNING | MB_OK);
        return 1;
    }
    Form1 = new TForm1(window.get());
    Application.Run(*window, *Form1);
    delete Form1;
    Form1 = nullptr;
    return 0;
}
