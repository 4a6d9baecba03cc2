// The keyboard configuration of one player: each action waits on its row for a newly pressed key.
// The screen edits a copy of the reader's bindings and hands it back on APPLY only.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/Tstitlebase.h"
#include "shell/Keyinputex.h"

class TScene;

// Row numbers of the keyboard configuration; rows kkUp..kkPause bind the keys in Config order.
enum TKeyConfigRow : int32_t {
    kkMouse = 0,
    kkUp,
    kkDown,
    kkLeft,
    kkRight,
    kkShot,
    kkCharge,
    kkCrystal,
    kkDisguise,
    kkPause,
    kkDefault,
    kkApply,
    kkCancel,
    KeyConfigRowCount
};

// The keys DEFAULT sets, by player, in the order Up, Down, Left, Right, Shot, Charge, Crystal,
// Disguise, Pause.
extern const int32_t KeyConfigDefaults[2][9];

class TSKeyConfig : public TSTitleBase {
public:
    TSKeyConfig();

    // 0 while staying, -1 when left.
    int32_t Frame() override;
    // player 0 edits KeyInput1, 1 KeyInput2.
    void Init(int32_t player) override;

    // The name a key is shown by; codes without one show as ???(hex h).
    static std::string KeyName(int32_t code);
    // Rows whose key this player's reader uses.
    bool KeyRow(int32_t row) const;

    int32_t Player;
    int32_t Config[KeyConfigCount];
    // The keyboard as the last capture saw it; bit 7 set for a key down.
    uint8_t KeyState[256];

protected:
    int32_t ScreenInput() override;
};

TScene* MakeKeyConfig();

// The reader of a player; null for one not made.
TKeyInputEx* PlayerReader(int32_t player);
