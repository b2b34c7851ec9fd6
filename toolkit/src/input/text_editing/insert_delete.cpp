/*
 * Edits the focused field's text. delete_selection removes the span between caret and anchor, and
 * insert_text replaces that span with new text cut to the field's room. Both store the result as
 * edited text, move caret and anchor together and mark the surface. Only insert_text queues the
 * change message.
 */
#include "input/text_editing/insert_delete.h"

#include <algorithm>

#include "input/text_editing/cursor.h"
#include "input/text_editing/field_limit.h"
#include "input/text_editing/selection.h"
#include "input/dispatch/outcomes.h"

namespace fenra {

namespace {

// True only for a key whose visible region is a text field with select_all_on_focus; any other key
// keeps its caret where the edit left it.
bool caret_to_end(const SurfaceState& s, std::uint64_t key) {
  if (const HitRegion* r = region_with_key(s.hit_regions, key))
    if (auto* te = std::get_if<Interaction::TextEdit>(&r->interaction.kind))
      return te->select_all_on_focus;
  return false;
}

}  // namespace

std::optional<std::string> delete_selection(SurfaceState& s) {
  auto ft = focused_text(s);
  if (!ft) return std::nullopt;
  auto& [key, text] = *ft;
  auto& st = s.text_edit;
  auto c = caret_of(st, key, text);
  auto a = anchor_of(st, key, text);
  // An empty selection changes nothing; the empty result tells callers that no edit happened.
  if (c == a) return std::nullopt;
  auto lo = std::min(c, a), hi = std::max(c, a);
  text.erase(lo, hi - lo);
  // Example: "hello" with caret 1 and anchor 4 leaves "ho" with both at 1, or both at the end for
  // a field keeping its caret there.
  std::uint64_t p = caret_to_end(s, key) ? kEndOfText : lo;
  st.carets[key] = p;
  st.anchors[key] = p;
  st.edited_text[key] = text;
  mark(s);
  return text;
}

void insert_text(SurfaceState& s, std::string_view ins, std::vector<Message>& outbox) {
  if (!s.text_edit.focused) return;
  // The selection goes first, so the room is measured on the text without it.
  const bool replaced = delete_selection(s).has_value();
  auto key = *s.text_edit.focused;
  auto& st = s.text_edit;
  std::string t = current_text(s, key);
  // What does not fit is left out; a full field takes nothing more.
  ins = fit_text(ins, field_room(t.size()));
  if (ins.empty()) {
    // Even when nothing fits, a removed selection changed the text and is announced.
    if (!replaced) return;
    if (const HitRegion* r = region_with_key(s.hit_regions, key))
      if (auto m = text_changed_message(r->interaction, t)) outbox.push_back(std::move(m));
    return;
  }
  auto c = caret_of(st, key, t);
  t.insert(c, ins);
  std::uint64_t caret = caret_to_end(s, key) ? kEndOfText : c + ins.size();
  st.carets[key] = caret;
  st.anchors[key] = caret;
  st.edited_text[key] = t;
  mark(s);
  if (const HitRegion* r = region_with_key(s.hit_regions, key))
    if (auto m = text_changed_message(r->interaction, t)) outbox.push_back(std::move(m));
}

}  // namespace fenra
