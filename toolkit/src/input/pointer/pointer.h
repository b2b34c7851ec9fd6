#pragma once
// The pointer: one frame of wl_pointer events, each already placed on a toolkit surface (events
// on per-output surfaces never get here), drives hover and tooltips, the client-side window
// frame, presses and their gestures, right-click actions and wheel scrolling.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "input/input_context.h"

namespace fenra {

inline constexpr std::uint32_t kButtonLeft = 0x110;
inline constexpr std::uint32_t kButtonRight = 0x111;
inline constexpr std::uint32_t kAxisSourceWheel = 0;

struct PointerEvent {
  struct Enter {
    std::uint32_t serial = 0;
    double x = 0, y = 0;
  };
  struct Leave {};
  struct Motion {
    double x = 0, y = 0;
  };
  struct Button {
    std::uint32_t serial = 0;
    std::uint32_t button = 0;
    bool pressed = false;
  };
  struct Axis {
    double horizontal = 0, vertical = 0;  // continuous values, positive = right and down
    std::optional<std::uint32_t> source;
  };
  SurfaceId surface;
  std::variant<Enter, Leave, Motion, Button, Axis> v;
};

// What a left press on the window frame does. Edge numbers are xdg_toplevel resize edges.
struct FrameAction {
  struct None {};
  struct Close {};
  struct Move {};
  struct Resize {
    std::uint32_t edge = 0;
  };
  // Swallowed: the press is on a title bar that moves nothing (an overlay's).
  struct Consumed {};
  std::variant<None, Close, Move, Resize, Consumed> v;
};

// The resize edge at buffer position (x, y) of a surface of W x H buffer pixels, 0 for none.
std::uint32_t resize_edge(float x, float y, float W, float H, float border);
FrameAction window_frame_action(const SurfaceState& surface, bool is_main_toplevel, float x,
                                float y);

void pointer_frame(InputContext& ctx, std::vector<PointerEvent> events);

// Buttons and axis events act at the pointer position of the last enter or motion.
void pointer_hover(InputContext& ctx, SurfaceId surface, float x, float y);
void scroll_by_axis(InputContext& ctx, SurfaceId surface, const PointerEvent::Axis& axis, float x,
                    float y);

struct PressBegin;
// What a press does to the widget under it once begun (focus, slider message, repeat, caret,
// word selection, double-press tracking); shared by the pointer and the primary touch.
void press_widget(InputContext& ctx, SurfaceId surface, const PressBegin& begun, float x, float y);
// What moving the pressing pointer or primary touch to (x, y) does: the press is classified
// (drag, scroll, cancel) and a press held in a text field extends its selection.
void move_press(InputContext& ctx, SurfaceId surface, float x, float y);

}  // namespace fenra
