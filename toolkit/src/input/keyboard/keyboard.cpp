/*
 * Handles the seat keyboard's events: keymap loading, enter and leave, modifiers, repeat settings
 * and keys. The xkb state decodes each key into a KeyEvent, which handle_text_key receives on the
 * keyboard surface. A press of a repeating key also schedules a timer that replays the event on
 * the press's surface. The replay stops at its release, at a new press, at leave, or when the
 * surface disappears. Repeat timers go on the test host when one is set; otherwise they go on a
 * LoopTimerHost made on first need over the event loop.
 */
#include "input/keyboard/keyboard.h"

#include <cstdlib>

#include "surfaces/configure.h"
#include "input/keyboard/text_keys.h"
#include "input/seat/seats.h"
#include "util/log.h"
#include "surfaces/surface_access.h"

namespace fenra {

namespace {

// Null when there is neither a test host nor an event loop; then presses do not repeat, and
// cancelling only forgets the recorded repeat.
TimerHost* timer_host(InputContext& ctx) {
  auto& kb = ctx.input.keyboard;
  if (kb.timers) return kb.timers;
  if (!ctx.timers.loop) return nullptr;
  if (!kb.loop_timers) kb.loop_timers = std::make_unique<LoopTimerHost>(*ctx.timers.loop);
  return kb.loop_timers.get();
}

std::string locale_for_compose() {
  return compose_locale([](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace

SurfaceId keyboard_surface(const InputRecord& input) {
  return input.keyboard_focus.value_or(SurfaceId::main());
}

void cancel_key_repeat(InputContext& ctx) {
  auto& kb = ctx.input.keyboard;
  if (!kb.key_repeat) return;
  if (auto* host = timer_host(ctx)) host->remove(kb.key_repeat->token);
  kb.key_repeat.reset();
}

void keyboard_created(InputContext& ctx, std::uint32_t keyboard_version) {
  auto& kb = ctx.input.keyboard;
  cancel_key_repeat(ctx);
  kb.xkb = XkbKeyboard::create(locale_for_compose());
  // A new keyboard starts with no modifiers held, until the next modifiers event.
  kb.shift = kb.ctrl = false;
  if (keyboard_version < 4) {
    // Such keyboards never send repeat_info.
    kb.repeat_rate = 200;
    kb.repeat_delay = 200;
  }
}

void keyboard_keymap(InputRecord& input, std::uint32_t format, int fd, std::uint32_t size) {
  auto& kb = input.keyboard;
  // A keymap arriving before keyboard_created still gets a state to load into.
  if (!kb.xkb) kb.xkb = XkbKeyboard::create(locale_for_compose());
  auto r = kb.xkb->load_keymap_fd(format, fd, size);
  if (!r) log_note("input", "keymap not used: {}", r.error());
}

void keyboard_enter(InputContext& ctx, wl_surface* surface) {
  // A surface the toolkit does not know is treated as the main window.
  SurfaceId id = surface_id_for(ctx.surfaces, surface).value_or(SurfaceId::main());
  ctx.input.keyboard_focus = id;
  if (auto* st = find_surface(ctx.surfaces, id)) {
    st->needs_redraw = true;
    st->full_damage = true;
  }
  ctx.input.window_focus_change = true;
}

void keyboard_leave(InputContext& ctx) {
  cancel_key_repeat(ctx);
  ctx.input.keyboard_focus = SurfaceId::main();
  ctx.input.window_focus_change = false;
}

void keyboard_key(InputContext& ctx, std::uint32_t time, std::uint32_t code, std::uint32_t state) {
  auto& kb = ctx.input.keyboard;
  if (!kb.xkb) return;
  KeyEvent e = kb.xkb->decode(time, code, state == 1);
  // State 1 is a press, 2 a repetition sent by the compositor, and any other value a release.
  if (state == 1)
    press_key(ctx, e);
  else if (state == 2)
    press_key_repeated(ctx, e);
  else
    release_key(ctx, e);
}

void keyboard_modifiers(InputRecord& input, std::uint32_t depressed, std::uint32_t latched,
                        std::uint32_t locked, std::uint32_t group) {
  auto& kb = input.keyboard;
  if (!kb.xkb) return;
  auto m = kb.xkb->update_modifiers(depressed, latched, locked, group);
  kb.shift = m.shift;
  kb.ctrl = m.ctrl;
}

void keyboard_repeat_info(InputContext& ctx, std::int32_t rate, std::int32_t delay) {
  auto& kb = ctx.input.keyboard;
  // A non-positive rate cancels the running repeat and stores zeros, which repeat_interval and
  // repeat_delay later read as 33 ms and 500 ms.
  if (rate <= 0) {
    cancel_key_repeat(ctx);
    kb.repeat_rate = 0;
    kb.repeat_delay = 0;
    return;
  }
  kb.repeat_rate = static_cast<std::uint32_t>(rate);
  kb.repeat_delay = static_cast<std::uint32_t>(delay < 0 ? 0 : delay);
}

void press_key(InputContext& ctx, const KeyEvent& e) {
  // Each press first ends the previous key's repeat, so at most one key repeats at a time.
  cancel_key_repeat(ctx);
  const SurfaceId surface = keyboard_surface(ctx.input);
  handle_text_key(ctx, surface, e);
  if (!key_repeats(e.keysym)) return;
  TimerHost* host = timer_host(ctx);
  if (!host) return;
  const auto interval = repeat_interval(ctx.input.keyboard.repeat_rate);
  const auto first = host->now() + repeat_delay(ctx.input.keyboard.repeat_delay);
  // The repeat keeps the surface of the press, even if the focus moves before the release.
  auto tick = [&ctx, host, surface, event = e,
               interval]() -> std::optional<RepeatClock::time_point> {
    // The press's surface is gone: the repeat ends itself by clearing key_repeat and returning no
    // next time.
    if (!find_surface(ctx.surfaces, surface)) {
      ctx.input.keyboard.key_repeat.reset();
      return std::nullopt;
    }
    handle_text_key(ctx, surface, event);
    auto now = host->now();
    // Stops instead of overflowing the time point when the interval is added.
    if (now > RepeatClock::time_point::max() - interval) {
      ctx.input.keyboard.key_repeat.reset();
      return std::nullopt;
    }
    return now + interval;
  };
  auto token = host->add(first, std::move(tick));
  // When the host refuses the timer, no repeat is recorded and the press acts once.
  if (token) ctx.input.keyboard.key_repeat = ActiveKeyRepeat{e, *token};
}

void release_key(InputContext& ctx, const KeyEvent& e) {
  // The physical key decides: Shift released before the letter turns the letter's keysym from
  // "A" into "a", and comparing keysyms would leave the capital repeating for ever.
  if (ctx.input.keyboard.key_repeat && releases_repeat(ctx.input.keyboard.key_repeat->event, e))
    cancel_key_repeat(ctx);
}

void press_key_repeated(InputContext& ctx, const KeyEvent& e) {
  cancel_key_repeat(ctx);
  // A compositor that repeats keys itself must not make Tab or Escape act twice.
  if (!key_repeats(e.keysym)) return;
  handle_text_key(ctx, keyboard_surface(ctx.input), e);
}

}  // namespace fenra
