// The network lobby: host a session from a chosen start stage, or join one. The screen only
// answers the decision; the state machine makes the session.
#pragma once
#include <cstdint>

#include "frontend/Tstitlebase.h"

class TScene;

// Row numbers of the lobby's menu.
enum TNetworkRow : int32_t {
    nrCreate = 0,
    nrLink,
    NetworkRowCount
};

// The lobby's answers: left, join, and host from start index s (base + s).
constexpr int32_t NetworkCancelled = -1;
constexpr int32_t NetworkJoin = 1;
constexpr int32_t NetworkHostBase = 10;

class TSNetwork : public TSTitleBase {
public:
    TSNetwork();

    // 0 while the lobby stays, else one of the answers above.
    int32_t Frame() override;
    // choice preselects the start stage.
    void Init(int32_t choice) override;

    void ResetSprites();

protected:
    int32_t ScreenInput() override;
    int32_t LeavingAnswer() override;
};

TScene* MakeNetwork();
