#pragma once
// The size at which one line of text fits the room it is given, shared by the Text element and
// the single-line text field.

#include <functional>

namespace fenra {

struct FittedLine {
  float size = 0;
  float width = 0;  // the line's width at that size
};

// A line as wide as `width_at(size)`, at `size` where it fits `room`, else at the size at which
// it does, though never below `least`: the text scale enlarges a text only as far as its box
// shows it whole. A second step takes up what the rasteriser's rounding at the smaller size
// leaves over.
FittedLine fit_line(float size, float least, float room,
                    const std::function<float(float)>& width_at);

}  // namespace fenra
