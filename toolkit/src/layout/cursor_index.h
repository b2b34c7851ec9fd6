#pragma once
// Cursor indices, the numbers elements and hit regions carry (fenra/element.h), stand for the
// cursor-shape protocol's shapes, one below each shape's number: the toolkit names the cursors it
// picks by the protocol's names, cursor_index(WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_POINTER).

#include <cstdint>

#include "fenra/element.h"

namespace fenra {

constexpr CursorIndex cursor_index(std::uint32_t shape) {
  return static_cast<CursorIndex>(shape - 1);
}
constexpr std::uint32_t cursor_shape_of(CursorIndex index) {
  return index + 1u;
}

// The cursor last set before any was: no shape's index, so that the first choice is sent.
inline constexpr CursorIndex kNoCursorShape = 34;

}  // namespace fenra
