#pragma once
// The work opening a page starts, for the pages whose row in `PAGE_WORK` names more than one
// call. Each reads what the page shows on a lane or a worker and returns at once: what it
// reads comes back as a worker result. A lane's read replaces the one of the same page still
// waiting there, so visiting a page often queues no pile of reads before the user's changes.

namespace talvio {

class State;

// The notification channels of the installed applications, unless a listing is under way.
void enter_notifications(State& state);
// The audio server's devices and levels; the page shows the values it holds until then.
void enter_sound(State& state);
// The installed applications, read once per run (an empty list is read again on the next visit).
void enter_apps(State& state);
// The mounted file systems' use.
void enter_storage(State& state);
// Whether the clock is set from the network.
void enter_date_time(State& state);

}  // namespace talvio
