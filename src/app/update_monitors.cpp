// Monitors: the handlers are not built yet; until then these messages leave the state as it is.

#include "app/state.h"
#include "app/update_handlers.h"

namespace talvio {

void handle(State&, Msg::SelectOutput, const Clock&) {}
void handle(State&, Msg::SetDisplayMode, const Clock&) {}
void handle(State&, Msg::ToggleOutputAutoScale, const Clock&) {}
void handle(State&, Msg::PreviewOutputScale, const Clock&) {}
void handle(State&, Msg::SetOutputScale, const Clock&) {}
void handle(State&, Msg::ToggleModeMenu, const Clock&) {}
void handle(State&, Msg::SelectOutputMode, const Clock&) {}
void handle(State&, Msg::CloseModeMenu, const Clock&) {}
void handle(State&, Msg::PlaceOutput, const Clock&) {}
void handle(State&, Msg::SetOutputEnabled, const Clock&) {}

}  // namespace talvio
