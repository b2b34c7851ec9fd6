#pragma once
// The serials of the latest input events. Requests that the compositor only grants in answer
// to user input (setting the selection, popup grabs, window moves) take the latest serial of
// any kind, so that someone using only the keyboard is not silently refused.

#include <cstdint>
#include <optional>

#include "input/input_record.h"

namespace fenra {

enum class SerialKind { PointerButton, Key, Touch };

void record_serial(InputRecord& input, SerialKind kind, std::uint32_t serial);
// The serial of the most recent pointer button, key or touch event; none before any input.
std::optional<std::uint32_t> latest_input_serial(const InputRecord& input);
// The serial a selection is offered with: the latest input serial, 0 before any input.
std::uint32_t selection_serial(const InputRecord& input);

}  // namespace fenra
