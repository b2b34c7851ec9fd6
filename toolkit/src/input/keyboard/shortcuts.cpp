#include "input/keyboard/shortcuts.h"

#include "clipboard/clipboard.h"
#include "input/text_editing/insert_delete.h"
#include "input/text_editing/selection.h"
#include "input/keyboard/text_keys.h"
#include "input/serials.h"
#include "surfaces/surface_access.h"

namespace fenra {

namespace {

bool focused_is_password(InputContext& app, SurfaceId surface) {
  SurfaceState* s = find_surface(app.surfaces, surface);
  if (!s || !s->text_edit.focused) return false;
  const auto* te = text_field_of(first_region(*s, *s->text_edit.focused));
  return te && te->secret;
}

}  // namespace

void offer_clipboard(InputContext& app, const std::string& text) {
  app.clipboard.text = text;
  offer_clipboard(app.clipboard, selection_serial(app.input));
}

void select_all(InputContext& app, SurfaceId surface) {
  SurfaceState* s = find_surface(app.surfaces, surface);
  auto ft = focused_text(surface_mut(app.surfaces, surface));
  if (!s || !ft) return;
  s->text_edit.carets[ft->first] = ft->second.size();
  s->text_edit.anchors[ft->first] = 0;
  s->needs_redraw = true;
  s->full_damage = true;
}

void copy_selection(InputContext& app, SurfaceId surface) {
  if (focused_is_password(app, surface)) return;
  if (auto t = selected_text(surface_mut(app.surfaces, surface))) offer_clipboard(app, *t);
}

void cut_selection(InputContext& app, SurfaceId surface) {
  if (focused_is_password(app, surface)) return;
  auto t = selected_text(surface_mut(app.surfaces, surface));
  if (!t) return;
  offer_clipboard(app, *t);
  SurfaceState* s = find_surface(app.surfaces, surface);
  if (auto rest = delete_selection(surface_mut(app.surfaces, surface));
      rest && s && s->text_edit.focused)
    announce_text(app, *s, *s->text_edit.focused, *rest);
}

void paste_clipboard(InputContext& app, SurfaceId surface) {
  if (app.clipboard.text.empty()) return;
  std::string copy = app.clipboard.text;
  insert_text(surface_mut(app.surfaces, surface), copy, app.pending);
}

}  // namespace fenra
