#pragma once
// The small connectivity pages: the mobile network facts, Bluetooth with NFC and USB, the
// portable hotspot switch, and airplane mode with the VPN connections.

#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

fenra::Element cellular_page(const State& state);
fenra::Element interconnectivity_page(const State& state);
fenra::Element hotspot_page(const State& state);
fenra::Element more_connectivity_page(const State& state);

}  // namespace talvio
