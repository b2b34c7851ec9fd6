// Sound, power and display: the handlers are not built yet; until then these messages leave the
// state as it is.

#include "app/state.h"
#include "app/update_handlers.h"

namespace talvio {

void handle(State&, Msg::SetBrightness, const Clock&) {}
void handle(State&, Msg::SetVolume, const Clock&) {}
void handle(State&, Msg::ToggleMute, const Clock&) {}
void handle(State&, Msg::SetDefaultSink, const Clock&) {}
void handle(State&, Msg::SetDefaultSource, const Clock&) {}
void handle(State&, Msg::SetMicVolume, const Clock&) {}
void handle(State&, Msg::ToggleMicMute, const Clock&) {}
void handle(State&, Msg::SetPowerProfile, const Clock&) {}
void handle(State&, Msg::PreviewBatteryWarn, const Clock&) {}
void handle(State&, Msg::SetBatteryWarn, const Clock&) {}
void handle(State&, Msg::PreviewBatterySuspend, const Clock&) {}
void handle(State&, Msg::SetBatterySuspend, const Clock&) {}
void handle(State&, Msg::ToggleNightLight, const Clock&) {}
void handle(State&, Msg::SetNightLightTemperature, const Clock&) {}
void handle(State&, Msg::PreviewTextScale, const Clock&) {}
void handle(State&, Msg::SetTextScale, const Clock&) {}
void handle(State&, Msg::PreviewDisplayScale, const Clock&) {}
void handle(State&, Msg::ToggleAutoDisplayScale, const Clock&) {}
void handle(State&, Msg::SetDisplayScale, const Clock&) {}
void handle(State&, Msg::SetScreenSleep, const Clock&) {}
void handle(State&, Msg::ToggleRotationMenu, const Clock&) {}
void handle(State&, Msg::SelectRotation, const Clock&) {}
void handle(State&, Msg::CloseRotationMenu, const Clock&) {}

}  // namespace talvio
