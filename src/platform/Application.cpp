#include "platform/Application.h"

namespace {

// How long a step that is done waits for an event; short, so that a step with work to do is
// not held up for long when nothing arrives.
const uint32_t IdleWaitMs = 50;

}  // namespace

TApplication Application;

void TApplication::Run(TPlatformWindow& window, TApplicationEvents& form)
{
    while (!form.ApplicationClosed()) {
        window.PumpEvents(form);
        if (form.ApplicationClosed())
            break;
        bool done = true;
        form.ApplicationIdle(done);
        if (done && !form.ApplicationClosed())
            window.WaitEvents(form, IdleWaitMs);
    }
}
