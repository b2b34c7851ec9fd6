/*
 * Provides the press-side text hit test as a lambda over the field drawing's hit test, or an empty
 * one when that drawing is not built in.
 */
#include "input/field_geometry.h"

#if __has_include("widget/text_edit/model.h")
#include "widget/text_edit/model.h"
#define FENRA_HAS_FIELD_MODEL 1
#endif

namespace fenra {

FieldHitTest drawing_field_hit_test() {
#ifdef FENRA_HAS_FIELD_MODEL
  return [](const FieldHitQuery& q) -> std::uint64_t {
    // Without a canvas the offset is the text's end.
    if (!q.canvas) return q.text.size();
    return text_edit_hit_test(*q.canvas, q.rect, q.text, q.multiline, q.masked, q.caret, q.align,
                              q.text_size, q.x, q.y, q.reveal_toggle, q.sized_for);
  };
#else
  return {};
#endif
}

}  // namespace fenra
