// Keyboard, joysticks and mouse as the game polls them: key states by virtual-key code, joystick
// positions with axes of 0..65535 (centre 32768) and buttons as bits, and how far the mouse moved
// since it was last read. The SDL window feeds the real source with its events; tests put a fake
// one in its place.
#pragma once
#include <cstdint>

union SDL_Event;

// Joystick ids run 0..MaxJoysticks-1.
enum : int { MaxJoysticks = 16 };

// The high bit of a key state: the key is down now.
enum : uint16_t { KeyStateDown = 0x8000 };

enum : uint32_t { MouseButtonLeft = 1,
    MouseButtonRight = 2,
    MouseButtonMiddle = 4 };

struct TJoystickCaps {
    uint32_t XMin, XMax;
    uint32_t YMin, YMax;
    uint32_t Buttons;  // how many
};

struct TJoystickPosition {
    uint32_t X, Y;
    uint32_t Buttons;  // button n (from 1) is bit n-1
};

struct TMouseReading {
    int32_t DeltaX, DeltaY;  // motion since the last reading; right and down are positive
    uint32_t Buttons;        // MouseButton* bits held now
};

class TInputSource {
public:
    virtual ~TInputSource() = default;
    // key is a virtual-key code; anything outside 1..255 is never down.
    virtual bool KeyDown(int key) = 0;
    // Joysticks attached now.
    virtual int JoystickCount() = 0;
    // False when no joystick has that id.
    virtual bool JoystickCaps(int id, TJoystickCaps& caps) = 0;
    virtual bool JoystickPosition(int id, TJoystickPosition& position) = 0;
    // Hands out the motion gathered since the last reading and starts gathering anew.
    virtual void ReadMouse(TMouseReading& reading) = 0;
};

// Replaces the source (null restores the SDL one). The source must outlive its use.
void SetInputSource(TInputSource* source);

// What the game asks.
uint16_t PlatformAsyncKeyState(int key);
int PlatformJoystickCount();
bool PlatformJoystickCaps(int id, TJoystickCaps& caps);
bool PlatformJoystickPosition(int id, TJoystickPosition& position);
void PlatformReadMouse(TMouseReading& reading);

// The SDL window's side, for every event it takes from the queue. While its menu is open, keys,
// buttons and motion that start are not the game's; releases always count, so nothing sticks.
void InputHandleSdlEvent(const SDL_Event& event, bool menuOpen);
// After each round of events: a mouse nobody reads any more lets go of the pointer.
void InputEventsPumped();

// A source that holds what the test sets.
class TFakeInput : public TInputSource {
public:
    struct TFakeJoystick {
        bool Attached = false;
        bool CapsFail = false;
        bool PositionFails = false;
        TJoystickCaps Caps = {0, 65535, 0, 65535, 32};
        TJoystickPosition Position = {32768, 32768, 0};
    };

    bool KeyDown(int key) override { return key > 0 && key < 256 && Keys[key]; }
    int JoystickCount() override;
    bool JoystickCaps(int id, TJoystickCaps& caps) override;
    bool JoystickPosition(int id, TJoystickPosition& position) override;
    void ReadMouse(TMouseReading& reading) override;

    void Press(int key) { SetKey(key, true); }
    void Release(int key) { SetKey(key, false); }
    void SetKey(int key, bool down)
    {
        if (key > 0 && key < 256)
            Keys[key] = down;
    }

    bool Keys[256] = {};
    TFakeJoystick Joysticks[MaxJoysticks];
    TMouseReading Mouse = {0, 0, 0};
    int MouseReads = 0;
};
