#pragma once
// What a press does over time and on a text field: promotion of a press held 500 ms, double
// press detection, caret placement, word selection, drag selection and the context menu.

#include <cstdint>
#include <optional>
#include <vector>

#include "app_state/app_data.h"

namespace fenra {

struct HoldPromotion {
  SurfaceId surface;
  Message long_press;
  Message drag;
  std::optional<std::uint64_t> text_field;
  Point tap_origin{0, 0};
};

inline constexpr auto kHoldThreshold = std::chrono::milliseconds(500);

void drag_promote_on_hold(AppData& app);
std::vector<HoldPromotion> collect_held_overlay_presses(AppData& app, Instant now);
bool register_click(AppData& app, float x, float y);
void place_caret(AppData& app, SurfaceId surface, std::uint64_t key, float x, float y);
void select_word_at(AppData& app, SurfaceId surface, std::uint64_t key, float x, float y);
void extend_selection(AppData& app, SurfaceId surface, std::uint64_t key, float x, float y);
void open_context_menu(AppData& app, SurfaceId surface, std::uint64_t key, float x, float y);

}  // namespace fenra
