/*
 * Reads text-editing state without changing it. A field's current text prefers its edited copy
 * over the text its hit region carries, and the focused-field and selection queries build on that.
 * text_field_info gathers a field's drawing parameters from its hit region.
 */
#include "input/text_editing/selection.h"

#include <algorithm>

#include "input/text_editing/cursor.h"
#include "input/dispatch/outcomes.h"

namespace fenra {

std::string current_text(const SurfaceState& s, std::uint64_t key) {
  auto it = s.text_edit.edited_text.find(key);
  if (it != s.text_edit.edited_text.end()) return it->second;
  if (const HitRegion* r = region_with_key(s.hit_regions, key))
    if (auto* te = std::get_if<Interaction::TextEdit>(&r->interaction.kind)) return te->text;
  return {};
}

std::optional<std::pair<std::uint64_t, std::string>> focused_text(const SurfaceState& s) {
  if (!s.text_edit.focused) return std::nullopt;
  auto key = *s.text_edit.focused;
  // A focused key counts only with edited text or a visible hit region; a field focused out of
  // view with no edits yields none, so nothing selects or deletes in it.
  if (!s.text_edit.edited_text.count(key) && !region_with_key(s.hit_regions, key))
    return std::nullopt;
  return std::make_pair(key, current_text(s, key));
}

std::optional<TextFieldInfo> text_field_info(const SurfaceState& s, std::uint64_t key) {
  const HitRegion* r = region_with_key(s.hit_regions, key);
  if (!r) return std::nullopt;
  auto* te = std::get_if<Interaction::TextEdit>(&r->interaction.kind);
  if (!te) return std::nullopt;
  TextFieldInfo info;
  info.text = current_text(s, key);
  info.rect = r->rect;
  info.multiline = te->multiline;
  info.password = te->secret;
  // Taken from the set the layout fills, not from the secret flag, so a revealed password field is
  // password but not masked.
  info.masked = s.masked_fields.count(key) > 0;
  info.revealed_toggle = te->reveal_message.has_value();
  info.align = te->align;
  info.text_size = te->text_size;
  info.sized_for = te->sized_for;
  return info;
}

std::optional<std::string> selected_text(const SurfaceState& s) {
  auto ft = focused_text(s);
  if (!ft) return std::nullopt;
  const auto& st = s.text_edit;
  auto c = caret_of(st, ft->first, ft->second);
  auto a = anchor_of(st, ft->first, ft->second);
  if (c == a) return std::nullopt;
  // Example: "world" with caret 4 and anchor 1 gives "orl", the bytes from 1 up to 4.
  return ft->second.substr(std::min(c, a), std::max(c, a) - std::min(c, a));
}

}  // namespace fenra
