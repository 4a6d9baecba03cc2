/*
 * Runs the program as a state machine driven by the idle event: an idle call carries out one step
 * of a display change or runs the handler for State, and handlers move on by setting State, often
 * with a new Scene. BootStep has to come first, since it creates the global objects that later
 * handlers use, many of them without a check. A game goes from the title through player select
 * into the stages, with Replay taking a start record for each stage; a network game adds a
 * handshake and exchanges of settings, crystals and seed in between. Settings are read at boot and
 * written back on closing, just before the globals are deleted.
 */
#include "app/Unit1.h"

#include "frontend/Tsconfigjoypad.h"
#include "frontend/Tsending.h"
#include "frontend/Tskeyconfig.h"
#include "frontend/Tsloadreplay.h"
#include "frontend/Tsnetwork.h"
#include "frontend/Tsoption.h"
#include "frontend/Tsplayerselect.h"
#include "frontend/Tsranking.h"
#include "frontend/Tssavereplay.h"
#include "frontend/Tstitle.h"
#include "music/Cdobj.h"
#include "music/Musicmidi.h"
#include "music/Musicmp3.h"
#include "music/Musicobj.h"
#include "network/Dplayobj.h"
#include "platform/Bytes.h"
#include "platform/Clock.h"
#include "platform/Inifile.h"
#include "platform/Input.h"
#include "platform/Keycodes.h"
#include "platform/Messagebox.h"
#include "platform/Midiplayer.h"
#include "platform/Musicstream.h"
#include "platform/Path.h"
#include "shell/Ddrawobj.h"
#include "shell/Difficulty.h"
#include "shell/Dsoundobj.h"
#include "shell/Globals.h"
#include "shell/Hiscore.h"
#include "shell/Keyinputex.h"
#include "shell/Soundslot.h"
#include "shell/Tscene.h"
#include "stages/floor/Tsstage2.h"
#include "stages/nightflight/Tsstagevarkon.h"
#include "stages/sky/Tsstage1.h"
#include "stages/sunset/Tsstageyuyake.h"
#include "stages/tunnel/Tsstage3.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Replay.h"
#include "world/Tsstagebase.h"

#include <functional>

// SwitchScene indexes this table with the screen kind, so the rows must stay in the order of the
// enumeration.
TScreenMaker ScreenMakers[ScreenKindCount] = {
    MakeTitle,         // skTitle
    MakePlayerSelect,  // skPlayerSelect
    MakeLoadReplay,    // skLoadReplay
    MakeSaveReplay,    // skSaveReplay
    MakeOption,        // skOption
    MakeKeyConfig,     // skKeyConfig
    MakeJoyPadConfig,  // skJoyPadConfig
    MakeRanking,       // skRanking
    MakeEnding,        // skEnding
    MakeNetwork,       // skNetwork
};
// By stage number; the fifth and the sixth are one class.
TScreenMaker StageMakers[7] = {
    nullptr,
    MakeStageYuyake,  // 1
    MakeStage1,       // 2
    MakeStageVarkon,  // 3
    MakeStage2,       // 4
    MakeStage3,       // 5
    MakeStage3,       // 6
};

const char* const ApplicationTitle = "LUMIVEL KESTRA SHOOT";
const char* const CaptionVersion = " [ Ver 2004/04/19 bugfix 2 ]";
const char* const ConfigFileRelative = "\\user\\config.ini";
const char* const OptionSection = "Option";

namespace {

// The display is made with this picture size, and the window's client area is set to it, or to
// half of it (256 by 192) from the menu.
const int FrameWidth = 512;
const int FrameHeight = 384;

// The start indices a game or a replay can begin at.
const int32_t StageChoices = 6;

// How long the "bye" voice is given before the program closes.
const uint32_t ByeMs = 1000;

// Where the network states write their line.
const int32_t NetTextY = 184;
// The left edge goes with the length of the text: 24 characters start at 112 and 25 at 106, so a
// new wording needs a new value.
const int32_t WaitGuestX = 112;
const int32_t WaitHostX = 106;
const int32_t InitializingX = 154;

// A crystal count the replay's start record can hold.
const int32_t MaxStartItems = 0x7FFF;

// The options screen's answer: a new music device, a new difficulty, and which configuration
// screen to open; bit 0 goes to that screen.
const int32_t OptionMusicBits = 0x06;
// Both two-bit fields hold the new value plus one, which leaves 0 to mean no change: 0x10 >> 3 is
// 2, so difficulty 1.
const int32_t OptionDifficultyBits = 0x18;
const int32_t OptionKeyConfig = 0x20;
const int32_t OptionJoyPadConfig = 0x40;

// The full-screen mode rows: width, height, bits per pixel.
const int32_t ModeTable[4][3] = {{512, 384, 8}, {512, 384, 16}, {640, 480, 8}, {640, 480, 16}};
// Gives the screen time to settle around a change of display mode.
const uint32_t ModeChangePauseMs = 750;


// Departs: The lock-step period is 1000 / FrameResolution ms: at most 1000 keeps it from reaching 0.
const int32_t MinFrameResolution = 20;
// The same two bounds clamp the value from the settings file and decide whether a guest accepts
// the host's rate.
const int32_t MaxFrameResolution = 1000;

// The position among the siblings is the value kept in FullScreen or FPSWait and written to the
// settings, so it depends on the order in which BuildMenu adds the items. An item without a parent
// gives -1.
int IndexInParent(TMenuItem* item)
{
    TMenuItem* parent = item->Parent();
    for (int i = 0; parent && i < parent->Count(); i++) {
        if (parent->Item(i) == item)
            return i;
    }
    return -1;
}

// Marks the row-th radio item of a group's parent, or none when row is outside it.
void MarkRadioRow(TMenuItem* parent, int32_t row)
{
    // Clearing the whole group first is what leaves no mark for a row outside it, such as
    // FullScreen 4 in a group of four.
    for (int i = 0; i < parent->Count(); i++)
        parent->Item(i)->SetChecked(false);
    if (row >= 0 && row < parent->Count())
        parent->Item(row)->SetChecked(true);
}

}  // namespace

// The values here hold until ReadConfig replaces them. No game object is made yet; that waits for
// the first idle steps.
TForm1::TForm1(TPlatformWindow* window)
    : State(ssBoot), Scene(nullptr), Window(1), VRam(0), TripleBuffer(0), FullScreen(3), FPSWait(1), BGMDevice(0),
      ScreenChangeRequest(0), ApplyWindowStyle(0), Inactive(0), StageNo(0), StageChoice(0), MainMenu1("MainMenu1"),
      WindowHandle(window)
{
    // The menu handlers and the idle step test some of these pointers, so a click before BootStep
    // must find null.
    DDraw = nullptr;
    GameObj = nullptr;
    DSound = nullptr;
    MusicObj = nullptr;
    KeyInput1 = nullptr;
    KeyInput2 = nullptr;
    BuildMenu();
    WindowHandle->SetMenu(&MainMenu1);
    WindowHandle->SetClientSize(FrameWidth, FrameHeight);
    WindowHandle->SetCaption(Application.Title + CaptionVersion);
}

// The menu is a member of this form while the window belongs to the caller, so the window has to
// let go of the menu before it is destroyed.
TForm1::~TForm1()
{
    if (WindowHandle->Menu() == &MainMenu1)
        WindowHandle->SetMenu(nullptr);
    DeleteInstances();
}

// Each pointer is cleared right after its delete, so this works from a half-finished boot and does
// nothing harmful when the destructor repeats it after FormClose.
void TForm1::DeleteInstances()
{
    delete DDraw;
    DDraw = nullptr;
    delete GameObj;
    GameObj = nullptr;
    delete KeyInput1;
    KeyInput1 = nullptr;
    delete KeyInput2;
    KeyInput2 = nullptr;
    delete MusicObj;
    MusicObj = nullptr;
    delete DSound;
    DSound = nullptr;
    DeletePlayers();
    delete HiScore;
    HiScore = nullptr;
    delete Replay;
    Replay = nullptr;
    delete DPlay;
    DPlay = nullptr;
    delete Scene;
    Scene = nullptr;
}

void TForm1::DeletePlayers()
{
    // The loop variable refers to the array's own entry, so the slot itself becomes null.
    // CreatePlayers relies on that when it cannot make a character and leaves the slot alone.
    for (TPlayerBase*& player : Players) {
        delete player;
        player = nullptr;
    }
    // Departs: the credited player goes with the players, or it would be left pointing at a
    // deleted one.
    CurrentPlayer = nullptr;
}

// The order of the items is data: the rows of the size group match ModeTable, and the rows of the
// wait group are the values of FPSWait. Moving an item changes what a stored setting means.
void TForm1::BuildMenu()
{
    using namespace std::placeholders;
    Screen1 = MainMenu1.Add("Screen1", "Screen");
    N256192 = Screen1->Add("N256192", "256*192", std::bind(&TForm1::N256192Click, this, _1));
    N512384 = Screen1->Add("N512384", "512*384", std::bind(&TForm1::N512384Click, this, _1));
    ScreenChange = Screen1->Add("ScreenChange", "FullScreen (F1 key)", std::bind(&TForm1::ScreenChangeClick, this, _1));

    Settings = MainMenu1.Add("Settings", "Settings");
    FullScreenSize1 = Settings->Add("FullScreenSize1", "FullScreenSize");
    // One handler serves both radio groups and tells them apart by the GroupIndex set below.
    auto noWait = std::bind(&TForm1::NoWait1Click, this, _1);
    N5123848bit1 = FullScreenSize1->Add("N5123848bit1", "512 * 384 (8 bit)", noWait);
    N51238416bit1 = FullScreenSize1->Add("N51238416bit1", "512 * 384 (16 bit)", noWait);
    N6404808bit1 = FullScreenSize1->Add("N6404808bit1", "640 * 480 (8 bit)", noWait);
    N64048016bit1 = FullScreenSize1->Add("N64048016bit1", "640 * 480 (16 bit)", noWait);
    Wait1 = Settings->Add("Wait1", "Wait");
    NoWait1 = Wait1->Add("NoWait1", "NoWait", noWait);
    MMTimer1 = Wait1->Add("MMTimer1", "MMTimer ( Default )", noWait);
    WaitVBlank1 = Wait1->Add("WaitVBlank1", "WaitVBlank", noWait);
    WaitVBlankMMTimer = Wait1->Add("WaitVBlankMMTimer", "WaitVBlank + MMTimer", noWait);
    SEMute1 = Settings->Add("SEMute1", "SE Mute", std::bind(&TForm1::SEMute1Click, this, _1));
    BGMMute1 = Settings->Add("BGMMute1", "BGM Mute", std::bind(&TForm1::BGMMute1Click, this, _1));

    for (TMenuItem* item : {N5123848bit1, N51238416bit1, N6404808bit1, N64048016bit1}) {
        item->RadioItem = true;
        item->GroupIndex = 1;
    }
    for (TMenuItem* item : {NoWait1, MMTimer1, WaitVBlank1, WaitVBlankMMTimer}) {
        item->RadioItem = true;
        item->GroupIndex = 2;
    }
}

std::string TForm1::ConfigFileName() const { return ProgramFolder() + ConfigFileRelative; }

// Needs GameObj, DSound and both key inputs, which it fills in. It must run before the scores and
// the music are loaded, as those depend on the difficulty, the device and the mute setting read
// here.
void TForm1::ReadConfig()
{
    TIniFile ini(ConfigFileName());
    Window = ini.ReadBool(OptionSection, "Window", true);
    // Taken without a range check: 0 to 3 are rows of ModeTable, 4 selects the borderless
    // maximised window in ApplyStyle, and CreateDisplay masks the value before it indexes the
    // table.
    FullScreen = ini.ReadInteger(OptionSection, "FullScreen", 3);
    FPSWait = ini.ReadInteger(OptionSection, "FPSWait", 1);
    GameObj->BG = ini.ReadInteger(OptionSection, "BG", 2);
    DSound->Mute = ini.ReadBool(OptionSection, "SEMute", false);
    BGMDevice = ini.ReadInteger(OptionSection, "BGMDevice", 0);
    // Difficulty and language choose among three score files and dialogue folders.
    int32_t difficulty = ini.ReadInteger(OptionSection, "Difficulty", 1);
    // A value out of range falls back to the default and not to the nearest bound: 7 becomes 1.
    GameObj->Difficulty = int8_t(difficulty >= 0 && difficulty <= 2 ? difficulty : 1);
    int32_t language = ini.ReadInteger(OptionSection, "Language", 0);
    GameObj->Language = language >= 0 && language <= 2 ? language : 0;
    GameObj->ShowBuffer = ini.ReadInteger(OptionSection, "ShowBuffer", 0);
    TripleBuffer = ini.ReadBool(OptionSection, "TripleBuffer", false);
    VRam = ini.ReadBool(OptionSection, "VRam", false);
    int32_t frameResolution = ini.ReadInteger(OptionSection, "FrameResolution", 60);
    // Here the nearest bound is taken instead: 5 becomes 20 and 5000 becomes 1000.
    if (frameResolution < MinFrameResolution)
        frameResolution = MinFrameResolution;
    if (frameResolution > MaxFrameResolution)
        frameResolution = MaxFrameResolution;
    GameObj->FrameResolution = frameResolution;
    bool bgmMute = ini.ReadBool(OptionSection, "BGMMute", false);
    KeyInput1->LoadConfig(ini);
    KeyInput2->LoadConfig(ini);

    MarkRadioRow(FullScreenSize1, FullScreen);
    MarkRadioRow(Wait1, FPSWait);
    SEMute1->SetChecked(DSound->Mute != 0);
    // The check mark holds the music's mute setting until CreateMusic hands it to the player.
    BGMMute1->SetChecked(bgmMute);
    ConfigRead = true;
}

void TForm1::WriteConfig()
{
    // Departs: a close before the settings were read writes nothing, or defaults would go over
    // the player's file.
    if (!ConfigRead || !GameObj)
        return;
    TIniFile ini(ConfigFileName());
    ini.WriteBool(OptionSection, "Window", Window != 0);
    ini.WriteInteger(OptionSection, "FullScreen", FullScreen);
    ini.WriteInteger(OptionSection, "FPSWait", FPSWait);
    ini.WriteInteger(OptionSection, "BG", GameObj->BG);
    ini.WriteBool(OptionSection, "SEMute", DSound && DSound->Mute);
    ini.WriteBool(OptionSection, "BGMMute", MusicObj ? MusicObj->Muted != 0 : BGMMute1->Checked());
    ini.WriteInteger(OptionSection, "BGMDevice", BGMDevice);
    ini.WriteInteger(OptionSection, "Difficulty", GameObj->Difficulty);
    ini.WriteInteger(OptionSection, "Language", GameObj->Language);
    // FrameResolution is read at boot but not written here, so a rate that a guest took over from
    // a host does not end up in the guest's settings.
    ini.WriteInteger(OptionSection, "ShowBuffer", GameObj->ShowBuffer);
    ini.WriteBool(OptionSection, "TripleBuffer", TripleBuffer != 0);
    ini.WriteBool(OptionSection, "VRam", VRam != 0);
    KeyInput1->SaveConfig(ini);
    KeyInput2->SaveConfig(ini);
    // Writing fails silently, as a settings file that cannot be written is no reason to stop.
    ini.UpdateFile();
}

// Does the closing work once. ClosedFlag then keeps paint and idle calls away from the deleted
// objects.
void TForm1::Close()
{
    if (ClosedFlag)
        return;
    FormClose();
    ClosedFlag = true;
}

// Settings and scores are taken from the global objects, so both are saved before DeleteInstances.
void TForm1::FormClose()
{
    WindowHandle->SetSize(100, 100);
    // The borderless mode has taken the menu off; it is put back before the window closes.
    if (!WindowHandle->Menu())
        WindowHandle->SetMenu(&MainMenu1);
    WindowHandle->ClipCursor(false);
    WriteConfig();
    if (HiScore && GameObj)
        HiScore->Save(GameObj->Difficulty);
    DeleteInstances();
}

// The slot number of an effect is its place in EffectNames. BootStep does not look at the answer,
// so the game starts even when no sound device could be opened.
bool TForm1::CreateSound()
{
    DSound = new TDSoundObj;
    bool created = DSound->Create(WindowHandle);
    // A failed load switches the effects off inside the player; the answers need no showing.
    for (int32_t slot = 0; slot < EffectFileCount; slot++)
        DSound->LoadFile(slot, std::string("se\\") + EffectNames[slot] + ".wav");
    DSound->LoadResource(ByeSound, "bye");
    return created;
}

// On failure DDraw is null again and State is ssQuit, so a caller needs to do no more than let the
// next StateStep close the program.
bool TForm1::CreateDisplay()
{
    if (!Window)
        PlatformSleep(ModeChangePauseMs);
    DDraw = new TDDrawObj;
    // The mask keeps the row inside the table: 3 gives 640 by 480 at 16 bits, and 4 wraps to row
    // 0.
    const int32_t* mode = ModeTable[FullScreen & 3];
    TDisplaySetting setting = {Window, VRam, TripleBuffer, mode[0], mode[1], mode[2]};
    std::string result = DDraw->Initialize(WindowHandle, FrameWidth, FrameHeight, setting);
    if (!Window)
        PlatformSleep(ModeChangePauseMs);

    if (result != "Success") {
        delete DDraw;
        DDraw = nullptr;
        // Full screen hides the cursor, and the message box needs it.
        WindowHandle->SetCursorHidden(false);
        ShowMessageBox(result, "Failed", MB_ICONWARNING | MB_OK);
        // The settings are written at close: the next start is windowed.
        Window = 1;
        State = ssQuit;
        return false;
    }
    ScreenChange->Caption = Window ? "FullScreen (F1 key)" : "Window (F1 key)";
    N256192->Enabled = Window != 0;
    N512384->Enabled = Window != 0;
    // Departs: a display made anew paces as the one it replaces did, or one network game would
    // leave every later screen unpaced: the lock-step screens leave the pacing to the lock-step,
    // every other screen keeps the wait the player chose.
    DDraw->WaitMode = KeptWaitMode >= 0 ? KeptWaitMode : FPSWait;
    // -1 stands for no kept mode. 0 cannot, because it is the real mode that a network game runs
    // in.
    KeptWaitMode = -1;
    return true;
}

// Called when the display has been made anew under a running screen. F1 during start-up can lead
// here before there is a scene.
void TForm1::RestoreScene()
{
    if (Scene)
        Scene->Restore();
}

// The old screen is deleted before the new one is made, so this must be called after Run has
// returned, as the step handlers do. The new screen gets its window before Init runs.
void TForm1::SwitchScene(TScreenKind kind, int32_t argument)
{
    delete Scene;
    Scene = ScreenMakers[kind]();
    Scene->Window = WindowHandle;
    Scene->Init(argument);
}

// The common way back from games, menus and failed connections. Besides changing the screen it
// undoes what a two-player or network game has set: the suspended joystick, the mouse of player 2,
// the clipped cursor, the locked wait menu and the frame pacing.
void TForm1::ReturnToTitle()
{
    State = ssTitle;
    SwitchScene(skTitle, StageChoice);
    KeyInput1->JoystickSuspended = 0;
    KeyInput1->CarryClick(KeyInput2);
    // Player 2's mouse is read only in a two-player game.
    KeyInput2->MouseSuspended = 1;
    // In full screen the cursor stays hidden, as ApplyStyle left it.
    if (Window)
        WindowHandle->SetCursorHidden(false);
    WindowHandle->ClipCursor(false);
    Wait1->Enabled = true;
    if (DDraw)
        DDraw->WaitMode = FPSWait;
}

// Shows what the display already holds; no game step runs here, so repainting cannot advance a
// game.
void TForm1::FormPaint()
{
    if (ClosedFlag)
        return;
    if (DDraw) {
        if (State != ssNetDialog)
            DDraw->Present(WindowHandle);
    } else if (State != ssBoot && State != ssCreateDisplay) {
        // During start-up the title's first frame follows at once.
        WindowHandle->PresentBlank();
    }
}

// Both keys just leave a request that the next idle step carries out, so no screen or display is
// deleted in the middle of an event.
void TForm1::FormKeyDown(uint16_t key, uint32_t shift)
{
    if (key == VK_ESCAPE)
        State = ssQuit;
    else if (key == VK_F1)
        ScreenChangeRequest = 1;
}

void TForm1::ClipCursorToClient() { WindowHandle->ClipCursor(true); }

void TForm1::ApplicationEvents1Activate()
{
    Inactive = 0;
    // A hidden cursor means full screen or a player steering with the mouse; in those cases it has
    // to be held inside the window again after a switch between programs.
    if (WindowHandle->CursorHidden())
        ClipCursorToClient();
}

void TForm1::ApplicationEvents1Deactivate()
{
    Inactive = 1;
    WindowHandle->ClipCursor(false);
}

void TForm1::ApplyStyle()
{
    // The request is still set when a display change passes through here, since the idle step
    // clears it one step later. A plain start has no request and takes one of the branches below,
    // even with FullScreen at 4.
    if (FullScreen == 4 && ScreenChangeRequest) {
        // Whether the menu is attached serves as the record of which of the two looks is active,
        // so this toggles between them.
        if (WindowHandle->Menu()) {
            WindowHandle->SetMenu(nullptr);
            WindowHandle->SetWindowState(TWindowState::Maximized);
            WindowHandle->SetBordered(false);
            WindowHandle->SetCursorHidden(true);
        } else {
            WindowHandle->SetMenu(&MainMenu1);
            WindowHandle->SetWindowState(TWindowState::Normal);
            WindowHandle->SetBordered(true);
            WindowHandle->SetCursorHidden(false);
            // The size comes last, after the window state and the border that affect it have been
            // restored.
            WindowHandle->SetClientSize(FrameWidth, FrameHeight);
        }
    } else if (Window) {
        WindowHandle->SetBordered(true);
        WindowHandle->SetCursorHidden(false);
        WindowHandle->SetClientSize(FrameWidth, FrameHeight);
    } else {
        WindowHandle->SetBordered(false);
        WindowHandle->SetCursorHidden(true);
    }
}

// Also called when the options screen picks another device, which is why it deletes the former
// player; at boot that pointer is null and the delete does nothing.
bool TForm1::CreateMusic()
{
    // Without a sound device the back ends run silently.
    OpenMusicOutput();
    delete MusicObj;
    switch (BGMDevice) {
    case mdCd: MusicObj = new TCDObj; break;
    case mdMp3: MusicObj = new TMusicMp3; break;
    // A device number from the settings file that matches neither case above falls back to MIDI.
    default: MusicObj = new TMusicMidi; break;
    }
    MusicObj->Init(ProgramFolder() + "\\bgm\\");
    // BGMMute1Click keeps the check mark in step with the player, so the mute setting survives a
    // change of device.
    MusicObj->SetMute(BGMMute1->Checked());
    return true;
}

// The order is fixed by what each step reads: ReadConfig writes into the key inputs, the sound and
// GameObj, the score file is chosen by the difficulty, and the music by the device.
void TForm1::BootStep()
{
    KeyInput1 = new TKeyInputEx;
    KeyInput1->Init(0);
    KeyInput2 = new TKeyInputEx;
    KeyInput2->Init(1);
    CreateSound();
    GameObj = new TGameObj;
    Replay = new TReplay;
    ReadConfig();
    HiScore = new THiScore;
    HiScore->Load(GameObj->Difficulty);
    // A load beside the start-up would slow its first frames; the title's song waits for it anyway.
    HoldMidiLoads(true);
    MusicLoadsHeld = true;
    CreateMusic();
    DPlay = new TDPlayObj(SessionMaker);
    // The window is styled in the next idle call, and the display is made in the one after it,
    // when the window already has its final form.
    ApplyWindowStyle = 1;
    State = ssCreateDisplay;
}

void TForm1::ApplicationEvents1Idle(bool& done)
{
    // False asks the application loop to call again at once, which keeps the game running without
    // events.
    done = false;
    if (ClosedFlag)
        return;
    // A deactivated game stands still, unless a network game needs it; the loop may then wait
    // for the next event.
    if (Inactive && !NetworkActive()) {
        done = true;
        return;
    }
    // The test for ssQuit keeps the voice and its one-second pause from being repeated.
    if (DPlay && DPlay->PeerLeft && State != ssQuit) {
        if (DSound) {
            DSound->Play(ByeSound);
            PlatformSleep(ByeMs);
        }
        State = ssQuit;
    }

    // The branches exclude one another, so an idle call does one part of a display change and no
    // game step runs between the parts, while DDraw is null.
    if (ApplyWindowStyle) {
        ApplyStyle();
        ApplyWindowStyle = 0;
    } else if (ScreenChangeRequest && DDraw) {
        // The switch takes three steps: drop the display, restyle the window, make the display anew.
        KeptWaitMode = DDraw->WaitMode;
        delete DDraw;
        DDraw = nullptr;
        ApplyWindowStyle = 1;
        // FullScreen 4 remains a windowed display even when maximised, so Window stays 1; with the
        // other values it flips.
        Window = FullScreen == 4 ? 1 : !Window;
    } else if (ScreenChangeRequest) {
        // The request stayed set through the first two steps, because ApplyStyle reads it and
        // because it leads here once DDraw is null.
        ScreenChangeRequest = 0;
        if (CreateDisplay())
            RestoreScene();
        else
            StateStep();  // the failure has set ssQuit, which closes the program in this same step
    } else {
        StateStep();
    }

    // Without a display the window still shows its menu over a black game area; not between
    // the start-up steps, which follow one another at once up to the title.
    if (!DDraw && !ClosedFlag && State != ssBoot && State != ssCreateDisplay)
        WindowHandle->PresentBlank();
}

// Runs one step of the current state. The simple screens share a convention: Run answers 0 while
// the screen goes on, and another value ends it.
void TForm1::StateStep()
{
    switch (State) {
    case ssBoot: BootStep(); break;
    case ssCreateDisplay:
        // Departs: An F1 during start-up may have made the display already; a second would leak the first.
        if (DDraw || CreateDisplay())
            ReturnToTitle();
        break;
    case ssNetLobby: LobbyStep(); break;
    case ssNetDialog: break;
    case ssNetWaitPeer: WaitPeerStep(); break;
    case ssNetExchangeSettings: ExchangeSettingsStep(); break;
    case ssNetSendStartItems: SendStartItemsStep(); break;
    case ssNetSendSeed: SendSeedStep(); break;
    case ssTitle: TitleStep(); break;
    case ssLoadReplay:
    case ssSaveReplay:
    case ssRanking:
        if (RunScene() != 0)
            ReturnToTitle();
        break;
    case ssOption: OptionStep(); break;
    case ssKeyConfig:
    case ssJoyPadConfig:
        if (RunScene() != 0)
            Switch(ssOption, skOption, 0);
        break;
    case ssEnding:
        // StageStep has already moved StageNo past the last stage, and that number goes on to the
        // ranking.
        if (RunScene() != 0)
            Switch(ssRanking, skRanking, StageNo);
        break;
    case ssPlayerSelect: PlayerSelectStep(); break;
    case ssNextStage: NextStageStep(); break;
    case ssStage: StageStep(); break;
    case ssPause: PauseStep(); break;
    case ssQuit: Close(); break;
    default: RunScene(); break;
    }
}

// Needs a scene, which exists from the first ReturnToTitle on; the two start-up states before it
// do not come here.
int32_t TForm1::RunScene() { return Scene->Run(WindowHandle); }

void TForm1::Switch(TScreenState state, TScreenKind kind, int32_t argument)
{
    State = state;
    SwitchScene(kind, argument);
}

void TForm1::TitleStep()
{
    const int32_t result = RunScene();
    // The first title frame has been run by now, so the MIDI loads held back since BootStep may go
    // ahead.
    if (MusicLoadsHeld) {
        MusicLoadsHeld = false;
        HoldMidiLoads(false);
    }
    // The tens digit is the number of players and the units digit the start index: 13 means one
    // player from index 3, while 17 is refused because 7 is not below 6.
    if (result >= TitleOnePlayer && result < TitleTwoPlayers + StageChoices &&
        result % 10 < StageChoices && result / 10 <= 2) {
        const int32_t s = result % 10;
        GameObj->PlayerCount = result / 10;
        // StageNo holds one less than the stage to play, as NextStageStep counts up first: index 3
        // starts stage 4. StageChoice keeps the choice for the next title screen.
        StageNo = StageChoice = uint8_t(s);
        Replay->Playback = 0;
        Switch(ssPlayerSelect, skPlayerSelect, 0);
        if (GameObj->PlayerCount == 2) {
            // Two players on one machine share what they can.
            if (KeyInput1->JoystickId == KeyInput2->JoystickId) {
                // When both players are set to the same joystick, it is player 1 who gives it up.
                // ReturnToTitle lifts this again.
                KeyInput1->JoystickSuspended = 1;
                KeyInput2->CarryClick(KeyInput1);
            }
            KeyInput2->MouseSuspended = 0;
            if (KeyInput2->DeviceName() == "MOUSE") {
                WindowHandle->SetCursorHidden(true);
                ClipCursorToClient();
                KeyInput2->Update();
            }
        }
        return;
    }
    if (result >= TitlePlayback && result < TitlePlayback + StageChoices) {
        Replay->Playback = 1;
        // The answer counts from the first recorded stage: with FirstStage 2 and an answer one
        // above TitlePlayback, StageNo is 3 and stage 4 plays.
        StageNo = uint8_t(Replay->FirstStage + result - TitlePlayback);
        CreatePlayers(0);
        State = ssNextStage;
        return;
    }
    switch (result) {
    case TitleQuit: State = ssQuit; break;
    case trNetwork:
        // A guest whose session is still up waits for the host's rematch.
        if (NetworkActive() && !NetworkHost())
            State = ssNetWaitPeer;
        else
            Switch(ssNetLobby, skNetwork, StageChoice);
        break;
    case trLoadReplay: Switch(ssLoadReplay, skLoadReplay, 0); break;
    case trSaveReplay: Switch(ssSaveReplay, skSaveReplay, 0); break;
    case trRanking:
        // ReturnToTitle leaves the players of the last game in place; they are removed before a
        // ranking that no game leads to.
        DeletePlayers();
        GameObj->PlayerCount = 1;
        Switch(ssRanking, skRanking, StageNo);
        break;
    case trOption: Switch(ssOption, skOption, 0); break;
    default: break;
    }
}

void TForm1::OptionStep()
{
    int32_t flags = RunScene();
    if (flags == 0)
        return;
    if (flags & OptionMusicBits) {
        // Bits 0x04 give 2 - 1 = 1 and bits 0x06 give 3 - 1 = 2. The field is not zero here, so
        // the result cannot be negative.
        BGMDevice = ((flags & OptionMusicBits) >> 1) - 1;
        CreateMusic();
    }
    if (flags & OptionDifficultyBits) {
        // The records of the old difficulty are kept before the new one's are read.
        HiScore->Save(GameObj->Difficulty);
        GameObj->Difficulty = int8_t(((flags & OptionDifficultyBits) >> 3) - 1);
        HiScore->Load(GameObj->Difficulty);
    }
    if (flags & OptionKeyConfig)
        Switch(ssKeyConfig, skKeyConfig, flags & 1);
    else if (flags & OptionJoyPadConfig)
        Switch(ssJoyPadConfig, skJoyPadConfig, flags & 1);
    else
        ReturnToTitle();
}

// Builds a start record from the current choices, passes it through Replay and makes the players
// from the result. StageNo must still be the start index, one below the stage to play.
void TForm1::CreatePlayers(uint8_t characters)
{
    TReplayHeader header;
    header.Characters = characters;
    header.FirstStage = StageNo;
    header.Difficulty = uint8_t(GameObj->Difficulty);
    header.Players = uint8_t(GameObj->PlayerCount == 2 ? 2 : 1);
    TReplayStageRecord start;
    for (int32_t j = 0; j < 2; j++) {
        // Two players share the crystals, and an odd one is lost: a sum of 301 gives 150 each,
        // while a single player gets 301.
        start.Items[j] = int16_t(HiScore->SumStageItems(StageNo) >> (header.Players - 1));
        start.Score[j] = 0;
        start.Hp[j] = 9;
    }
    // From here on the code reads header and start instead of the argument and GameObj, so
    // whatever BeginGame leaves in them decides the characters, the player count and the starting
    // values.
    Replay->BeginGame(header, start);

    GameObj->PlayerCount = header.Players == 2 ? 2 : 1;
    DeletePlayers();
    for (int32_t j = 0; j < GameObj->PlayerCount; j++) {
        // Each player's character takes four bits, player 1 in the low ones: 0x21 gives character
        // 1 to player 1 and character 2 to player 2.
        const int32_t id = (header.Characters >> (4 * j)) & 15;
        TPlayerBase* player = NewCharacter ? NewCharacter(id) : nullptr;
        // The slot stays null, which is why other code tests Players entries before using them.
        if (!player)
            continue;
        player->Difficulty = int8_t(header.Difficulty);
        player->Power = TPlayerBase::LevelForCrystals(start.Items[j]);
        player->Crystals = start.Items[j];
        player->Score = start.Score[j];
        player->Hp = start.Hp[j];
        player->SetPlayerNo(j);
        Players[j] = player;
    }
    CurrentPlayer = Players[0];
    HiScore->StartStage = StageNo + 1;
}

void TForm1::PlayerSelectStep()
{
    const int32_t result = RunScene();
    if (result > 0) {
        // Single answers start at 1 and pairs at 17: 18 becomes 0x01 and 33 becomes 0x10, the
        // packed form that CreatePlayers takes apart.
        CreatePlayers(uint8_t(GameObj->PlayerCount == 1 ? result - 1 : result - 17));
        State = NetworkActive() ? ssNetSendStartItems : ssNextStage;
    } else if (result == -1) {
        ReturnToTitle();
    }
}

void TForm1::NextStageStep()
{
    // Counting first turns a start index into a stage number, so index 0 gives stage 1 and the
    // null row 0 of StageMakers is not reached.
    StageNo++;
    // There is no stage after the sixth: a game that would go on past it ends at the title.
    if (StageNo >= 7) {
        DeletePlayers();
        ReturnToTitle();
        return;
    }
    State = ssStage;
    // Does the same as SwitchScene, but with the table for stages.
    delete Scene;
    Scene = StageMakers[StageNo]();
    Scene->Window = WindowHandle;
    Scene->Init(StageNo);
}

void TForm1::StageStep()
{
    const int32_t result = RunScene();
    const bool playback = Replay->Playback != 0;
    if (result == StagePaused) {
        // The scene is kept, and PauseStep resumes it by setting State back.
        State = ssPause;
    } else if (result == StageCleared) {
        if (!playback)
            for (int32_t j = 0; j < GameObj->PlayerCount; j++)
                HiScore->UpdateStageRecord(j, StageNo);
        const bool easy = Players[0] && Players[0]->Difficulty == Easy;
        // Easy ends with stage 5 and the other difficulties with stage 6. A playback also ends
        // when its recording goes no further: LastStage 2 is below StageNo 3, so clearing stage 3
        // finishes it.
        const bool complete = (StageNo >= 5 && easy) || StageNo >= 6 ||
                              (playback && Replay->LastStage < StageNo);
        if (complete) {
            // The ending and the ranking get a number one past the cleared stage, so a finished
            // game differs from one lost in its last stage. The records above were written under
            // the old number, and EndGame must not write them again.
            StageNo++;
            if (playback || NetworkActive())
                EndGame(false);
            else
                Switch(ssEnding, skEnding, StageNo);
            return;
        }
        TReplayStageRecord next;
        for (int32_t j = 0; j < 2; j++) {
            const TPlayerBase* player = Players[j];
            if (!player)
                continue;
            next.Score[j] = player->Score;
            next.Hp[j] = uint8_t(player->Hp & 0xFF);
            next.Items[j] = int16_t(player->Crystals & 0xFFFF);
        }
        // The scores, hit points and crystals at this moment become the start record of the next
        // stage. In a network game that stage also needs a common seed before it begins.
        Replay->NextStage(next);
        State = NetworkActive() ? ssNetSendSeed : ssNextStage;
    } else if (result == StageEnded) {
        EndGame(!playback);
    }
}

void TForm1::EndGame(bool writeRecords)
{
    if (writeRecords)
        for (int32_t j = 0; j < GameObj->PlayerCount; j++)
            HiScore->UpdateStageRecord(j, StageNo);
    if (NetworkActive()) {
        if (MusicObj)
            MusicObj->Stop();
        // WaitPeerStep has switched the pacing off. The host goes to the lobby and not through
        // ReturnToTitle, so it has to be restored here.
        if (DDraw)
            DDraw->WaitMode = FPSWait;
        // Both send their rematch message when they are back at the wait screen.
        DPlay->Rematch = true;
        if (DPlay->Host)
            Switch(ssNetLobby, skNetwork, StageChoice);
        else
            ReturnToTitle();
        return;
    }
    Switch(ssRanking, skRanking, StageNo);
}

// The scene is not run while this state lasts, so the game stands still; the text is drawn over
// the last picture in every step.
void TForm1::PauseStep()
{
    const bool playback = Replay->Playback != 0;
    if (DDraw) {
        DDraw->DrawTextStr("PAUSE", 226, 184);
        if (!playback)
            DDraw->DrawTextStr("PRESS F12 TO RETURN TITLE", 106, 204);
        DDraw->Present(WindowHandle);
    }
    KeyInput1->Update();
    KeyInput2->Update();
    if (KeyInput1->Pressed[kbPause] || KeyInput2->Pressed[kbPause]) {
        State = ssStage;
    } else if (!playback && (PlatformAsyncKeyState(VK_F12) & 0x8000)) {
        // The game is given up: its replay goes with it, and nothing is recorded.
        Replay->HasData = 0;
        ReturnToTitle();
    }
}

void TForm1::N256192Click(TMenuItem* sender)
{
    if (!Window)
        return;
    // The window leaves the maximised state first, so that the size below applies to a normal
    // window.
    WindowHandle->SetWindowState(TWindowState::Normal);
    WindowHandle->SetClientSize(FrameWidth / 2, FrameHeight / 2);
}

void TForm1::N512384Click(TMenuItem* sender)
{
    if (!Window)
        return;
    WindowHandle->SetWindowState(TWindowState::Normal);
    WindowHandle->SetClientSize(FrameWidth, FrameHeight);
}

void TForm1::ScreenChangeClick(TMenuItem* sender) { ScreenChangeRequest = 1; }

// The size group is just remembered, while the wait group takes effect at once. Both need a
// display, so clicks during a display change are ignored.
void TForm1::NoWait1Click(TMenuItem* sender)
{
    if (!DDraw)
        return;
    sender->SetChecked(true);
    if (sender->GroupIndex == 1) {
        // Taken at the next switch to full screen.
        FullScreen = IndexInParent(sender);
    } else {
        FPSWait = IndexInParent(sender);
        DDraw->WaitMode = FPSWait;
    }
}

void TForm1::SEMute1Click(TMenuItem* sender)
{
    if (!DSound)
        return;
    DSound->Mute = !DSound->Mute;
    SEMute1->SetChecked(DSound->Mute != 0);
}

void TForm1::BGMMute1Click(TMenuItem* sender)
{
    if (!MusicObj)
        return;
    MusicObj->SetMute(!MusicObj->Muted);
    // The mark is read back from the player, because CreateMusic and WriteConfig may use it later
    // as the setting.
    BGMMute1->SetChecked(MusicObj->Muted != 0);
}

// A session that is still up is kept for a rematch, whatever role is asked for. After a failure
// the message has been shown, and the caller goes back to the title.
bool TForm1::StartSession(bool host)
{
    if (DPlay->Active)
        return true;
    const std::string result = DPlay->Connect(host);
    if (result != "Success") {
        ShowMessageBox(result, "Failed", MB_ICONWARNING | MB_OK);
        return false;
    }
    return true;
}

void TForm1::ShowNetText(const char* text, int32_t x)
{
    if (!DDraw)
        return;
    DDraw->Clear(0);
    DDraw->DrawTextStr(text, x, NetTextY);
    DDraw->Present(WindowHandle);
}

void TForm1::LobbyStep()
{
    const int32_t result = RunScene();
    if (result >= NetworkHostBase && result < NetworkHostBase + StageChoices) {
        if (MusicObj)
            MusicObj->Stop();
        if (StartSession(true)) {
            // As at the title, this is the index below the first stage to play. The guest learns
            // it in ExchangeSettingsStep.
            StageNo = StageChoice = uint8_t(result - NetworkHostBase);
            State = ssNetWaitPeer;
        } else {
            ReturnToTitle();
        }
    } else if (result == NetworkJoin) {
        if (MusicObj)
            MusicObj->Stop();
        if (DDraw) {
            DDraw->Clear(0);
            DDraw->Present(WindowHandle);
        }
        GameObj->ResetTransition();
        // The join may ask where the host is; painting must not present over that in full screen.
        if (!Window)
            State = ssNetDialog;
        // Both outcomes set State again, so ssNetDialog lasts no longer than this call.
        if (StartSession(false))
            State = ssNetWaitPeer;
        else
            ReturnToTitle();
    } else if (result == NetworkCancelled) {
        ReturnToTitle();
    }
}

// Polls once per idle step and stays in this state until the handshake is complete, so the window
// keeps responding while it waits.
void TForm1::WaitPeerStep()
{
    ShowNetText(DPlay->Host ? "NOW WAITING GUEST PLAYER" : "NOW WAITING HOST RESPONSE",
        DPlay->Host ? WaitGuestX : WaitHostX);
    if (GameObj->TransitionStep != 0)
        GameObj->ResetTransition();
    PlatformSleep(0);
    if (!DPlay->PollHandshake())
        return;
    if (DSound)
        DSound->Play(ClickSound);
    // A click in that menu would set WaitMode again in the middle of the lock-step.
    Wait1->Enabled = false;
    // The lock-step paces the frames from here on.
    if (DDraw)
        DDraw->WaitMode = 0;
    GameObj->PlayerCount = 2;
    Replay->Playback = 0;
    State = ssNetExchangeSettings;
}

// The host sends its message once and goes on without an answer. The guest stays here until a
// valid message arrives; anything else is dropped and the next step looks again.
void TForm1::ExchangeSettingsStep()
{
    bool proceed = false;
    if (DDraw)
        DDraw->Clear(0);
    if (DPlay->Host) {
        if (DDraw)
            DDraw->DrawTextStr("NOW INITIALIZING", InitializingX, NetTextY);
        uint8_t message[NetStageSetupSize];
        WriteU32(message, NetMsgStageSetup);
        WriteU32(message + 4, StageNo);
        WriteU32(message + 8, uint32_t(GameObj->FrameResolution));
        DPlay->Send(message, NetStageSetupSize);
        proceed = true;
    } else {
        if (DDraw)
            DDraw->DrawTextStr("NOW WAITING HOST RESPONSE", WaitHostX, NetTextY);
        uint32_t size = 0;
        const uint8_t* message = DPlay->Receive(&size);
        if (message && size == NetStageSetupSize && ReadU32(message) == NetMsgStageSetup) {
            // Just the low byte counts, as StageNo is a byte: 0x102 is read as stage index 2.
            const uint32_t stage = ReadU32(message + 4) & 0xFF;
            const int32_t rate = int32_t(ReadU32(message + 8));
            // A start stage the game does not have, or an input rate whose period would be 0 or
            // endless, is no set-up to play by.
            if (stage < uint32_t(StageChoices) && rate >= MinFrameResolution && rate <= MaxFrameResolution) {
                StageNo = uint8_t(stage);
                // The guest takes over the host's rate, so a lock-step period lasts equally long
                // on both machines.
                GameObj->FrameResolution = rate;
                proceed = true;
            }
        }
    }
    if (DDraw)
        DDraw->Present(WindowHandle);
    if (GameObj->TransitionStep != 0)
        GameObj->ResetTransition();
    PlatformSleep(0);
    if (!proceed)
        return;
    if (DPlay->Host)
        WindowHandle->SetCaption("Latency" + std::to_string(DPlay->Latency) + "mSec");
    Switch(ssPlayerSelect, skPlayerSelect, 0);
}

void TForm1::SendStartItemsStep()
{
    ShowNetText("NOW INITIALIZING", InitializingX);
    if (GameObj->TransitionStep != 0)
        GameObj->ResetTransition();
    if (DPlay->Host) {
        // The same sum and halving as in CreatePlayers, so the host's players already have this
        // number. The guest worked its own out from its own score file and has to replace it.
        const int32_t items = HiScore->SumStageItems(StageNo) >> 1;
        uint8_t message[NetStartItemsSize];
        WriteU32(message, NetMsgStartItems);
        WriteU32(message + 4, uint32_t(items));
        DPlay->Send(message, NetStartItemsSize);
    } else {
        uint32_t size = 0;
        const uint8_t* message = DPlay->Receive(&size);
        if (!message || size != NetStartItemsSize || ReadU32(message) != NetMsgStartItems)
            return;
        const int32_t items = int32_t(ReadU32(message + 4));
        // A refused count leaves State unchanged, so the guest goes on waiting for a usable
        // message.
        if (items < 0 || items > MaxStartItems)
            return;
        for (int32_t j = 0; j < 2; j++) {
            if (Players[j]) {
                Players[j]->Crystals = items;
                // Power follows from the crystals, so it has to be worked out again whenever they
                // are replaced.
                Players[j]->Power = TPlayerBase::LevelForCrystals(items);
            }
            // The guest's replay starts with what the game was played with.
            Replay->Stage[Replay->LastStage].Items[j] = int16_t(items);
        }
    }
    PlatformSleep(0);
    State = ssNetSendSeed;
}

// Runs before each stage of a network game. Both sides must seed the generator with the same
// number, or their games would drift apart although they exchange the same input.
void TForm1::SendSeedStep()
{
    ShowNetText("NOW INITIALIZING", InitializingX);
    if (GameObj->TransitionStep != 0)
        GameObj->ResetTransition();
    // The record of the stage about to start; the host's seed comes from it and the guest's is
    // written into it, so each replay holds the seed that was played.
    TReplayStageRecord& stage = Replay->Stage[Replay->LastStage];
    if (DPlay->Host) {
        uint8_t message[NetStageSeedSize];
        WriteU32(message, NetMsgStageSeed);
        WriteU32(message + 4, uint32_t(stage.Seed));
        WriteU32(message + 8, uint32_t(GameObj->Difficulty));
        DPlay->Send(message, NetStageSeedSize);
        GameSeed(uint32_t(stage.Seed));
    } else {
        uint32_t size = 0;
        const uint8_t* message = DPlay->Receive(&size);
        if (!message || size != NetStageSeedSize || ReadU32(message) != NetMsgStageSeed)
            return;
        const uint32_t difficulty = ReadU32(message + 8) & 0xFF;
        if (difficulty > Expert)
            return;
        const uint32_t seed = ReadU32(message + 4);
        GameSeed(seed);
        stage.Seed = int32_t(seed);
        // The host's difficulty goes to the players and the replay. GameObj keeps the guest's own
        // choice, which selects the score file and is what WriteConfig stores.
        for (TPlayerBase* player : Players)
            if (player)
                player->Difficulty = int8_t(difficulty);
        Replay->Difficulty = uint8_t(difficulty);
    }
    PlatformSleep(0);
    State = ssNextStage;
}
