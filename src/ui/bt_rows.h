#pragma once
// One Bluetooth device as a settings row, and the actions under the selected one.

#include <string>
#include <string_view>

#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

// The theme icon for the device class the Bluetooth tool reports, compared exactly.
std::string_view bt_device_icon(const std::string& device_class);

fenra::Element bt_device_row(const State& state, const BtDevice& device);
fenra::Element bt_device_actions(const State& state, const BtDevice& device);

}  // namespace talvio
