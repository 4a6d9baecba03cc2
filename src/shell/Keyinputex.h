// One player's input reader: keyboard, joystick and mouse turned into twelve logical buttons, each
// held and newly pressed, sampled at every Update. KeyInput1 reads configuration 0, KeyInput2
// configuration 1.
#pragma once
#include <cstdint>
#include <string>

class TIniFile;

// Indices into the button arrays.
enum TKeyButton : int {
    kbUp = 0,
    kbDown,
    kbLeft,
    kbRight,
    kbClick,
    kbCancel,  // the menu's decide and back
    kbShot,
    kbCharge,
    kbCrystal,
    kbDisguise,  // the game's buttons
    kbPause,
    kbExtra,  // joystick mask 16, read by nobody
    KeyButtonCount
};

// Indices into TKeyInputEx::Config: the joystick masks of buttons kbClick.. kbExtra in that order,
// then the bound keys.
enum TKeyConfigIndex : int {
    kcJoyClick = 0,
    kcJoyCancel,
    kcJoyShot,
    kcJoyCharge,
    kcJoyCrystal,
    kcJoyDisguise,
    kcJoyPause,
    kcJoyExtra,
    kcKeyUp,
    kcKeyDown,
    kcKeyLeft,
    kcKeyRight,
    kcKeyShot,
    kcKeyCharge,
    kcKeyCrystal,
    kcKeyDisguise,
    kcKeyPause,
    KeyConfigCount
};

// Indices into TKeyInputEx::AxisThreshold.
enum TAxisThresholdIndex : int { atXLow = 0,
    atXHigh,
    atYLow,
    atYHigh };

// JoystickId of a reader without a joystick.
enum : int32_t { NoJoystick = 2 };

// The held or the newly-pressed buttons with the joystick bits, as screens copy them whole.
struct TKeyBlock {
    uint8_t Button[KeyButtonCount];
    uint32_t Raw;
};
static_assert(sizeof(TKeyBlock) == 16, "screens copy the block as 16 bytes");

class TKeyInputEx {
public:
    TKeyInputEx();
    virtual ~TKeyInputEx();

    // configuration 0 reads player 1's bindings and the fixed keys, 1 player 2's and the mouse.
    void Init(int configuration);
    // id when that joystick answers (and its thresholds are set), else NoJoystick.
    int32_t DetectJoystick(int32_t id);
    void Update();
    // 0 none, 1..8 clockwise from up.
    static int DirectionCode(uint8_t up, uint8_t down, uint8_t left, uint8_t right);
    // The menu's view: new presses, and every held button again once a direction is held long.
    void GetRepeat(TKeyBlock& block);
    std::string DeviceName() const;
    // So that a joystick Click still held as the joystick passes from other to this reader
    // does not count as a new press. Null does nothing.
    void CarryClick(const TKeyInputEx* other);

    // By file name, the readers' own operations; the game reads and writes the settings file
    // once for all its objects, so it uses the forms that take the open file.
    void LoadConfig(const std::string& fileName);
    void LoadConfig(const TIniFile& ini);
    // Writers swallow their errors: the file is left as it was.
    void SaveConfig(const std::string& fileName);
    // Into ini only; the caller writes the file.
    void SaveConfig(TIniFile& ini) const;

    TKeyBlock HeldBlock() const;
    TKeyBlock PressedBlock() const;

    uint8_t Held[KeyButtonCount];
    uint32_t RawButtons;
    uint8_t Pressed[KeyButtonCount];
    uint32_t RawPressed;
    TKeyBlock Previous;
    int32_t Config[KeyConfigCount];
    int32_t AxisThreshold[4];
    uint8_t MouseEnabled;
    uint8_t MouseSuspended;
    uint8_t JoystickSuspended;
    uint8_t JoyClickDown;
    uint8_t ConfigIndex;
    int32_t JoystickId;
    int32_t RepeatCount;
};
