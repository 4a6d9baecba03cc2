// The main form: the window with its menu, the settings file, start-up steps and shutdown.
#pragma once
#include <cstdint>
#include <string>

#include "network/Dplayobj.h"
#include "platform/Application.h"
#include "platform/Menu.h"
#include "platform/Window.h"

// State of the idle state machine (TForm1::State). Value 2 is not used.
enum TScreenState : uint8_t {
    ssBoot = 0,
    ssCreateDisplay = 1,
    ssNetLobby = 3,
    ssNetDialog = 4,
    ssNetWaitPeer = 5,
    ssNetExchangeSettings = 6,
    ssNetSendStartItems = 7,
    ssNetSendSeed = 8,
    ssTitle = 9,
    ssPlayerSelect = 10,
    ssLoadReplay = 11,
    ssSaveReplay = 12,
    ssOption = 13,
    ssKeyConfig = 14,
    ssJoyPadConfig = 15,
    ssRanking = 16,
    ssEnding = 17,
    ssNextStage = 18,
    ssStage = 19,
    ssPause = 20,
    ssQuit = 21,
};

class TScene;

// The screens the state machine switches to, each made by its maker here (tests put doubles in
// their place). Every entry is set.
enum TScreenKind {
    skTitle,
    skPlayerSelect,
    skLoadReplay,
    skSaveReplay,
    skOption,
    skKeyConfig,
    skJoyPadConfig,
    skRanking,
    skEnding,
    skNetwork,
    ScreenKindCount
};
using TScreenMaker = TScene* (*)();
extern TScreenMaker ScreenMakers[ScreenKindCount];
// The stage screens by stage number 1..6 (entry 0 unused).
extern TScreenMaker StageMakers[7];

extern const char* const ApplicationTitle;
extern const char* const CaptionVersion;
// Below the program's folder.
extern const char* const ConfigFileRelative;
extern const char* const OptionSection;

class TForm1 : public TApplicationEvents {
public:
    // The form lives in window, which must outlive it.
    explicit TForm1(TPlatformWindow* window);
    ~TForm1() override;

    uint8_t State;
    TScene* Scene;   // the current screen, owned; null between screens
    uint8_t Window;  // 1 windowed display, 0 full screen
    uint8_t VRam;
    uint8_t TripleBuffer;
    int32_t FullScreen;  // full-screen mode row 0..3; 4 = maximized borderless window
    int32_t FPSWait;     // frame wait mode 0..3
    int32_t BGMDevice;   // 1 audio CD, 2 MP3, any other value MIDI
    uint8_t ScreenChangeRequest;
    uint8_t ApplyWindowStyle;
    uint8_t Inactive;
    uint8_t StageNo;
    uint8_t StageChoice;

    TMainMenu MainMenu1;
    TMenuItem* Screen1;
    TMenuItem* N256192;
    TMenuItem* N512384;
    TMenuItem* ScreenChange;
    TMenuItem* Settings;
    TMenuItem* FullScreenSize1;
    TMenuItem* N5123848bit1;
    TMenuItem* N51238416bit1;
    TMenuItem* N6404808bit1;
    TMenuItem* N64048016bit1;
    TMenuItem* Wait1;
    TMenuItem* NoWait1;
    TMenuItem* MMTimer1;
    TMenuItem* WaitVBlank1;
    TMenuItem* WaitVBlankMMTimer;
    TMenuItem* SEMute1;
    TMenuItem* BGMMute1;

    // Makes the network session at boot; empty: the network's own. Tests give an in-process one.
    TSessionMaker SessionMaker;

    // The program's folder + "\user\config.ini".
    std::string ConfigFileName() const;
    void ReadConfig();
    void WriteConfig();
    // Makes the display for the current settings; on failure says why and closes the program.
    bool CreateDisplay();
    // Makes the sound-effect player and loads its effects.
    bool CreateSound();
    // Makes the music back end of BGMDevice anew.
    bool CreateMusic();
    // The current screen loads its pictures again, after the display was made anew.
    void RestoreScene();
    // Deletes the current screen and starts the one of that kind with its argument.
    void SwitchScene(TScreenKind kind, int32_t argument);
    // To the title, with the shell's own input and display settings back.
    void ReturnToTitle();
    // Starts a game: the replay's start, and a player object per player. characters packs a
    // 4-bit character id per player, player 1 in the low bits.
    void CreatePlayers(uint8_t characters);
    // Makes sure a network session exists; a failed connect says why.
    bool StartSession(bool host);

    // Closes the form: FormClose runs and the program ends.
    void Close();
    bool Closed() const { return ClosedFlag; }

    void FormClose();
    void FormPaint();
    void FormKeyDown(uint16_t key, uint32_t shift);
    void ApplicationEvents1Activate();
    void ApplicationEvents1Deactivate();
    void ApplicationEvents1Idle(bool& done);

    void N256192Click(TMenuItem* sender);
    void N512384Click(TMenuItem* sender);
    void ScreenChangeClick(TMenuItem* sender);
    void NoWait1Click(TMenuItem* sender);
    void SEMute1Click(TMenuItem* sender);
    void BGMMute1Click(TMenuItem* sender);

    TPlatformWindow* Handle() const { return WindowHandle; }

    // TApplicationEvents
    void WindowKeyDown(uint8_t key, uint32_t shift) override { FormKeyDown(key, shift); }
    void WindowActivate() override { ApplicationEvents1Activate(); }
    void WindowDeactivate() override { ApplicationEvents1Deactivate(); }
    void WindowClose() override { Close(); }
    void WindowPaint() override { FormPaint(); }
    void ApplicationIdle(bool& done) override { ApplicationEvents1Idle(done); }
    bool ApplicationClosed() const override { return ClosedFlag; }

private:
    void BuildMenu();
    void ApplyStyle();
    void ClipCursorToClient();
    void BootStep();
    // In the order of shutdown.
    void DeleteInstances();
    void StateStep();
    // Runs the current screen once and answers its result.
    int32_t RunScene();
    void Switch(TScreenState state, TScreenKind kind, int32_t argument);
    void TitleStep();
    void OptionStep();
    void PlayerSelectStep();
    void NextStageStep();
    void StageStep();
    void PauseStep();
    void LobbyStep();
    void WaitPeerStep();
    void ExchangeSettingsStep();
    void SendStartItemsStep();
    void SendSeedStep();
    // The network states' frame: black with one line of text.
    void ShowNetText(const char* text, int32_t x);
    // The game is over (lost, or a playback ended): records, then the ranking.
    void EndGame(bool writeRecords);
    void DeletePlayers();

    TPlatformWindow* WindowHandle;
    // Settings are written back only once they were read, so that an early shutdown cannot
    // replace the player's settings with defaults.
    bool ConfigRead = false;
    bool ClosedFlag = false;
    // The wait mode of a display dropped for the switch between window and full screen, for the
    // one made next; -1 when none was dropped.
    int32_t KeptWaitMode = -1;
    // The sound font's samples wait from the boot until the title's first frame is up.
    bool MusicLoadsHeld = false;
};
