/*
 * Handles a press on a password field's reveal area: the region with the key must be a text edit
 * with a reveal message, and the point must fall in its rightmost part.
 */
#include "input/dispatch/password_toggle.h"

#include <algorithm>

#include "input/dispatch/outcomes.h"
#include "surfaces/surface_access.h"

namespace fenra {

bool password_toggle_hit(InputContext& ctx, SurfaceId surface, std::uint64_t key, float x,
                         float y) {
  auto& s = surface_mut(ctx.surfaces, surface);
  const HitRegion* r = region_with_key(s.hit_regions, key);
  if (!r) return false;
  auto* te = std::get_if<Interaction::TextEdit>(&r->interaction.kind);
  if (!te || !te->reveal_message) return false;
  const Rect& rc = r->rect;
  // A field narrower than 38 px is all reveal area.
  float a = std::min(rc.width, kRevealAreaWidth);
  if (x < rc.x + rc.width - a || x > rc.x + rc.width || y < rc.y || y > rc.y + rc.height)
    return false;
  ctx.pending.push_back(te->reveal_message);
  mark(s);
  return true;
}

}  // namespace fenra
