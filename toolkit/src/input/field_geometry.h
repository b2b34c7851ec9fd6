#pragma once
// The text field geometry that presses use: the same hit testing as the field's drawing.

#include "draw/interaction_records.h"

namespace fenra {

// The drawing's hit test when the text-field drawing is part of the build, else none (a
// pressed caret then goes to the end of the text).
FieldHitTest drawing_field_hit_test();

}  // namespace fenra
