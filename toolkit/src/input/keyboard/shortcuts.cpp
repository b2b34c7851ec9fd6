/*
 * The select-all, copy, cut and paste shortcuts of a focused text field. Copy and cut both go
 * through `offer_clipboard`, which keeps the text in the input context's clipboard record and
 * publishes it under the current selection serial. Paste reads that same record back into the
 * field. The helper `focused_is_password` makes copy and cut return early when the focused field
 * is secret.
 */
#include "input/keyboard/shortcuts.h"

#include "clipboard/clipboard.h"
#include "input/text_editing/insert_delete.h"
#include "input/text_editing/selection.h"
#include "input/keyboard/text_keys.h"
#include "input/serials.h"
#include "surfaces/surface_access.h"

namespace fenra {

namespace {

// True only when the surface exists, something has keyboard focus, and that key's first region is
// a text field marked secret.
bool focused_is_password(SurfaceRecords& surfaces, SurfaceId surface) {
  SurfaceState* s = find_surface(surfaces, surface);
  if (!s || !s->text_edit.focused) return false;
  const auto* te = text_field_of(first_region(*s, *s->text_edit.focused));
  return te && te->secret;
}

}  // namespace

// Stores the text before publishing, so a later paste in this program reads the same string it
// offered.
void offer_clipboard(InputContext& ctx, const std::string& text) {
  ctx.clipboard.text = text;
  offer_clipboard(ctx.clipboard, selection_serial(ctx.input));
}

// Selects the whole text by putting the caret at the end and the anchor at 0; for "hello" that is
// caret 5, anchor 0.
void select_all(SurfaceRecords& surfaces, SurfaceId surface) {
  SurfaceState* s = find_surface(surfaces, surface);
  auto ft = focused_text(surface_mut(surfaces, surface));
  if (!s || !ft) return;
  // `ft->first` is the focused key and `ft->second` its current text.
  s->text_edit.carets[ft->first] = ft->second.size();
  s->text_edit.anchors[ft->first] = 0;
  s->needs_redraw = true;
  s->full_damage = true;
}

// An empty or absent selection gives no text, so the clipboard keeps whatever it held.
void copy_selection(InputContext& ctx, SurfaceId surface) {
  if (focused_is_password(ctx.surfaces, surface)) return;
  if (auto t = selected_text(surface_mut(ctx.surfaces, surface))) offer_clipboard(ctx, *t);
}

void cut_selection(InputContext& ctx, SurfaceId surface) {
  if (focused_is_password(ctx.surfaces, surface)) return;
  auto t = selected_text(surface_mut(ctx.surfaces, surface));
  if (!t) return;
  // The text is offered before it is deleted, so it stays on the clipboard even though the field
  // loses it.
  offer_clipboard(ctx, *t);
  SurfaceState* s = find_surface(ctx.surfaces, surface);
  // The change is announced only when the deletion returned the remaining text and a key is still
  // focused.
  if (auto rest = delete_selection(surface_mut(ctx.surfaces, surface));
      rest && s && s->text_edit.focused)
    announce_text(ctx.pending, *s, *s->text_edit.focused, *rest);
}

void paste_clipboard(InputContext& ctx, SurfaceId surface) {
  // With an empty clipboard, paste does nothing, so no empty edit or change message is produced.
  if (ctx.clipboard.text.empty()) return;
  // `insert_text` receives a local copy, not the clipboard record's own string.
  std::string copy = ctx.clipboard.text;
  insert_text(surface_mut(ctx.surfaces, surface), copy, ctx.pending);
}

}  // namespace fenra
