#pragma once
// The Wayland listeners of seats, pointers, touches and keyboards: they turn the compositor's
// events into the toolkit's pointer and touch frames and capability changes.

#include "input/input_context.h"

namespace fenra {

// Listens on every seat bound so far.
void attach_seat_listeners(InputContext& ctx);
// Listens on one seat (bound after start-up).
void attach_seat_listener(InputContext& ctx, wl_seat* seat);
// Binds the seats' pointers and the outputs' scale events.
void attach_seats_and_outputs(InputContext& ctx);

// What the clipboard works with in this run.
ClipboardLinks clipboard_links(const InputContext& ctx);
// At start-up: the data device of the first seat, when the compositor offers the manager.
void create_data_device(InputContext& ctx);

}  // namespace fenra
