/*
 * Keeps keyboard focus on a surface in step with one text-input-v3 object for the first seat.
 * Focusing a text field creates that object or updates its content type; leaving text fields
 * disables and destroys it. The input method's commit and delete events reach the listener and
 * become edits of the focused field on the keyboard-focus surface. The listener's data pointer is
 * the InputContext, so that context must outlive the object. done only asks for a full redraw of
 * edits already applied.
 */
#include "input/text_input/text_input.h"

#include "fenra/utf8.h"

#include "input/text_editing/cursor.h"
#include "input/text_editing/insert_delete.h"
#include "input/text_editing/selection.h"
#include "input/keyboard/keyboard.h"
#include "input/keyboard/text_keys.h"
#include "draw/interaction_records.h"
#include "text-input-unstable-v3-client-protocol.h"
#include "util/log.h"
#include "surfaces/surface_access.h"
#include "overlays/wanted_overlays.h"

namespace fenra {

namespace {

// Re-sends enable and the content type last activated, which text_input_password keeps for this.
void ti_enter(void* data, zwp_text_input_v3*, wl_surface*) {
  text_input_enter(static_cast<InputContext*>(data)->input);
}
void ti_leave(void*, zwp_text_input_v3*, wl_surface*) {}
// Pre-edit text is not shown.
void ti_preedit(void*, zwp_text_input_v3*, const char*, std::int32_t, std::int32_t) {}
void ti_commit(void* data, zwp_text_input_v3*, const char* text) {
  text_input_commit(*static_cast<InputContext*>(data), text);
}
void ti_delete(void* data, zwp_text_input_v3*, std::uint32_t before, std::uint32_t after) {
  text_input_delete_surrounding(*static_cast<InputContext*>(data), before, after);
}
void ti_done(void* data, zwp_text_input_v3*, std::uint32_t) {
  text_input_done(*static_cast<InputContext*>(data));
}
// In the protocol listener's order: enter, leave, preedit, commit string, delete surrounding text,
// done.
const zwp_text_input_v3_listener kTextInput = {ti_enter,  ti_leave,  ti_preedit,
                                               ti_commit, ti_delete, ti_done};

void send_content_type(zwp_text_input_v3* ti, bool password) {
  auto ct = content_type_for(password);
  zwp_text_input_v3_set_content_type(ti, ct.hint, ct.purpose);
}

bool is_text_field(const SurfaceState& s, std::optional<std::uint64_t> key) {
  return key && text_field_of(first_region(s, *key));
}

void tear_down_text_input(InputRecord& input) {
  // Cleared before the requests, so a later activation creates a new object; the disable is
  // committed before the object is destroyed.
  auto* ti = std::exchange(input.keyboard.text_input, nullptr);
  if (!ti) return;
  zwp_text_input_v3_disable(ti);
  zwp_text_input_v3_commit(ti);
  zwp_text_input_v3_destroy(ti);
}

}  // namespace

ContentType content_type_for(bool password) {
  if (password)
    return {
        ZWP_TEXT_INPUT_V3_CONTENT_HINT_HIDDEN_TEXT | ZWP_TEXT_INPUT_V3_CONTENT_HINT_SENSITIVE_DATA,
        ZWP_TEXT_INPUT_V3_CONTENT_PURPOSE_PASSWORD};
  return {ZWP_TEXT_INPUT_V3_CONTENT_HINT_NONE, ZWP_TEXT_INPUT_V3_CONTENT_PURPOSE_NORMAL};
}

void move_keyboard_focus(InputContext& ctx, SurfaceId surface, std::optional<std::uint64_t> key) {
  SurfaceState* s = find_surface(ctx.surfaces, surface);
  if (!s) return;
  // Both are read before focus_text_field changes the focused key, so old_field describes the key
  // being left.
  const bool new_field = is_text_field(*s, key);
  bool password = false;
  if (new_field) password = text_field_of(first_region(*s, *key))->secret;
  const bool old_field = is_text_field(*s, s->text_edit.focused);
  focus_text_field(*s, key);
  if (new_field) {
    activate_text_input(ctx, password);
    // The view is rebuilt only when focus passes between a text field and something else; one
    // field to another only updates the content type.
    if (!old_field) rebuild_view_and_overlays(ctx.surfaces, ctx.own_overlays);
  } else if (old_field) {
    tear_down_text_input(ctx.input);
    rebuild_view_and_overlays(ctx.surfaces, ctx.own_overlays);
  }
}

void drop_keyboard_focus(InputContext& ctx, SurfaceId surface, bool text_field) {
  SurfaceState* s = find_surface(ctx.surfaces, surface);
  if (!s) return;
  focus_text_field(*s, std::nullopt);
  // A widget that is not a text field never held the text-input object, so there is nothing to
  // tear down or rebuild.
  if (!text_field) return;
  tear_down_text_input(ctx.input);
  rebuild_view_and_overlays(ctx.surfaces, ctx.own_overlays);
}

void focus_field_again(InputContext& ctx, SurfaceId surface, std::uint64_t key) {
  SurfaceState* s = find_surface(ctx.surfaces, surface);
  if (!s) return;
  // Read before move_keyboard_focus: for a key already focused it leaves caret and anchor alone,
  // so they are reset below.
  const bool same = s->text_edit.focused == key;
  move_keyboard_focus(ctx, surface, key);
  const auto* te = text_field_of(first_region(*s, key));
  if (!same || !te) return;
  s->text_edit.carets[key] = kEndOfText;
  s->text_edit.anchors[key] = te->select_all_on_focus ? 0 : kEndOfText;
  s->needs_redraw = true;
  s->full_damage = true;
}

void activate_text_input(InputContext& ctx, bool password) {
  auto& kb = ctx.input.keyboard;
  kb.text_input_password = password;
  if (!ctx.globals.text_input_manager) {
    log_line(
        "fenra: activate_text_input: no text_input_manager (compositor did not advertise "
        "zwp_text_input_manager_v3)");
    return;
  }
  // An existing object is reused: only the new content type is sent and committed.
  if (kb.text_input) {
    send_content_type(kb.text_input, password);
    zwp_text_input_v3_commit(kb.text_input);
    return;
  }
  // Only the first seat gets text input.
  if (ctx.input.seats.empty() || !ctx.input.seats.front().seat) {
    log_line("fenra: activate_text_input: no seat available");
    return;
  }
  auto* ti = zwp_text_input_manager_v3_get_text_input(ctx.globals.text_input_manager,
                                                      ctx.input.seats.front().seat);
  zwp_text_input_v3_add_listener(ti, &kTextInput, &ctx);
  zwp_text_input_v3_enable(ti);
  send_content_type(ti, password);
  zwp_text_input_v3_commit(ti);
  kb.text_input = ti;
}

void text_input_enter(InputRecord& input) {
  auto* ti = input.keyboard.text_input;
  if (!ti) return;
  zwp_text_input_v3_enable(ti);
  send_content_type(ti, input.keyboard.text_input_password);
  zwp_text_input_v3_commit(ti);
}

void text_input_commit(InputContext& ctx, const char* text) {
  // A null or empty commit string inserts nothing.
  if (!text || !*text) return;
  if (SurfaceState* s = find_surface(ctx.surfaces, keyboard_surface(ctx.input)))
    insert_text(*s, text, ctx.pending);
}

void text_input_delete_surrounding(InputContext& ctx, std::uint32_t before, std::uint32_t after) {
  const SurfaceId id = keyboard_surface(ctx.input);
  SurfaceState* s = find_surface(ctx.surfaces, id);
  if (!s || !s->text_edit.focused) return;
  const std::uint64_t key = *s->text_edit.focused;
  // The selection goes first; before and after then count from the caret it leaves.
  auto removed_selection = delete_selection(*s);
  std::string t = current_text(*s, key);
  std::uint64_t c = caret_of(s->text_edit, key, t);
  std::uint64_t start = c, end = c;
  // before and after count bytes, but the walk steps whole characters and may pass more than
  // asked. Example: caret just after a 2-byte character with before 1 moves start back 2.
  while (start > 0 && c - start < before) {
    start = utf8_char_start(t, start - 1);
  }
  // Each step passes one byte and then its continuation bytes, so end always stops on a character
  // boundary.
  while (end < t.size() && end - c < after) {
    ++end;
    while (end < t.size() && utf8_continuation(t[end])) ++end;
  }
  // Nothing to remove around the caret.
  if (start >= end) {
    // Removing the selection alone is a change of the text too: announce it.
    if (removed_selection) announce_text(ctx.pending, *s, key, *removed_selection);
    return;
  }
  t.erase(start, end - start);
  const auto* te = text_field_of(first_region(*s, key));
  // As in insert and delete, a field keeping its caret at the end gets it back there.
  const std::uint64_t p = te && te->select_all_on_focus ? kEndOfText : start;
  s->text_edit.carets[key] = p;
  s->text_edit.anchors[key] = p;
  s->text_edit.edited_text[key] = t;
  s->needs_redraw = true;
  s->full_damage = true;
  announce_text(ctx.pending, *s, key, t);
}

void text_input_done(InputContext& ctx) {
  if (SurfaceState* s = find_surface(ctx.surfaces, keyboard_surface(ctx.input))) {
    s->needs_redraw = true;
    s->full_damage = true;
  }
}

}  // namespace fenra
