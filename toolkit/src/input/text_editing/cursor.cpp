/*
 * Reads a field's caret and anchor, clamped to its current text, and moves keyboard focus within a
 * surface, resetting caret and anchor when a text field newly gains focus.
 */
#include "input/text_editing/cursor.h"

#include <algorithm>

#include "fenra/utf8.h"
#include "input/dispatch/outcomes.h"
#include "surfaces/surface_access.h"
#include "input/keyboard/focus_follow.h"

namespace fenra {

std::uint64_t clamp_offset(std::string_view text, std::uint64_t offset) {
  // A stale offset left from an earlier text may fall inside a character: step back to its
  // first byte so that no edit splits it.
  return utf8_char_start(text, std::min<std::uint64_t>(offset, text.size()));
}

std::uint64_t caret_of(const TextEditState& st, std::uint64_t key, std::string_view text) {
  auto it = st.carets.find(key);
  return clamp_offset(text, it == st.carets.end() ? kEndOfText : it->second);
}

std::uint64_t anchor_of(const TextEditState& st, std::uint64_t key, std::string_view text) {
  auto it = st.anchors.find(key);
  if (it == st.anchors.end()) return caret_of(st, key, text);
  return clamp_offset(text, it->second);
}

void focus_text_field(SurfaceState& s, std::optional<std::uint64_t> key) {
  auto& st = s.text_edit;
  // The key losing focus drops its edited text, so current_text falls back to the text its field
  // region carries.
  if (st.focused != key && st.focused) st.edited_text.erase(*st.focused);
  bool changed = st.focused != key;
  st.focused = key;
  s.focused_widget.reset();
  st.focused_was.reset();
  if (!key) return;
  const HitRegion* r = region_with_key(s.hit_regions, *key);
  if (!r) r = region_with_key(s.hidden_regions, *key);  // focused out of view
  if (r) {
    s.focused_widget = r->id;
    st.focused_was = focused_widget_of(*r, s.hit_regions.size() + s.hidden_regions.size());
  }
  // Caret and anchor are reset only on a real change of focus to a known region; focusing the same
  // key again keeps them, which is why focus_field_again resets them itself.
  if (!changed || !r) return;
  if (auto* te = std::get_if<Interaction::TextEdit>(&r->interaction.kind)) {
    st.carets[*key] = kEndOfText;
    // A field with select_all_on_focus gets anchor 0 and caret at the end, so its whole text is
    // selected and typing replaces it.
    st.anchors[*key] = te->select_all_on_focus ? 0 : kEndOfText;
  }
}

}  // namespace fenra
