/*
 * Turns SDL's event stream into state that can be asked for at any time: keys down, mouse motion
 * since the last read, and joysticks under fixed ids. Events and the end of each pumping round
 * always go to the one SDL-backed object, while questions go to whichever source is installed, by
 * default that same object. Joysticks are opened on the first question about them. Reading the
 * mouse captures the pointer, and enough rounds without a read let it go, so the rounds must be
 * reported for it to come free.
 */
#include "platform/Input.h"

#include "platform/Keycodes.h"

#include <SDL.h>

#include <cstring>

namespace {

// Hold takes its key as a byte, so 256 counters have room for any code it is given.
const int KeyCodeCount = 256;
const int MaxJoystickButtons = 32;
const uint32_t AxisCentre = 32768;
const uint32_t AxisMax = 65535;
// Motion that piles up while nobody reads it stops here rather than overflowing.
const int32_t MaxMotion = 1 << 20;
// Event rounds without a mouse reading before the pointer is let go: a frame or two without a
// reading must not make it jump between captured and free.
const int MouseReleaseRounds = 30;
// SDL's buttons 1..5 (left, middle, right, X1, X2).
const int MouseButtonCount = 5;

// The codes Windows also gives the two sides of the modifiers and the mouse buttons.
enum : uint8_t {
    VK_LBUTTON = 1,
    VK_RBUTTON = 2,
    VK_MBUTTON = 4,
    VK_XBUTTON1 = 5,
    VK_XBUTTON2 = 6,
    VK_LSHIFT = 0xA0,
    VK_RSHIFT = 0xA1,
    VK_LCONTROL = 0xA2,
    VK_RCONTROL = 0xA3,
    VK_LMENU = 0xA4,
    VK_RMENU = 0xA5,
};

// Indexed by SDL's button number less one: SDL's button 2, the middle one, gives code 4, and
// button 3, the right one, gives code 2.
const uint8_t MouseButtonKey[MouseButtonCount] = {VK_LBUTTON, VK_MBUTTON, VK_RBUTTON, VK_XBUTTON1, VK_XBUTTON2};
// The X buttons have no bit in a mouse reading; they show only as keys.
const uint32_t MouseButtonBit[MouseButtonCount] = {MouseButtonLeft, MouseButtonMiddle, MouseButtonRight, 0, 0};

// 0 stands for a key that is no sided modifier, and Hold ignores it.
uint8_t SidedKey(int scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    default: return 0;
    }
}

// Added in 64 bits, since the delta may be any 32-bit value. With a limit of 1048576, a total of
// 1048570 and a delta of 10 gives 1048576.
int32_t AddMotion(int32_t total, int32_t delta)
{
    int64_t sum = int64_t(total) + delta;
    if (sum > MaxMotion)
        return MaxMotion;
    if (sum < -MaxMotion)
        return -MaxMotion;
    return int32_t(sum);
}

// Moves SDL's signed range up to start at 0: -32768 becomes 0, 0 becomes 32768 and 32767 becomes
// 65535.
uint32_t AxisPosition(Sint16 value) { return uint32_t(int32_t(value) + int32_t(AxisCentre)); }

class TSdlInput : public TInputSource {
public:
    bool KeyDown(int key) override { return key > 0 && key < KeyCodeCount && KeyHolders[key] > 0; }

    int JoystickCount() override
    {
        if (!JoysticksReady())
            return 0;
        int count = 0;
        for (const TSlot& slot : Slots) {
            if (slot.Joystick)
                count++;
        }
        return count;
    }

    bool JoystickCaps(int id, TJoystickCaps& caps) override
    {
        SDL_Joystick* joystick = Attached(id);
        if (!joystick)
            return false;
        int buttons = SDL_JoystickNumButtons(joystick);
        caps.XMin = 0;
        caps.XMax = AxisMax;
        caps.YMin = 0;
        caps.YMax = AxisMax;
        // SDL gives a negative count on failure, which becomes 0; the upper limit matches the 32
        // bits JoystickPosition has for buttons.
        caps.Buttons = uint32_t(buttons < 0 ? 0 : buttons > MaxJoystickButtons ? MaxJoystickButtons
                                                                               : buttons);
        return true;
    }

    bool JoystickPosition(int id, TJoystickPosition& position) override
    {
        if (!Attached(id))
            return false;
        // Polled as the game asks, not only when the window pumps its events.
        SDL_JoystickUpdate();
        // The update may have found the joystick gone, so it is looked up again before it is read.
        SDL_Joystick* joystick = Attached(id);
        if (!joystick)
            return false;
        int axes = SDL_JoystickNumAxes(joystick);
        // An axis the joystick lacks rests at the centre rather than at 0, which would read as
        // fully left or up.
        position.X = axes > 0 ? AxisPosition(SDL_JoystickGetAxis(joystick, 0)) : AxisCentre;
        position.Y = axes > 1 ? AxisPosition(SDL_JoystickGetAxis(joystick, 1)) : AxisCentre;
        // Most pads have their cross on a hat rather than on the first two axes: it steers too.
        if (SDL_JoystickNumHats(joystick) > 0) {
            // A pressed direction overrides its axis outright; a diagonal sets both, and a centred
            // hat leaves the axes as read.
            Uint8 hat = SDL_JoystickGetHat(joystick, 0);
            if (hat & SDL_HAT_LEFT)
                position.X = 0;
            if (hat & SDL_HAT_RIGHT)
                position.X = AxisMax;
            if (hat & SDL_HAT_UP)
                position.Y = 0;
            if (hat & SDL_HAT_DOWN)
                position.Y = AxisMax;
        }
        int buttons = SDL_JoystickNumButtons(joystick);
        if (buttons > MaxJoystickButtons)
            buttons = MaxJoystickButtons;
        position.Buttons = 0;
        // Button i is bit i, so the count must stay within 32 for the shift to be defined. A
        // negative count from a failure runs no pass.
        for (int i = 0; i < buttons; i++) {
            if (SDL_JoystickGetButton(joystick, i))
                position.Buttons |= 1u << i;
        }
        return true;
    }

    // Hands over the motion gathered since the last read and starts again from zero, so two reads
    // in a row do not count it twice. Buttons are the present state and stay.
    void ReadMouse(TMouseReading& reading) override
    {
        reading.DeltaX = MotionX;
        reading.DeltaY = MotionY;
        reading.Buttons = 0;
        for (int i = 0; i < MouseButtonCount; i++) {
            if (MouseDown & (1u << i))
                reading.Buttons |= MouseButtonBit[i];
        }
        MotionX = 0;
        MotionY = 0;
        RoundsSinceRead = 0;
        // The game keeps its pointer on the spot while it reads the mouse; relative mode does that
        // where the pointer cannot be moved by the program.
        if (!Captured && SDL_WasInit(SDL_INIT_VIDEO)) {
            // Set before the request, so the mode is asked for once per capture and not at each
            // read. Without video nothing is captured, and a later read tries again.
            Captured = true;
            SDL_SetRelativeMouseMode(SDL_TRUE);
        }
    }

    // An open menu holds back presses and motion but not releases: a key held as the menu opened
    // would otherwise stay down after it closed.
    void HandleEvent(const SDL_Event& event, bool menuOpen)
    {
        switch (event.type) {
        case SDL_KEYDOWN:
            if (!menuOpen)
                SetScancode(event.key.keysym.scancode, true);
            break;
        case SDL_KEYUP: SetScancode(event.key.keysym.scancode, false); break;
        case SDL_MOUSEBUTTONDOWN:
            if (!menuOpen)
                SetMouseButton(event.button.button, true);
            break;
        case SDL_MOUSEBUTTONUP: SetMouseButton(event.button.button, false); break;
        case SDL_MOUSEMOTION:
            if (!menuOpen) {
                MotionX = AddMotion(MotionX, event.motion.xrel);
                MotionY = AddMotion(MotionY, event.motion.yrel);
            }
            break;
        case SDL_WINDOWEVENT:
            // Releases made in another window never reach this one.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                ReleaseAll();
            break;
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
            // Before the first joystick question there is nothing to update: JoysticksReady scans
            // for itself when it opens the subsystem.
            if (JoystickState == TJoystickState::Ready)
                Rescan();
            break;
        default: break;
        }
    }

    // To be called once per event round. Rounds count only while captured, and ReadMouse sets them
    // back to 0: the first 30 without a read change nothing, the 31st frees the pointer.
    void EventsPumped()
    {
        if (!Captured || ++RoundsSinceRead <= MouseReleaseRounds)
            return;
        Captured = false;
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_SetRelativeMouseMode(SDL_FALSE);
    }

private:
    struct TSlot {
        SDL_Joystick* Joystick;
        // Has a meaning only while Joystick is set; closing a joystick leaves the old number here.
        SDL_JoystickID Instance;
    };
    enum class TJoystickState { Unopened,
        Ready,
        Failed };

    // Counts holders instead of keeping a flag, because several keys can share a code. The check
    // for zero keeps a stray release from wrapping the byte to 255.
    void Hold(uint8_t key, bool down)
    {
        if (key == 0)
            return;
        if (down)
            KeyHolders[key]++;
        else if (KeyHolders[key] > 0)
            KeyHolders[key]--;
    }

    // Acts on changes alone. SDL repeats key-down events while a key is held, and counting each
    // would leave the code down after its single release. With both Shifts down the shared code
    // counts 2; releasing the left one leaves 1, while VK_LSHIFT drops to 0.
    void SetScancode(int scancode, bool down)
    {
        if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES || ScancodeDown[scancode] == down)
            return;
        ScancodeDown[scancode] = down;
        // Both Shift keys give one code: it is down while either is.
        Hold(VirtualKeyFromScancode(scancode), down);
        Hold(SidedKey(scancode), down);
    }

    void SetMouseButton(int button, bool down)
    {
        if (button < 1 || button > MouseButtonCount)
            return;
        uint32_t bit = 1u << (button - 1);
        // A repeated press or release must not reach Hold, whose count would no longer match the
        // buttons.
        if (((MouseDown & bit) != 0) == down)
            return;
        MouseDown = down ? MouseDown | bit : MouseDown & ~bit;
        Hold(MouseButtonKey[button - 1], down);
    }

    // The down states and the counts must be cleared together: a scancode still marked down would
    // make SetScancode ignore its next press. Capture is left to EventsPumped.
    void ReleaseAll()
    {
        std::memset(ScancodeDown, 0, sizeof(ScancodeDown));
        std::memset(KeyHolders, 0, sizeof(KeyHolders));
        MouseDown = 0;
        MotionX = 0;
        MotionY = 0;
    }

    // Opens the subsystem at the first question and scans what is already plugged in. A failure is
    // remembered and not tried again.
    bool JoysticksReady()
    {
        if (JoystickState == TJoystickState::Unopened) {
            JoystickState = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 ? TJoystickState::Ready : TJoystickState::Failed;
            if (JoystickState == TJoystickState::Ready)
                Rescan();
        }
        return JoystickState == TJoystickState::Ready;
    }

    // Gives null for an id out of range, an empty slot, or a joystick already pulled out that
    // Rescan has yet to close.
    SDL_Joystick* Attached(int id)
    {
        if (id < 0 || id >= MaxJoysticks || !JoysticksReady())
            return nullptr;
        SDL_Joystick* joystick = Slots[id].Joystick;
        return joystick && SDL_JoystickGetAttached(joystick) ? joystick : nullptr;
    }

    // A joystick keeps its id while it is attached; one that comes takes the lowest free id, so
    // that a pad pulled out and put back serves the same player again.
    void Rescan()
    {
        // Closing comes first, so that the slots it frees can serve the devices found below.
        for (TSlot& slot : Slots) {
            if (slot.Joystick && !SDL_JoystickGetAttached(slot.Joystick)) {
                SDL_JoystickClose(slot.Joystick);
                slot.Joystick = nullptr;
            }
        }
        int devices = SDL_NumJoysticks();
        for (int device = 0; device < devices; device++) {
            SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(device);
            // One already open keeps its slot; without this check every scan would put it in a
            // second one.
            if (instance < 0 || Holds(instance))
                continue;
            TSlot* free = FreeSlot();
            if (!free)
                return;
            SDL_Joystick* joystick = SDL_JoystickOpen(device);
            // The slot stays free for the next device.
            if (!joystick)
                continue;
            free->Joystick = joystick;
            free->Instance = SDL_JoystickInstanceID(joystick);
        }
    }

    bool Holds(SDL_JoystickID instance) const
    {
        for (const TSlot& slot : Slots) {
            if (slot.Joystick && slot.Instance == instance)
                return true;
        }
        return false;
    }

    TSlot* FreeSlot()
    {
        for (TSlot& slot : Slots) {
            if (!slot.Joystick)
                return &slot;
        }
        return nullptr;
    }

    // By physical key, to tell a change from a repeat.
    bool ScancodeDown[SDL_NUM_SCANCODES] = {};
    // How many keys and buttons hold each code down.
    uint8_t KeyHolders[KeyCodeCount] = {};
    // Bit n - 1 is SDL's button n, not the bits a reading carries.
    uint32_t MouseDown = 0;
    int32_t MotionX = 0;
    int32_t MotionY = 0;
    bool Captured = false;
    int RoundsSinceRead = 0;
    TJoystickState JoystickState = TJoystickState::Unopened;
    // The index is the joystick's id.
    TSlot Slots[MaxJoysticks] = {};
};

TSdlInput& SdlInput()
{
    static TSdlInput input;
    return input;
}

// Null means SDL's input. The pointer is only borrowed, so a source must live until it is
// replaced.
TInputSource* Source = nullptr;

TInputSource& Current() { return Source ? *Source : SdlInput(); }

}  // namespace

void SetInputSource(TInputSource* source) { Source = source; }

uint16_t PlatformAsyncKeyState(int key) { return Current().KeyDown(key) ? KeyStateDown : 0; }

int PlatformJoystickCount() { return Current().JoystickCount(); }

bool PlatformJoystickCaps(int id, TJoystickCaps& caps) { return Current().JoystickCaps(id, caps); }

bool PlatformJoystickPosition(int id, TJoystickPosition& position) { return Current().JoystickPosition(id, position); }

void PlatformReadMouse(TMouseReading& reading) { Current().ReadMouse(reading); }

// Goes to SDL's input even while another source is installed, so its key states are current when
// it is used again.
void InputHandleSdlEvent(const SDL_Event& event, bool menuOpen) { SdlInput().HandleEvent(event, menuOpen); }

void InputEventsPumped() { SdlInput().EventsPumped(); }

int TFakeInput::JoystickCount()
{
    int count = 0;
    for (const TFakeJoystick& joystick : Joysticks) {
        if (joystick.Attached)
            count++;
    }
    return count;
}

// An attached joystick can be made to fail here and still give its position, as the two failures
// are set separately.
bool TFakeInput::JoystickCaps(int id, TJoystickCaps& caps)
{
    if (id < 0 || id >= MaxJoysticks || !Joysticks[id].Attached || Joysticks[id].CapsFail)
        return false;
    caps = Joysticks[id].Caps;
    return true;
}

bool TFakeInput::JoystickPosition(int id, TJoystickPosition& position)
{
    if (id < 0 || id >= MaxJoysticks || !Joysticks[id].Attached || Joysticks[id].PositionFails)
        return false;
    position = Joysticks[id].Position;
    return true;
}

// Motion is used up by the read, as with the real mouse, while buttons stay until changed;
// MouseReads tells how often it was read.
void TFakeInput::ReadMouse(TMouseReading& reading)
{
    reading = Mouse;
    Mouse.DeltaX = 0;
    Mouse.DeltaY = 0;
    MouseReads++;
}
