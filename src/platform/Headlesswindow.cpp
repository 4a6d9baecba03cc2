/*
 * Empties a queue from the front, handing each event to its handler; an event is removed before
 * its handler runs, so one queued meanwhile is handled in the same call.
 */
#include "platform/Window.h"

void THeadlessWindow::PumpEvents(TWindowEvents& events)
{
    while (!Events.empty()) {
        TEvent event = Events.front();
        Events.pop_front();
        switch (event.Kind) {
        case TEventKind::KeyDown: events.WindowKeyDown(event.Key, event.Shift); break;
        case TEventKind::Activate: events.WindowActivate(); break;
        case TEventKind::Deactivate: events.WindowDeactivate(); break;
        case TEventKind::Close: events.WindowClose(); break;
        case TEventKind::Paint: events.WindowPaint(); break;
        }
    }
}
