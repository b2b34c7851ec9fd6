// Wi-Fi and Bluetooth: the handlers are not built yet; until then these messages leave the state as
// it is.

#include "app/state.h"
#include "app/update_handlers.h"

namespace talvio {

void handle(State&, Msg::ToggleWifi, const Clock&) {}
void handle(State&, Msg::SelectNetwork, const Clock&) {}
void handle(State&, Msg::SetPassword, const Clock&) {}
void handle(State&, Msg::ToggleShowPassword, const Clock&) {}
void handle(State&, Msg::ConnectWifi, const Clock&) {}
void handle(State&, Msg::RemoveNetwork, const Clock&) {}
void handle(State&, Msg::RescanWifi, const Clock&) {}
void handle(State&, Msg::OpenCaptivePortal, const Clock&) {}
void handle(State&, Msg::ToggleBluetooth, const Clock&) {}
void handle(State&, Msg::SelectBtDevice, const Clock&) {}
void handle(State&, Msg::PairBtDevice, const Clock&) {}
void handle(State&, Msg::DisconnectBtDevice, const Clock&) {}
void handle(State&, Msg::RemoveBtDevice, const Clock&) {}
void handle(State&, Msg::RescanBluetooth, const Clock&) {}

}  // namespace talvio
