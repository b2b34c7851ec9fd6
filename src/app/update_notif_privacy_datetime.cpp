// Notifications, privacy switches, hotspot, date and time: the handlers are not built yet; until
// then these messages leave the state as it is.

#include "app/state.h"
#include "app/update_handlers.h"

namespace talvio {

void handle(State&, Msg::ToggleDoNotDisturb, const Clock&) {}
void handle(State&, Msg::ToggleShowOnLockScreen, const Clock&) {}
void handle(State&, Msg::ToggleChannelBlocked, const Clock&) {}
void handle(State&, Msg::ToggleLocation, const Clock&) {}
void handle(State&, Msg::ToggleAirplaneMode, const Clock&) {}
void handle(State&, Msg::ToggleHotspot, const Clock&) {}
void handle(State&, Msg::ToggleNtp, const Clock&) {}
void handle(State&, Msg::ToggleDatePicker, const Clock&) {}
void handle(State&, Msg::SetDate, const Clock&) {}
void handle(State&, Msg::ShowCalendarMonth, const Clock&) {}
void handle(State&, Msg::SetTime, const Clock&) {}
void handle(State&, Msg::ApplyDateTime, const Clock&) {}

}  // namespace talvio
