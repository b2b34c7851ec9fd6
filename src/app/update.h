#pragma once
// The update function: applies one message to the state on the loop thread.

#include "app/clock.h"
#include "app/msg.h"

namespace talvio {

class State;

// Runs the message's handler to its end. Handlers never send messages; follow-up work comes
// back through jobs and the poll hook.
void update(State& state, Msg msg, const Clock& clock = system_clock());

}  // namespace talvio
