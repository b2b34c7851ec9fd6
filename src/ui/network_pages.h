#pragma once
// The Wi-Fi and Bluetooth pages: the radio switch, the known networks or devices, and the
// scanned ones under a heading with the rescan button.

#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

// Seconds since the state was built: the spinner turns as the page is rebuilt.
float spinner_phase(const State& state, Instant now);

fenra::Element wifi_page(const State& state, Instant now);
fenra::Element bluetooth_page(const State& state, Instant now);

}  // namespace talvio
