#pragma once
// One scanned network as a settings row, and the connect panel under the selected one.

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

// 0 for no signal, 1 up to 33 %, 2 up to 66 %, 3 above.
std::size_t wifi_signal_level(std::uint8_t strength);

// The tinted signal icon placed in a 24 × 24 image: bottom rows aligned, centred across.
// None when the icon is larger than 24 px either way.
std::optional<fenra::IconBitmap> place_signal_icon(const fenra::IconBitmap& icon,
                                                   fenra::Color colour);

fenra::Element wifi_network_row(const State& state, const WifiNetwork& network);
fenra::Element wifi_connect_panel(const State& state, const WifiNetwork& network);

}  // namespace talvio
