/*
 * Holds the process-wide active theme and answers slot look-ups against its current light or dark
 * mode. The first read loads the "default" theme, or the built-in black-and-white theme if that
 * load fails. active_theme serves the common case under a shared lock and takes the write lock
 * only when no theme is loaded yet. Installs and mode changes run through write_section, which
 * stops the process once an earlier write has thrown. The palette and surface helpers take one
 * ThemeHandle and read everything through it, so an install made meanwhile cannot mix two themes
 * in one answer.
 */
#include "theme/active.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "theme/assets.h"
#include "util/log.h"

namespace fenra {

namespace {

// The process-wide active theme. Readers hold the lock only long enough to copy a reference
// and the two flags; the first-use load and installs run under the write lock. An exception
// escaping a write section marks the lock broken, as the state might be half-changed.
struct ActiveTheme {
  std::shared_mutex lock;
  std::shared_ptr<const Theme> theme;  // null until first use
  bool dark = false;
  bool is_fallback = false;
  std::atomic<bool> broken{false};
};

// A function-local static is built on first call, and C++ makes that first construction
// thread-safe.
ActiveTheme& active_state() {
  static ActiveTheme state;
  return state;
}

void check_not_broken(const ActiveTheme& s) {
  if (s.broken.load()) {
    log_line_and_abort("theme: ACTIVE poisoned");
  }
}

// Runs body under the exclusive lock. Any exception sets broken and is rethrown, so every later
// reader or writer stops in check_not_broken instead of seeing half-changed fields.
template <class F>
void write_section(ActiveTheme& s, F&& body) {
  std::unique_lock guard(s.lock);
  check_not_broken(s);
  try {
    body();
  } catch (...) {
    s.broken.store(true);
    throw;
  }
}

Slot color_slot(Color c) {
  return Slot{Slot::Color{c, {}}};
}

// Dark gives foreground 1 on background 0 with alt 0.1; light gives foreground 0 on background 1
// with alt 0.95. Secondary text keeps alpha 0.6 and the divider alpha 0.1.
ThemeMode fallback_mode(bool dark) {
  const float fg = dark ? 1.0f : 0.0f;
  const float bg = dark ? 0.0f : 1.0f;
  const float alt = dark ? 0.1f : 0.95f;
  ThemeMode m;
  m.slots.emplace("bg-page", color_slot({bg, bg, bg, 1}));
  m.slots.emplace("surface", color_slot({bg, bg, bg, 1}));
  m.slots.emplace("surface-alt", color_slot({alt, alt, alt, 1}));
  m.slots.emplace("text-primary", color_slot({fg, fg, fg, 1}));
  m.slots.emplace("text-secondary", color_slot({fg, fg, fg, 0.6f}));
  m.slots.emplace("accent", color_slot({fg, fg, fg, 1}));
  m.slots.emplace("divider", color_slot({fg, fg, fg, 0.1f}));
  m.slots.emplace("icon", color_slot({fg, fg, fg, 1}));
  return m;
}

}  // namespace

Theme fallback_theme() {
  Theme t;
  t.id = "fallback";
  t.name = "Fallback (B/W)";
  t.light = fallback_mode(false);
  t.dark = fallback_mode(true);
  return t;
}

ThemeHandle active_theme() {
  ActiveTheme& s = active_state();
  {
    std::shared_lock guard(s.lock);
    check_not_broken(s);
    if (s.theme) return ThemeHandle{s.theme, s.dark, s.is_fallback};
  }
  ThemeHandle out;
  write_section(s, [&] {
    // Checked again under the write lock because another thread may have loaded the theme after
    // the shared lock was released. Without this check the theme would load twice and a dark
    // choice made in between would be reset.
    if (!s.theme) {
      auto loaded = load_theme("default");
      if (loaded.ok()) {
        s.theme = std::make_shared<const Theme>(std::move(loaded).value());
        s.is_fallback = false;
      } else {
        log_line(
            "[fenra] default theme not found ({}); using embedded B/W fallback. Install the "
            "`fenra-theme-default` Debian package (Provides: fenra-theme) or set "
            "`FENRA_THEMES_DIR` to a directory containing `default/theme.json` to get the "
            "real theme back.",
            loaded.error().display());
        s.theme = std::make_shared<const Theme>(fallback_theme());
        s.is_fallback = true;
      }
      // A first load always starts in light mode.
      s.dark = false;
    }
    out = ThemeHandle{s.theme, s.dark, s.is_fallback};
  });
  return out;
}

void set_active_theme(Theme theme) {
  ActiveTheme& s = active_state();
  auto shared = std::make_shared<const Theme>(std::move(theme));
  // The old theme is moved here so that its last reference is dropped after write_section has
  // released the lock.
  std::shared_ptr<const Theme> previous;
  write_section(s, [&] {
    if (!s.theme) s.dark = false;
    previous = std::move(s.theme);
    s.theme = std::move(shared);
    s.is_fallback = false;
    // Icons are files of the theme folder: none cached for the old theme may be reused.
    clear_icon_cache();
  });
  // The old theme (if no handle holds it) is freed outside the lock.
}

void set_dark(bool dark) {
  (void)active_theme();
  ActiveTheme& s = active_state();
  write_section(s, [&] { s.dark = dark; });
}

std::optional<Color> find_color_slot(const ThemeMode& mode, std::string_view name) {
  auto it = mode.slots.find(std::string(name));
  if (it == mode.slots.end()) return std::nullopt;
  // A slot holding a paint, surface or shadows answers the same as a missing one.
  if (const auto* c = std::get_if<Slot::Color>(&it->second.v)) return c->color;
  return std::nullopt;
}

std::optional<std::vector<Shadow>> find_shadows_slot(const ThemeMode& mode, std::string_view name) {
  auto it = mode.slots.find(std::string(name));
  if (it == mode.slots.end()) return std::nullopt;
  if (const auto* s = std::get_if<Slot::Shadows>(&it->second.v)) return s->shadows;
  return std::nullopt;
}

Palette palette_from_slots(const ThemeMode& mode) {
  Palette p;
  // A missing token leaves the Palette default in place. The fallback theme has no "danger" or
  // "danger-bg" slot, so those two fields keep their defaults.
  auto take = [&](const char* token, Color& field) {
    if (auto c = find_color_slot(mode, token)) field = *c;
  };
  take("bg-page", p.bg_page);
  take("surface", p.surface);
  take("surface-alt", p.surface_alt);
  take("text-primary", p.text_primary);
  take("text-secondary", p.text_secondary);
  take("accent", p.accent);
  take("divider", p.divider);
  take("icon", p.icon);
  take("danger", p.danger);
  take("danger-bg", p.danger_bg);
  return p;
}

Palette active_palette() {
  // The handle keeps the theme alive while the mode reference is read.
  const ThemeHandle h = active_theme();
  return palette_from_slots(h.mode());
}

std::optional<SlotSurface> slot_surface_style(const ThemeMode& mode, std::string_view name) {
  auto it = mode.slots.find(std::string(name));
  if (it == mode.slots.end()) return std::nullopt;
  const Slot& slot = it->second;
  if (const auto* c = std::get_if<Slot::Color>(&slot.v)) {
    return SlotSurface{Paint{Paint::Solid{c->color}}, ShadowsRef{}, {}};
  }
  if (const auto* p = std::get_if<Slot::Paint>(&slot.v)) {
    return SlotSurface{p->paint, ShadowsRef{}, {}};
  }
  if (const auto* s = std::get_if<Slot::Surface>(&slot.v)) {
    return SlotSurface{s->fill, s->shadows, s->inset_shadows};
  }
  return std::nullopt;
}

std::optional<SurfaceStyle> surface_style(std::string_view name) {
  const ThemeHandle h = active_theme();
  const ThemeMode& mode = h.mode();
  auto r = slot_surface_style(mode, name);
  if (!r) return std::nullopt;
  std::vector<Shadow> shadows;
  // A shadow list is copied and a named shadow slot is looked up in the same mode. An unknown name
  // gives no shadows, as does any other kind of reference.
  if (const auto* list = std::get_if<ShadowsRef::List>(&r->shadows.v)) {
    shadows = list->shadows;
  } else if (const auto* named = std::get_if<ShadowsRef::Named>(&r->shadows.v)) {
    shadows = find_shadows_slot(mode, named->name).value_or(std::vector<Shadow>{});
  }
  return SurfaceStyle{std::move(r->fill), std::move(shadows), std::move(r->inset_shadows)};
}

void with_active_theme_written_for_tests(const std::function<void()>& body) {
  write_section(active_state(), body);
}

// Takes the lock directly instead of through write_section, so a broken state can be reset.
// Clearing broken lets later calls run again.
void reset_active_theme_for_tests() {
  ActiveTheme& s = active_state();
  std::unique_lock guard(s.lock);
  s.theme.reset();
  s.dark = false;
  s.is_fallback = false;
  s.broken.store(false);
}

}  // namespace fenra
