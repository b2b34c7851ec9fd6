#pragma once
// The per-surface input records: the press in progress, the text-editing state and an open
// text-field context menu. Every surface record holds one of each (the menu optionally).

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fenra/element.h"
#include "fenra/message.h"

namespace fenra {

using Instant = std::chrono::steady_clock::time_point;
using Point = std::pair<float, float>;

// The stored offset that stands for the end of the text, whatever its length.
inline constexpr std::uint64_t kEndOfText = std::numeric_limits<std::uint64_t>::max();

// scroll_kind values: 0 vertical, 1 horizontal, 2 both, 3 no scroll target.
inline constexpr std::uint8_t kNoScrollTarget = 3;
// axis_lock values: 0 vertical, 1 horizontal, 2 undecided.
inline constexpr std::uint8_t kAxisUndecided = 2;

struct PressState {
  std::optional<std::uint64_t> pressed;
  std::optional<std::uint64_t> slider;
  std::optional<std::uint64_t> text_field;
  std::vector<std::pair<std::uint64_t, std::uint8_t>> scrollables;
  Message long_press_msg;
  Message drag_msg;
  std::optional<Instant> press_time;
  std::uint64_t scroll_target = 0;
  std::uint8_t scroll_kind = kNoScrollTarget;
  std::optional<Point> last_point;
  std::optional<Point> tap_origin;
  float overscroll = 0;
  bool target_resolved = false;
  bool scrolled = false;
  bool horizontal_swipe = false;
  bool vertical_swipe_moved = false;
  bool drag_active = false;
  bool from_pointer = false;
  std::uint8_t axis_lock = kAxisUndecided;

  // Whether a press is in progress (non-zero), so the view is rebuilt while it lasts.
  std::uint64_t target = 0;
};

// What tells the focused widget apart from one tree to the next, where it gets another key:
// its kind of interaction, the name it is read by, its widget id, and how many widgets its
// surface had (drawn and scrolled out of view) when it was last seen.
struct FocusedWidget {
  std::size_t kind = 0;
  std::optional<std::string> name{};
  std::optional<WidgetId> id{};
  std::size_t widgets = 0;
  bool operator==(const FocusedWidget&) const = default;
};

struct TextEditState {
  std::optional<std::uint64_t> focused;
  // The focused widget as last drawn; none until it has been.
  std::optional<FocusedWidget> focused_was;
  std::map<std::uint64_t, std::uint64_t> carets;
  std::map<std::uint64_t, std::uint64_t> anchors;
  std::map<std::uint64_t, std::string> edited_text;
};

// The text-field context menu's size at buffer scale 1; at scale k it is k times as large.
inline constexpr float kContextMenuWidth = 180, kContextMenuHeight = 176;

struct ContextMenu {
  std::optional<std::size_t> caret;
  std::uint64_t field = 0;
  // Buffer pixels.
  Point position{0, 0};
  Point size{kContextMenuWidth, kContextMenuHeight};
  bool has_selection = false;
  bool can_paste = false;
  // The field hides its text (a password field, revealed or not): its text never leaves it,
  // so copy and cut are shown unavailable and refused.
  bool secret = false;
};

// What a press on a text field asks of the field's geometry: the offset under the point. The
// reveal flag tells that the field draws a reveal toggle and lays its text out in the narrowed
// rectangle, so that presses, double presses and drag selection land where the drawing put
// the characters.
struct FieldHitQuery {
  Canvas* canvas = nullptr;
  Rect rect;
  std::string_view text;
  bool multiline = false;
  bool masked = false;
  bool reveal_toggle = false;
  std::uint64_t caret = 0;
  TextAlign align = TextAlign::Left;
  std::optional<Length> text_size;
  float x = 0, y = 0;
  FieldTexts sized_for{};
};
using FieldHitTest = std::function<std::uint64_t(const FieldHitQuery&)>;

}  // namespace fenra
