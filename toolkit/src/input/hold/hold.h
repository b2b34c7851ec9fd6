#pragma once
// What a press does over time and on a text field: promotion of a press held 500 ms, double
// press detection, caret placement, word selection, drag selection and the context menu.

#include <cstdint>
#include <optional>
#include <vector>

#include "input/input_context.h"

namespace fenra {

struct HoldPromotion {
  SurfaceId surface;
  Message long_press;
  Message drag;
  std::optional<std::uint64_t> text_field;
  Point tap_origin{0, 0};
};

inline constexpr auto kHoldThreshold = std::chrono::milliseconds(500);

void drag_promote_on_hold(InputContext& ctx);
std::vector<HoldPromotion> collect_held_overlay_presses(SurfaceRecords& surfaces, Instant now);
bool register_click(InputContext& ctx, float x, float y);
void place_caret(InputContext& ctx, SurfaceId surface, std::uint64_t key, float x, float y);
void select_word_at(InputContext& ctx, SurfaceId surface, std::uint64_t key, float x, float y);
void extend_selection(InputContext& ctx, SurfaceId surface, std::uint64_t key, float x, float y);
void open_context_menu(InputContext& ctx, SurfaceId surface, std::uint64_t key, float x, float y);

}  // namespace fenra
