#include "shell/Keyinputex.h"

#include "platform/Inifile.h"
#include "platform/Input.h"
#include "platform/Keycodes.h"

#include <cstring>

namespace {

const char* const KeyBoardSection = "KeyBoardConfig";
const char* const JoyPadSection = "JoyPadConfig";

// Menus repeat a held direction first after this many calls, then every RepeatReload..RepeatDelay.
const int32_t RepeatDelay = 20;
const int32_t RepeatReload = 17;

const int JoyMaskCount = kcKeyUp - kcJoyClick;
const int BoundKeyCount = KeyConfigCount - kcKeyUp;
// The first button a joystick mask sets; the masks follow the buttons' order from there.
const int FirstMaskButton = kbClick;

// The masks by Config index, with the names in [JoyPadConfig<n>]; the last is fixed and not stored.
const char* const JoyMaskNames[JoyMaskCount] = {"Click", "Cancel", "Shot", "Charge", "Crystal", "Disguise", "Pause",
    nullptr};
const int32_t DefaultJoyMasks[JoyMaskCount] = {1, 2, 1, 2, 8, 132, 256, 16};

// The keys by Config index from kcKeyUp, with the names in [KeyBoardConfig<n>]: R V D G A S Z X, space.
const char* const BoundKeyNames[BoundKeyCount] = {"Up", "Down", "Left", "Right", "Shot", "Charge", "Crystal",
    "Disguise", "Pause"};
const int32_t DefaultKeys[BoundKeyCount] = {82, 86, 68, 71, 65, 83, 90, 88, 32};
// Virtual-key codes are bytes; 0 binds nothing.
const int32_t MaxKeyCode = 255;

bool KeyHeld(int32_t key) { return (PlatformAsyncKeyState(key) & KeyStateDown) != 0; }

std::string SectionName(const char* base, int32_t n) { return base + std::to_string(n); }

}  // namespace

TKeyInputEx::TKeyInputEx()
    : RawButtons(0), RawPressed(0), MouseEnabled(0), MouseSuspended(0), JoystickSuspended(0), JoyClickDown(0),
      ConfigIndex(0), JoystickId(NoJoystick), RepeatCount(0)
{
    std::memset(Held, 0, sizeof(Held));
    std::memset(Pressed, 0, sizeof(Pressed));
    Previous = TKeyBlock();
    // A reader used before its bindings are read has the defaults rather than nothing.
    for (int i = 0; i < JoyMaskCount; i++)
        Config[kcJoyClick + i] = DefaultJoyMasks[i];
    for (int i = 0; i < BoundKeyCount; i++)
        Config[kcKeyUp + i] = DefaultKeys[i];
    std::memset(AxisThreshold, 0, sizeof(AxisThreshold));
}

TKeyInputEx::~TKeyInputEx() = default;

void TKeyInputEx::Init(int configuration)
{
    Previous = TKeyBlock();
    MouseSuspended = 0;
    JoystickSuspended = 0;
    JoyClickDown = 0;
    ConfigIndex = configuration == 1 ? 1 : 0;
    RepeatCount = 0;
    JoystickId = DetectJoystick(ConfigIndex);
    // A single joystick serves player 2 when it is the only one.
    if (ConfigIndex == 1 && JoystickId == NoJoystick)
        JoystickId = DetectJoystick(0);
}

int32_t TKeyInputEx::DetectJoystick(int32_t id)
{
    if (PlatformJoystickCount() <= 0)
        return NoJoystick;
    TJoystickPosition position;
    TJoystickCaps caps;
    if (!PlatformJoystickPosition(id, position) || !PlatformJoystickCaps(id, caps))
        return NoJoystick;
    // Ranges are unsigned; a driver that reports max below min gets thresholds that never
    // match rather than an overflow.
    uint64_t xRange = caps.XMax >= caps.XMin ? uint64_t(caps.XMax - caps.XMin) : 0;
    uint64_t yRange = caps.YMax >= caps.YMin ? uint64_t(caps.YMax - caps.YMin) : 0;
    AxisThreshold[atXLow] = int32_t(uint32_t(xRange / 3));
    AxisThreshold[atXHigh] = int32_t(uint32_t(xRange * 2 / 3));
    AxisThreshold[atYLow] = int32_t(uint32_t(yRange / 3));
    AxisThreshold[atYHigh] = int32_t(uint32_t(yRange * 2 / 3));
    return id;
}

void TKeyInputEx::Update()
{
    std::memset(Held, 0, sizeof(Held));
    RawButtons = 0;
    JoyClickDown = 0;

    if (JoystickId != NoJoystick && !JoystickSuspended) {
        TJoystickPosition position;
        if (PlatformJoystickPosition(JoystickId, position)) {
            Held[kbLeft] = position.X < uint32_t(AxisThreshold[atXLow]);
            Held[kbRight] = position.X > uint32_t(AxisThreshold[atXHigh]);
            Held[kbUp] = position.Y < uint32_t(AxisThreshold[atYLow]);
            Held[kbDown] = position.Y > uint32_t(AxisThreshold[atYHigh]);
            for (int i = 0; i < JoyMaskCount; i++) {
                if ((position.Buttons & uint32_t(Config[kcJoyClick + i])) == 0)
                    continue;
                Held[FirstMaskButton + i] = 1;
                if (i == kcJoyClick)
                    JoyClickDown = 1;
            }
            RawButtons = position.Buttons;
        }
    } else if (MouseEnabled && !MouseSuspended) {
        // Reading hands out the motion since the last frame, which keeps the pointer on the spot.
        TMouseReading mouse;
        PlatformReadMouse(mouse);
        if (mouse.DeltaX < 0)
            Held[kbLeft] = 1;
        if (mouse.DeltaX > 0)
            Held[kbRight] = 1;
        if (mouse.DeltaY < 0)
            Held[kbUp] = 1;
        if (mouse.DeltaY > 0)
            Held[kbDown] = 1;
        if (mouse.Buttons & MouseButtonLeft) {
            Held[kbClick] = 1;
            Held[kbShot] = 1;
        }
        if (mouse.Buttons & MouseButtonRight) {
            Held[kbCancel] = 1;
            Held[kbCharge] = 1;
        }
        if (mouse.Buttons & MouseButtonMiddle)
            Held[kbDisguise] = 1;
    }

    if (ConfigIndex == 0) {
        if (KeyHeld(VK_UP))
            Held[kbUp] = 1;
        if (KeyHeld(VK_DOWN))
            Held[kbDown] = 1;
        if (KeyHeld(VK_LEFT))
            Held[kbLeft] = 1;
        if (KeyHeld(VK_RIGHT))
            Held[kbRight] = 1;
        if (KeyHeld(VK_SHIFT)) {
            Held[kbClick] = 1;
            Held[kbShot] = 1;
        }
        if (KeyHeld(VK_CONTROL)) {
            Held[kbCancel] = 1;
            Held[kbCharge] = 1;
        }
        if (KeyHeld(Config[kcKeyPause]))
            Held[kbPause] = 1;
    }

    if (KeyHeld(Config[kcKeyUp]))
        Held[kbUp] = 1;
    if (KeyHeld(Config[kcKeyDown]))
        Held[kbDown] = 1;
    if (KeyHeld(Config[kcKeyLeft]))
        Held[kbLeft] = 1;
    if (KeyHeld(Config[kcKeyRight]))
        Held[kbRight] = 1;
    if (KeyHeld(Config[kcKeyShot])) {
        Held[kbShot] = 1;
        Held[kbClick] = 1;
    }
    if (KeyHeld(Config[kcKeyCharge])) {
        Held[kbCharge] = 1;
        Held[kbCancel] = 1;
    }
    if (KeyHeld(Config[kcKeyCrystal])) {
        Held[kbCrystal] = 1;
        Held[kbCancel] = 1;
    }
    if (KeyHeld(Config[kcKeyDisguise])) {
        Held[kbDisguise] = 1;
        Held[kbCancel] = 1;
    }

    for (int i = 0; i < KeyButtonCount; i++) {
        Pressed[i] = Held[i] && !Previous.Button[i];
        Previous.Button[i] = Held[i];
    }
    RawPressed = RawButtons & ~Previous.Raw;
    Previous.Raw = RawButtons;
}

int TKeyInputEx::DirectionCode(uint8_t up, uint8_t down, uint8_t left, uint8_t right)
{
    if (up && right)
        return 2;
    if (down && right)
        return 4;
    if (down && left)
        return 6;
    if (up && left)
        return 8;
    if (up)
        return 1;
    if (right)
        return 3;
    if (down)
        return 5;
    if (left)
        return 7;
    return 0;
}

void TKeyInputEx::GetRepeat(TKeyBlock& block)
{
    if (DirectionCode(Held[kbUp], Held[kbDown], Held[kbLeft], Held[kbRight]) == 0)
        RepeatCount = 0;
    if (RepeatCount < RepeatDelay) {
        block = PressedBlock();
        RepeatCount++;
    } else {
        block = HeldBlock();
        RepeatCount = RepeatReload;
    }
}

std::string TKeyInputEx::DeviceName() const
{
    if (JoystickId != NoJoystick && !JoystickSuspended)
        return "PAD " + std::to_string(int64_t(JoystickId) + 1);
    if (!MouseEnabled || MouseSuspended)
        return "KEY BOARD " + std::to_string(ConfigIndex + 1);
    return "MOUSE";
}

void TKeyInputEx::CarryClick(const TKeyInputEx* other)
{
    if (other && other->JoyClickDown)
        Previous.Button[kbClick] = 1;
}

void TKeyInputEx::LoadConfig(const std::string& fileName)
{
    TIniFile ini(fileName);
    LoadConfig(ini);
}

void TKeyInputEx::LoadConfig(const TIniFile& ini)
{
    int32_t config[KeyConfigCount];
    // The section of "no joystick" is one nobody writes, so its reader gets the defaults.
    std::string joyPad = SectionName(JoyPadSection, JoystickId);
    for (int i = 0; i < JoyMaskCount; i++) {
        // Any 32 bits are a set of buttons; a negative value is one with button 32.
        config[kcJoyClick + i] = JoyMaskNames[i] ? ini.ReadInteger(joyPad, JoyMaskNames[i], DefaultJoyMasks[i])
                                                 : DefaultJoyMasks[i];
    }

    std::string keyBoard = SectionName(KeyBoardSection, ConfigIndex);
    if (ConfigIndex == 1)
        MouseEnabled = ini.ReadBool(keyBoard, "Mouse", true);
    for (int i = 0; i < BoundKeyCount; i++) {
        int index = kcKeyUp + i;
        // Player 2 pauses with the joystick only.
        if (index == kcKeyPause && ConfigIndex != 0) {
            config[index] = 0;
            continue;
        }
        int32_t key = ini.ReadInteger(keyBoard, BoundKeyNames[i], DefaultKeys[i]);
        // Departs: Key codes index the key tables of the configuration screens: one that is no key is
        // replaced rather than carried there.
        config[index] = key >= 0 && key <= MaxKeyCode ? key : DefaultKeys[i];
    }
    std::memcpy(Config, config, sizeof(Config));
}

void TKeyInputEx::SaveConfig(const std::string& fileName)
{
    TIniFile ini(fileName);
    SaveConfig(ini);
    ini.UpdateFile();
}

void TKeyInputEx::SaveConfig(TIniFile& ini) const
{
    // The joystick's masks belong to the reader whose own joystick it is.
    if (ConfigIndex == JoystickId) {
        std::string joyPad = SectionName(JoyPadSection, ConfigIndex);
        for (int i = 0; i < JoyMaskCount; i++) {
            if (JoyMaskNames[i])
                ini.WriteInteger(joyPad, JoyMaskNames[i], Config[kcJoyClick + i]);
        }
    }
    std::string keyBoard = SectionName(KeyBoardSection, ConfigIndex);
    if (ConfigIndex == 1)
        ini.WriteBool(keyBoard, "Mouse", MouseEnabled != 0);
    for (int i = 0; i < BoundKeyCount; i++) {
        if (kcKeyUp + i == kcKeyPause && ConfigIndex != 0)
            continue;
        ini.WriteInteger(keyBoard, BoundKeyNames[i], Config[kcKeyUp + i]);
    }
}

TKeyBlock TKeyInputEx::HeldBlock() const
{
    TKeyBlock block;
    std::memcpy(block.Button, Held, sizeof(block.Button));
    block.Raw = RawButtons;
    return block;
}

TKeyBlock TKeyInputEx::PressedBlock() const
{
    TKeyBlock block;
    std::memcpy(block.Button, Pressed, sizeof(block.Button));
    block.Raw = RawPressed;
    return block;
}
