#include "input/repeat/button.h"

#include "event_loop/loop.h"
#include "input/dispatch/outcomes.h"
#include "surfaces/surface_access.h"

namespace fenra {

void stop_button_repeat(Timers& timers) {
  if (!timers.button_repeat) return;
  if (timers.loop) timers.loop->remove(*timers.button_repeat);
  timers.button_repeat.reset();
}

void start_button_repeat(InputContext& ctx, SurfaceId surface, std::uint64_t key) {
  stop_button_repeat(ctx.timers);
  if (!ctx.timers.loop) return;
  auto delay = std::chrono::milliseconds(ctx.input.repeat_delay ? ctx.input.repeat_delay : 500);
  ButtonRepeat repeat{surface, key, kButtonRepeatInterval};
  InputContext* data = &ctx;
  auto token = ctx.timers.loop->add_timer(ctx.timers.now() + delay, [data, repeat]() {
    auto next = button_repeat_tick(*data, repeat);
    // The loop drops the source itself when the tick ends the repeat.
    if (!next) data->timers.button_repeat.reset();
    return next;
  });
  if (token) ctx.timers.button_repeat = *token;
}

std::optional<Instant> button_repeat_tick(InputContext& ctx, const ButtonRepeat& repeat) {
  // The repeated message may have closed the overlay that holds the button: the id is then
  // stale and the repeat ends instead of looking up a record that is gone.
  SurfaceState* s = find_surface(ctx.surfaces, repeat.surface);
  const HitRegion* r = s ? region_with_key(s->hit_regions, repeat.key) : nullptr;
  Message m = r ? outcome_message(r->interaction) : Message();
  if (!m) {
    ctx.timers.button_repeat.reset();
    return std::nullopt;
  }
  ctx.pending.push_back(std::move(m));
  return ctx.timers.now() + repeat.interval;
}

}  // namespace fenra
