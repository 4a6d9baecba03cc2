// The application object: its title and the message loop that runs the game from its idle event.
#pragma once
#include <string>

#include "platform/Window.h"

// The main form as the loop sees it.
class TApplicationEvents : public TWindowEvents {
public:
    // One step of the game; done = true lets the loop wait for the next event instead of
    // calling again at once.
    virtual void ApplicationIdle(bool& done) = 0;
    // The main form has closed: the loop ends.
    virtual bool ApplicationClosed() const = 0;
};

class TApplication {
public:
    void Initialize() {}
    // Hands out the pending events, then runs one idle step, until the main form closes. The loop
    // never sleeps between steps unless the step says it is done.
    void Run(TPlatformWindow& window, TApplicationEvents& form);

    std::string Title;
};

extern TApplication Application;
