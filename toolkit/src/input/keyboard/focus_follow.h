#pragma once
// Keyboard focus names a widget by its number in the drawing walk, and every new tree numbers
// its widgets anew: a panel opening above the focused row would hand the focus to whatever now
// has the row's old number, a widget the user never chose. After each drawn frame the focus is
// checked against the widget it was on, followed to where that widget is now, and cleared when
// the tree no longer tells which widget that is.

#include <cstdint>
#include <vector>

#include "input/input_context.h"
#include "draw/interaction_records.h"

namespace fenra {

// The focused widget as a region of a frame shows it, the surface holding `widgets` in all.
FocusedWidget focused_widget_of(const HitRegion& region, std::size_t widgets);

struct FocusFollow {
  enum class Kind { Keep, Move, Clear } kind = Kind::Keep;
  std::uint64_t key = 0;  // where it moves
  bool operator==(const FocusFollow&) const = default;
};

// Where the focus on `focused`, which was on `was`, goes in a new frame with these regions:
// - a widget id names the widget wherever it is; gone, the focus goes;
// - the widget at the focused key, still the same kind and name, keeps it;
// - else the one widget anywhere of that kind and name takes it;
// - else the widget at the key, of the same kind among as many widgets as before, is taken to
//   be the same one showing a new name (a slider whose name carries its value);
// - else, or when several widgets would fit, the focus is cleared.
FocusFollow follow_focus(const FocusedWidget& was, std::uint64_t focused,
                         const std::vector<HitRegion>& drawn, const std::vector<HitRegion>& hidden);

// After a frame of the surface was drawn: applies the above to its focus and notes what the
// focused widget now is. A moved or cleared focus is drawn again in the next frame.
void keep_focus_on_its_widget(InputContext& ctx, SurfaceId surface);

}  // namespace fenra
