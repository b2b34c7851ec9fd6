#pragma once
// The monitors page: the monitors the compositor reported, extend or mirror, and the settings of
// the selected monitor (scale, resolution, side next to the primary one, on or off).

#include <cstdint>
#include <string>
#include <vector>

#include "app/state.h"
#include "fenra/element.h"
#include "system/output_list.h"

namespace talvio {

// "model (connector)", or the connector alone when the model is empty.
std::string monitor_name(const Output& output);

// The monitors by x, then y; those without a position last; ties keep their list order.
std::vector<const Output*> sort_outputs_by_position(const std::vector<Output>& outputs);

// The side of the primary monitor the output stands on: 0 left, 1 right, 2 above, 3 below.
std::uint8_t current_side(const Output& output, std::int32_t primary_height);
// The logical height of the first primary monitor; 1 when there is none or it has no size.
std::int32_t primary_height(const std::vector<Output>& outputs);

fenra::Element monitors_page(const State& state);

}  // namespace talvio
