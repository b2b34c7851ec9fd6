/*
 * Handles one key for one surface. `handle_text_key` looks the surface up and reads Shift and Ctrl
 * from the input record. It then sends the key to a helper that edits or moves the caret in the
 * focused text field, moves focus, activates, moves in a list, runs a clipboard shortcut or walks
 * the layered Escape. Edits store the new text with a collapsed caret and announce it into the
 * pending messages. All caret offsets are byte offsets into UTF-8 text, stepped one whole
 * character at a time.
 */
#include "input/keyboard/text_keys.h"

#include <algorithm>

#include "fenra/utf8.h"
#include "input/text_editing/cursor.h"
#include "input/text_editing/insert_delete.h"
#include "input/text_editing/selection.h"
#include "input/keyboard/nav.h"
#include "input/keyboard/reading_order.h"
#include "input/keyboard/shortcuts.h"
#include "draw/interaction_records.h"
#include "input/text_input/text_input.h"
#include "widget/text_edit/model.h"
#include "surfaces/surface_access.h"

namespace fenra {

// Drawn regions are searched before hidden ones, so a key present in both resolves to its drawn
// region.
const HitRegion* first_region(const SurfaceState& s, std::uint64_t key) {
  for (const auto& r : s.hit_regions)
    if (r.widget_index == key) return &r;
  // Scrolled out of view, it is still the widget Tab or a screen reader may have focused.
  for (const auto& r : s.hidden_regions)
    if (r.widget_index == key) return &r;
  return nullptr;
}

// Null-safe: a missing region or a non-text interaction both give nullptr.
const Interaction::TextEdit* text_field_of(const HitRegion* region) {
  return region ? std::get_if<Interaction::TextEdit>(&region->interaction.kind) : nullptr;
}

// Nothing is queued when the key is not a text field or the field's interaction yields no change
// message.
void announce_text(std::vector<Message>& pending, SurfaceState& s, std::uint64_t key,
                   const std::string& text) {
  const auto* region = first_region(s, key);
  if (!text_field_of(region)) return;
  if (auto m = text_changed_message(region->interaction, text)) pending.push_back(std::move(m));
}

// Works on raw bytes: bytes of 0x80 and above are never below 0x20, so continuation bytes of other
// characters can't match. "é" (C3 A9) passes, while U+0085 (C2 85) and "\n" are rejected.
bool has_control_character(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] < 0x20 || p[i] == 0x7F) return true;
    // U+0080..U+009F are encoded as C2 80..C2 9F.
    if (p[i] == 0xC2 && i + 1 < n && p[i + 1] >= 0x80 && p[i + 1] <= 0x9F) return true;
  }
  return false;
}

namespace {

// Length of the UTF-8 character that ends at `at` (at > 0).
std::size_t char_len_before(const std::string& t, std::size_t at) {
  // For "aé" (61 C3 A9) with at = 3, the character starting at byte 2 begins at 1, so the length
  // is 2.
  return at - utf8_char_start(t, at - 1);
}

// Length of the UTF-8 character that starts at `at` (at < size).
std::size_t char_len_at(const std::string& t, std::size_t at) {
  // Skips the continuation bytes after the lead byte; in "aé" at 1, byte 2 is a continuation, so
  // the length is 2.
  std::size_t i = at + 1;
  while (i < t.size() && utf8_continuation(t[i])) ++i;
  return i - at;
}

// Fields marked select-all-on-focus keep the caret pinned to the end after every edit.
bool caret_to_end(const SurfaceState& s, std::uint64_t key) {
  const auto* te = text_field_of(first_region(s, key));
  return te && te->select_all_on_focus;
}

// The focused key when its first region is a text field.
std::optional<std::uint64_t> focused_field(const SurfaceState& s) {
  if (!s.text_edit.focused) return std::nullopt;
  if (!text_field_of(first_region(s, *s.text_edit.focused))) return std::nullopt;
  return s.text_edit.focused;
}

// Collapses the selection onto the new caret, records the edited text, and then announces it.
void store_edit(std::vector<Message>& pending, SurfaceState& s, std::uint64_t key, std::string t,
                std::uint64_t caret) {
  // `kEndOfText` replaces the computed caret for such fields.
  std::uint64_t p = caret_to_end(s, key) ? kEndOfText : caret;
  s.text_edit.carets[key] = p;
  s.text_edit.anchors[key] = p;
  s.text_edit.edited_text[key] = t;
  mark(s);
  announce_text(pending, s, key, t);
}

// A selection is deleted as a whole before any single character is.
void delete_backward(std::vector<Message>& pending, SurfaceState& s) {
  if (auto t = delete_selection(s)) {
    announce_text(pending, s, *s.text_edit.focused, *t);
    return;
  }
  auto ft = focused_text(s);
  if (!ft) return;
  auto [key, t] = *ft;
  // With no stored caret, the caret counts as at the end, so Backspace removes the last character.
  auto stored = s.text_edit.carets.count(key) ? s.text_edit.carets[key] : t.size();
  if (stored == 0 || t.empty()) return;
  // The stored caret is clamped to the text before it is used; a clamped 0 means there is nothing
  // before it.
  std::size_t c = clamp_offset(t, stored);
  if (c == 0) return;
  std::size_t len = char_len_before(t, c);
  t.erase(c - len, len);
  store_edit(pending, s, key, std::move(t), c - len);
}

// The same selection-first rule as Backspace applies.
void delete_forward(std::vector<Message>& pending, SurfaceState& s) {
  if (auto t = delete_selection(s)) {
    announce_text(pending, s, *s.text_edit.focused, *t);
    return;
  }
  auto ft = focused_text(s);
  if (!ft) return;
  auto [key, t] = *ft;
  auto it = s.text_edit.carets.find(key);
  // Unlike Backspace, a field with no stored caret is taken to be at its end, so Delete removes
  // nothing.
  if (it == s.text_edit.carets.end()) return;
  std::size_t c = clamp_offset(t, it->second);
  // Both the raw and the clamped caret must lie inside the text; for "aé" at 1, the two bytes of
  // "é" are erased.
  if (it->second >= t.size() || c >= t.size()) return;
  t.erase(c, char_len_at(t, c));
  store_edit(pending, s, key, std::move(t), c);
}

// The controls a page holds beyond the window's edge are in the order too: the one reached is
// scrolled into view, as a list row reached with the arrow keys is.
void focus_order(InputContext& ctx, SurfaceId id, SurfaceState& s, bool forward) {
  // The focus order covers both drawn and hidden regions; with nothing focused,
  // `next_in_focus_order` decides where to start.
  auto next = next_in_focus_order(focus_order_keys(s.hit_regions, s.hidden_regions),
                                  s.text_edit.focused, forward);
  if (!next) return;
  focus_field_again(ctx, id, *next);
  if (const HitRegion* region = first_region(s, *next)) scroll_into_view(s, *next, region->rect);
}

// Multiline fields take Return as a newline. Otherwise it activates the focused key or, without
// focus, the hovered one.
void enter(std::vector<Message>& pending, SurfaceState& s) {
  if (s.text_edit.focused) {
    const auto* te = text_field_of(first_region(s, *s.text_edit.focused));
    if (te && te->multiline) {
      insert_text(s, "\n", pending);
      return;
    }
  }
  // Only a hovered key is activated when no key has focus.
  auto target = s.text_edit.focused ? s.text_edit.focused : s.hovered_key;
  if (!target) return;
  const auto* region = first_region(s, *target);
  if (!region) return;
  const auto* te = text_field_of(region);
  // A text field only submits; when it has no submit message, Return does nothing.
  if (te) {
    if (te->submit_message) pending.push_back(te->submit_message);
    return;
  }
  if (auto m = outcome_message(region->interaction)) pending.push_back(std::move(m));
}

// Returns an empty message for every interaction kind except Press.
Message dismiss_message(const Interaction& in) {
  // The fourth message of a press interaction is its dismiss message (a backdrop's).
  if (const auto* p = std::get_if<Interaction::Press>(&in.kind)) return p->fourth_message;
  return {};
}

// Each Escape undoes one layer and stops: the context menu first, then a selection, then a
// dismissable region, and last focus and the app's own Escape handling.
void escape_chain(InputContext& ctx, SurfaceId id, SurfaceState& s) {
  if (s.context_menu) {
    s.context_menu.reset();
    mark(s);
    return;
  }
  // A selection is collapsed onto the caret, keeping the caret where it is.
  if (auto k = s.text_edit.focused) {
    auto c = s.text_edit.carets.find(*k);
    auto a = s.text_edit.anchors.find(*k);
    if (c != s.text_edit.carets.end() && a != s.text_edit.anchors.end() && c->second != a->second) {
      a->second = c->second;
      return;
    }
  }
  // Regions are searched from the end of the list, so the last recorded one with a dismiss message
  // wins.
  for (auto r = s.hit_regions.rbegin(); r != s.hit_regions.rend(); ++r) {
    if (auto m = dismiss_message(r->interaction)) {
      ctx.pending.push_back(std::move(m));
      return;
    }
  }
  // Keyboard focus is cleared before the app is asked.
  move_keyboard_focus(ctx, id, std::nullopt);
  if (!ctx.app) return;
  auto outcome = ctx.app->on_escape();
  if (outcome.message) ctx.pending.push_back(std::move(outcome.message));
  // Leaving through the exit flag lets the loop end the run in order and save the session.
  if (outcome.end_run) ctx.exit = true;
}

// Wrapped, measured lines need a canvas; password fields and single-line fields use '\n'-separated
// lines.
bool visual_lines(const SurfaceState& s, const std::optional<TextFieldInfo>& info) {
  return info && info->multiline && !info->password && s.canvas;
}

// Moves to the start or end of the line holding the caret; Shift keeps the anchor so the selection
// grows.
void line_edge(SurfaceState& s, bool end, bool shift) {
  auto ft = focused_text(s);
  if (!ft) return;
  const auto& [key, t] = *ft;
  std::uint64_t c = caret_of(s.text_edit, key, t);
  auto info = text_field_info(s, key);
  std::uint64_t p;
  if (visual_lines(s, info)) {
    p = end ? line_end(*s.canvas, info->rect, t, c) : line_start(*s.canvas, info->rect, t, c);
  } else if (end) {
    auto nl = t.find('\n', c);
    p = nl == std::string::npos ? t.size() : nl;
  } else {
    // Home searches back from c - 1: with caret 4, the '\n' is at 2, so the caret goes to 3; a
    // caret already at 0 stays at 0.
    auto nl = c == 0 ? std::string::npos : t.rfind('\n', c - 1);
    p = nl == std::string::npos ? 0 : nl + 1;
  }
  s.text_edit.carets[key] = p;
  if (!shift) s.text_edit.anchors[key] = p;
  mark(s);
}

// Left/Right: without Shift, a selection collapses to its left or right edge; otherwise the caret
// steps one UTF-8 character.
void char_move(SurfaceState& s, bool right, bool shift) {
  auto ft = focused_text(s);
  if (!ft) return;
  const auto& [key, t] = *ft;
  std::uint64_t c = caret_of(s.text_edit, key, t);
  std::uint64_t a = anchor_of(s.text_edit, key, t);
  // Shift always steps the caret, even when a selection exists, so the selection grows or shrinks
  // by one character.
  if (c == a || shift) {
    std::uint64_t p = c;
    if (!right) {
      if (c == 0) return;
      p = c - char_len_before(t, c);
    } else {
      // With no stored caret, the caret counts as at the end, so Right cannot move.
      auto it = s.text_edit.carets.find(key);
      std::uint64_t stored = it == s.text_edit.carets.end() ? t.size() : it->second;
      // For "aé" at 1, Right steps over both bytes of "é" to 3.
      if (stored >= t.size() || c >= t.size()) return;
      p = std::min<std::uint64_t>(c + char_len_at(t, c), t.size());
    }
    s.text_edit.carets[key] = p;
    if (!shift) s.text_edit.anchors[key] = p;
  } else {
    // For caret 5 and anchor 2, Right collapses both to 5 and Left to 2.
    std::uint64_t p = right ? std::max(c, a) : std::min(c, a);
    s.text_edit.carets[key] = p;
    s.text_edit.anchors[key] = p;
  }
  mark(s);
}

// Up/Down move between visual lines of a multiline field.
void line_or_list(SurfaceState& s, bool down, bool shift) {
  if (auto key = focused_field(s)) {
    auto info = text_field_info(s, *key);
    if (visual_lines(s, info)) {
      std::uint64_t c = caret_of(s.text_edit, *key, info->text);
      auto p = down ? cursor_down(*s.canvas, info->rect, info->text, c)
                    : cursor_up(*s.canvas, info->rect, info->text, c);
      // When `cursor_up` or `cursor_down` gives no position, the key moves in the list instead.
      if (p) {
        s.text_edit.carets[*key] = *p;
        if (!shift) s.text_edit.anchors[*key] = *p;
        mark(s);
        return;
      }
    }
  }
  // Also reached when no text field has focus.
  move_in_list(s, down);
}

// Called only when a key is focused. A region with an outcome message, such as a press, is
// activated; anything else gets a space inserted.
void space(std::vector<Message>& pending, SurfaceState& s) {
  if (const auto* region = first_region(s, *s.text_edit.focused)) {
    if (auto m = outcome_message(region->interaction)) {
      pending.push_back(std::move(m));
      return;
    }
  }
  insert_text(s, " ", pending);
}

// Keys typed with Ctrl held, and keys with no text, insert nothing.
void type(InputContext& ctx, SurfaceId id, const KeyEvent& e, bool ctrl) {
  // Text carrying control characters is refused whole, not filtered.
  if (ctrl || !e.text || e.text->empty()) return;
  if (has_control_character(*e.text)) return;
  insert_text(surface_mut(ctx.surfaces, id), *e.text, ctx.pending);
}

}  // namespace

// Shift and Ctrl come from the modifier state already in the input record, not from the event.
void handle_text_key(InputContext& ctx, SurfaceId id, const KeyEvent& e) {
  SurfaceState* s = find_surface(ctx.surfaces, id);
  if (!s) return;  // the overlay went away: drop the key
  const bool shift = ctx.input.keyboard.shift;
  const bool ctrl = ctx.input.keyboard.ctrl;
  // `focused` means any key has focus, while `field` needs its first region to be a text field:
  // editing keys check the first, caret keys and shortcuts the second.
  const bool focused = s->text_edit.focused.has_value();
  const bool field = focused_field(*s).has_value();
  switch (e.keysym) {
    case keysym::kBackSpace:
      if (focused) delete_backward(ctx.pending, *s);
      break;
    case keysym::kDelete:
      if (focused) delete_forward(ctx.pending, *s);
      break;
    // Tab goes forward and Shift+Tab backward.
    case keysym::kTab:
      focus_order(ctx, id, *s, !shift);
      break;
    // ISO_Left_Tab always goes backward, whatever Shift says.
    case keysym::kIsoLeftTab:
      focus_order(ctx, id, *s, false);
      break;
    case keysym::kReturn:
    case keysym::kKpEnter:
      enter(ctx.pending, *s);
      break;
    case keysym::kEscape:
      escape_chain(ctx, id, *s);
      break;
    case keysym::kHome:
    case keysym::kEnd:
      if (field) line_edge(*s, e.keysym == keysym::kEnd, shift);
      break;
    case keysym::kLeft:
    case keysym::kRight:
      if (field) char_move(*s, e.keysym == keysym::kRight, shift);
      break;
    case keysym::kUp:
    case keysym::kDown:
      line_or_list(*s, e.keysym == keysym::kDown, shift);
      break;
    case keysym::kSpace:
      if (focused) space(ctx.pending, *s);
      break;
    // Both letter cases are listed because Shift changes the keysym.
    case 'a':
    case 'A':
    case 'c':
    case 'C':
    case 'v':
    case 'V':
    case 'x':
    case 'X':
      // A Ctrl shortcut outside a text field does nothing and is not typed.
      if (ctrl) {
        if (!field) break;
        // ORing 0x20 folds the ASCII capitals to lowercase, so 'A' (0x41) becomes 'a' (0x61).
        switch (e.keysym | 0x20) {
          case 'a':
            select_all(ctx.surfaces, id);
            break;
          case 'c':
            copy_selection(ctx, id);
            break;
          case 'v':
            paste_clipboard(ctx, id);
            break;
          case 'x':
            cut_selection(ctx, id);
            break;
        }
        break;
      }
      // Without Ctrl, these letters are typed like any other key.
      [[fallthrough]];
    default:
      if (focused) type(ctx, id, e, ctrl);
      break;
  }
  // Escape may have ended the run or callbacks may have changed overlays: look the surface up
  // again before marking it.
  if (auto* after = find_surface(ctx.surfaces, id)) mark(*after);
}

}  // namespace fenra
