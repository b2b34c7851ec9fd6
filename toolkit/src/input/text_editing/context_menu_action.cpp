/*
 * Handles a press while a text field's context menu is open. It hit-tests the menu and runs copy,
 * cut, paste or delete on the focused field, queuing change messages. Then it closes the menu and
 * marks the surface. announce finds the field's hit region to build its change message.
 */
#include "input/text_editing/context_menu_action.h"

#include "input/dispatch/outcomes.h"
#include "input/keyboard/shortcuts.h"
#include "input/text_editing/insert_delete.h"
#include "input/text_editing/selection.h"
#include "overlays/context_menu.h"
#include "surfaces/surface_access.h"

namespace fenra {

namespace {

// The field's change message for its new text, queued for the application.
void announce(InputContext& ctx, SurfaceId surface, std::uint64_t field, const std::string& text) {
  auto& s = surface_mut(ctx.surfaces, surface);
  if (const HitRegion* r = region_with_key(s.hit_regions, field))
    if (auto m = text_changed_message(r->interaction, text)) ctx.pending.push_back(std::move(m));
}

}  // namespace

bool run_context_menu_action(InputContext& ctx, SurfaceId surface, float x, float y) {
  auto& s = surface_mut(ctx.surfaces, surface);
  if (!s.context_menu) return false;
  // A copy, so the menu's field and caret stay readable after the menu is reset at the end.
  ContextMenu menu = *s.context_menu;
  const ContextMenuHit hit = context_menu_hit(menu, x, y);
  // A disabled row takes the press but leaves the menu open.
  if (hit.row && !hit.enabled) return true;
  if (hit.row) {
    switch (*hit.row) {
      case ContextMenuRow::Copy:
        // The same copy and cut as the keys: a password field's text never leaves it.
        copy_selection(ctx, surface);
        break;
      case ContextMenuRow::Cut:
        cut_selection(ctx, surface);
        break;
      case ContextMenuRow::Paste: {
        auto& st = surface_mut(ctx.surfaces, surface).text_edit;
        // Paste lands where the menu was opened: caret and anchor both go there, so nothing is
        // selected and insert_text inserts at that point.
        if (menu.caret) {
          st.carets[menu.field] = *menu.caret;
          st.anchors[menu.field] = *menu.caret;
        }
        if (!ctx.clipboard.text.empty())
          insert_text(surface_mut(ctx.surfaces, surface), std::string(ctx.clipboard.text),
                      ctx.pending);
        break;
      }
      case ContextMenuRow::Delete:
        // delete_selection queues no message itself, so the new text is announced here; with
        // nothing selected nothing is announced.
        if (auto t = delete_selection(surface_mut(ctx.surfaces, surface)))
          announce(ctx, surface, menu.field, *t);
        break;
    }
  }
  // Also reached when the press misses every row: the menu closes and the press is still consumed.
  auto& after = surface_mut(ctx.surfaces, surface);
  after.context_menu.reset();
  mark(after);
  return true;
}

}  // namespace fenra
