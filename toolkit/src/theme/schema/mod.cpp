/*
 * Turns a theme folder's theme.json into a Theme. build_theme reads the file with a size cap and a
 * UTF-8 check. build_from_text then parses the JSON with a depth check, takes out the named
 * colours, gradients and inset stacks, checks how large inlining them would make the document, and
 * substitutes them. It then reads the typed records through read_theme_document and resolves paths
 * and colours for each mode. Each failure becomes a ThemeError, and running out of memory while
 * reading or building does too, instead of escaping as an exception.
 */
#include "theme/schema/mod.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <optional>
#include <stdexcept>
#include <sstream>

#include "fenra/regular_file.h"
#include "fenra/utf8.h"
#include "theme/schema/raw.h"
#include "theme/schema/refs.h"
#include "util/log.h"

namespace fenra {

using nlohmann::json;

namespace {

// A missing or unreadable file, or one over kThemeFileLimit, becomes an Io error carrying the
// reader's text; the bytes must be valid UTF-8 before any JSON parsing.
Result<std::string, ThemeError> read_text(const std::filesystem::path& file) {
  auto bytes = read_regular_file(file, kThemeFileLimit);
  if (!bytes) return make_err(ThemeError{ThemeError::Io{file, bytes.error().text()}});
  std::string text = std::move(bytes).value();
  if (!valid_utf8(text)) {
    return make_err(ThemeError{ThemeError::Io{file, "stream did not contain valid UTF-8"}});
  }
  return text;
}

ThemeError invalid_colour(std::string text) {
  return ThemeError{ThemeError::InvalidColour{std::move(text)}};
}

// The error keeps the offending text and drops the colour parser's own message.
Result<Color, ThemeError> colour_of(const std::string& text) {
  auto c = parse_color(text);
  if (!c) return make_err(invalid_colour(text));
  return *c;
}

// A gradient with more than kGradientStopLimit stops keeps its first stops and drops the rest,
// with one log line; 70 stops become the first 64.
template <class P>
void limit_stops(P& p) {
  if (p.stops.size() <= kGradientStopLimit) return;
  log_line("[fenra theme] gradient declares {} stops, truncating to {}", p.stops.size(),
           kGradientStopLimit);
  p.stops.resize(kGradientStopLimit);
}

// Only linear and radial paints carry stops; a solid paint passes through unchanged.
void limit_paint(Paint& paint) {
  if (auto* l = std::get_if<Paint::Linear>(&paint.kind)) limit_stops(*l);
  if (auto* r = std::get_if<Paint::Radial>(&paint.kind)) limit_stops(*r);
}

// The wallpaper path is joined to the theme folder unless it is absolute; a missing wallpaper
// stays none.
std::optional<Wallpaper> wallpaper_of(const std::filesystem::path& folder,
                                      const std::optional<RawWallpaper>& raw) {
  if (!raw) return std::nullopt;
  return Wallpaper{resolve_theme_path(folder, raw->path), raw->fit};
}

// Launcher and window-control colours arrive as text from the raw reader and are parsed here; the
// first bad one fails the whole mode.
Result<ThemeMode, ThemeError> resolve_mode(const std::filesystem::path& folder, RawMode raw) {
  ThemeMode mode;
  mode.wallpaper = wallpaper_of(folder, raw.wallpaper);
  mode.lockscreen = wallpaper_of(folder, raw.lockscreen);
  if (raw.launcher) {
    auto bg = colour_of(raw.launcher->background);
    if (!bg) return make_err(bg.error());
    mode.launcher = LauncherStyle{*bg, raw.launcher->border_radius};
  }
  if (raw.window_controls) {
    const auto& w = *raw.window_controls;
    // Defaults for every control colour; a theme overrides only those it names, so setting only
    // `icon` keeps the other six defaults.
    WindowControlColors c{
        .bar_bg = {1, 1, 1, 1},
        .icon = {0, 0, 0, 1},
        .hover_bg = {0, 0, 0, 0.08f},
        .pressed_bg = {0, 0, 0, 0.12f},
        .close_hover_bg = {0.92f, 0.18f, 0.18f, 0.9f},
        .close_icon = {1, 1, 1, 1},
        .focus_ring = {4.0f / 255.0f, 217.0f / 255.0f, 254.0f / 255.0f, 1},
    };
    // Pairs each optional text with the colour it overrides, so one loop parses them in this order
    // and stops at the first invalid one.
    const std::pair<const std::optional<std::string>*, Color*> fields[] = {
        {&w.bar_bg, &c.bar_bg},
        {&w.icon, &c.icon},
        {&w.hover_bg, &c.hover_bg},
        {&w.pressed_bg, &c.pressed_bg},
        {&w.close_hover_bg, &c.close_hover_bg},
        {&w.close_icon, &c.close_icon},
        {&w.focus_ring, &c.focus_ring},
    };
    for (const auto& [text, out] : fields) {
      if (!*text) continue;
      auto col = colour_of(**text);
      if (!col) return make_err(col.error());
      *out = *col;
    }
    mode.window_controls = c;
  }
  // Stop limits apply to slot paints and to surface fills; each slot is moved out of raw.slots
  // into the mode.
  for (auto& [name, slot] : raw.slots) {
    if (auto* p = std::get_if<Slot::Paint>(&slot.v)) limit_paint(p->paint);
    if (auto* s = std::get_if<Slot::Surface>(&slot.v)) limit_paint(s->fill);
    mode.slots.emplace(name, std::move(slot));
  }
  return mode;
}

}  // namespace

// Joins as strings with no normalisation: "themes/x" and "a.png" give "themes/x/a.png", ".."
// components stay, and a path starting with '/' is returned as it is.
std::filesystem::path resolve_theme_path(const std::filesystem::path& folder,
                                         const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::string base = folder.string();
  if (base.empty() || base.back() != '/') base += '/';
  return base + path;
}

Result<Theme, ThemeError> build_theme(const std::filesystem::path& folder) {
  const auto file = folder / "theme.json";
  std::optional<Result<std::string, ThemeError>> text;
  // The read runs inside try so that an allocation failure for a file up to the size limit becomes
  // an Io error with the ENOMEM text.
  try {
    text.emplace(read_text(file));
  } catch (const std::bad_alloc&) {
    return make_err(ThemeError{ThemeError::Io{file, std::strerror(ENOMEM)}});
  }
  if (!*text) return make_err(text->error());
  return build_theme_from_text(folder, **text);
}

namespace {

Result<Theme, ThemeError> build_from_text(const std::filesystem::path& folder,
                                          const std::string& text) {
  auto parse_error = [&](std::string message) {
    return make_err(ThemeError{ThemeError::Parse{folder, std::move(message)}});
  };
  json doc;
  bool too_deep = false;
  try {
    // The callback sees every parse event with its depth and keeps every value; it only records
    // that the limit was passed, and the check after parsing refuses the document.
    doc = json::parse(text, [&](int depth, json::parse_event_t, json&) {
      if (depth > kThemeNestingLimit) too_deep = true;
      return true;
    });
  } catch (const json::exception& e) {
    // Syntax errors, and also numbers too large to hold (out_of_range), which would otherwise
    // end the program.
    return parse_error(e.what());
  }
  if (too_deep) {
    return parse_error(fmt::format("nesting deeper than {} levels", kThemeNestingLimit));
  }

  // Named tables are read first, then their sections are removed, because the document reader
  // refuses any key it does not know.
  auto tables = read_named_tables(doc);
  if (!tables) return make_err(tables.error());
  if (doc.is_object()) {
    doc.erase("colors");
    doc.erase("gradients");
    doc.erase("inset_stacks");
  }
  // Every reference to a gradient or inset stack becomes a copy of it: a small file that names
  // a large definition many times would otherwise grow without bound in memory.
  if (const auto expanded = expanded_reference_size(doc, tables->paints);
      expanded > kThemeExpansionLimit) {
    return parse_error(
        fmt::format("references to gradients and inset stacks expand to more than {} bytes",
                    kThemeExpansionLimit));
  }
  if (auto r = resolve_refs(doc, tables->colours, tables->paints); !r) return make_err(r.error());

  // The reader's errors come back as plain text and are wrapped as Parse errors for this folder.
  auto raw = read_theme_document(doc);
  if (!raw) return parse_error(raw.error());

  Theme theme;
  theme.id = raw->theme.id;
  theme.name = raw->theme.name;
  theme.folder = folder;
  // Font source paths are resolved against the folder; family names and fallbacks are kept as
  // written.
  for (auto& [key, family] : raw->fonts) {
    FontFamily f{family.name, family.fallbacks, {}};
    for (const auto& s : family.sources) {
      f.sources.push_back(FontSource{resolve_theme_path(folder, s.path), s.weight, s.style});
    }
    theme.font_families.emplace(key, std::move(f));
  }
  // Light is resolved before dark, so when both contain errors only the light one is reported.
  auto light = resolve_mode(folder, std::move(raw->modes.light));
  if (!light) return make_err(light.error());
  auto dark = resolve_mode(folder, std::move(raw->modes.dark));
  if (!dark) return make_err(dark.error());
  theme.light = std::move(*light);
  theme.dark = std::move(*dark);
  return theme;
}

}  // namespace

// length_error covers containers asked to grow past their maximum size; it and bad_alloc give the
// same Parse error.
Result<Theme, ThemeError> build_theme_from_text(const std::filesystem::path& folder,
                                                const std::string& text) {
  // Whatever a theme asks for, running out of memory on it is one more way for it to be
  // unusable: the caller then goes on with the built-in theme.
  try {
    return build_from_text(folder, text);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return make_err(ThemeError{ThemeError::Parse{folder, "not enough memory to build the theme"}});
}

}  // namespace fenra
