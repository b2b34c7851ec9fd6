/*
 * Stores the serial of each pointer-button, key or touch event in the input record and keeps the
 * latest of any kind, which the getters hand to requests that need recent user input.
 */
#include "input/serials.h"

namespace fenra {

void record_serial(InputRecord& input, SerialKind kind, std::uint32_t serial) {
  switch (kind) {
    case SerialKind::PointerButton:
      input.serials.pointer_button = serial;
      break;
    case SerialKind::Key:
      input.serials.key = serial;
      break;
    case SerialKind::Touch:
      input.serials.touch = serial;
      break;
  }
  // Written for every kind, so latest is whichever event came last; any is set too, so that a
  // serial of 0 is not taken for no input.
  input.serials.latest = serial;
  input.serials.any = true;
}

std::optional<std::uint32_t> latest_input_serial(const InputRecord& input) {
  if (!input.serials.any) return std::nullopt;
  return input.serials.latest;
}

std::uint32_t selection_serial(const InputRecord& input) {
  return latest_input_serial(input).value_or(0);
}

}  // namespace fenra
