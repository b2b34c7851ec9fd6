#pragma once
// The notifications page (do not disturb, the lock-screen switch and one switch per channel
// the notification daemon reported, under its application's name) and the lock screen page.

#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

fenra::Element notifications_page(const State& state);
fenra::Element lock_screen_page(const State& state);

}  // namespace talvio
