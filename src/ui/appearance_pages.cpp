/*
 * Builds the wallpaper and themes pages from the state. Each page shows what is in force and
 * offers a choice group whose choices send messages that change it; the selected choice is the one
 * matching the state. The themes page takes the time of day as an argument and hands it to
 * theme_variant_for, so the variant it names follows that given time, not a clock read during the
 * build.
 */
#include "ui/appearance_pages.h"

#include "ui/page_table.h"
#include "app/startup.h"
#include "fenra/choice_group.h"
#include "fenra/theme.h"
#include "i18n.h"
#include "ui/page_rows.h"
#include "ui/widgets.h"

namespace talvio {

namespace {

Element::Text hint(std::string s) {
  return text(std::move(s), 12, fenra::active_palette().text_secondary);
}

// Auto, and any value outside the switch's cases, reach the final return, so every preference
// yields a key.
const char* preference_key(ThemePreference p) {
  switch (p) {
    case ThemePreference::Light:
      return "common.light";
    case ThemePreference::Dark:
      return "common.dark";
    case ThemePreference::Auto:
      break;
  }
  return "common.auto";
}

}  // namespace

Element wallpaper_page(const State& state) {
  const auto variant =
      tr(state.wallpaper_dark ? "wallpaper.dark_variant" : "wallpaper.light_variant");
  auto page = titled_page_column(Page::Wallpaper);
  page.children.emplace_back(section_label(tr("wallpaper.current")));
  // The theme's wallpaper carries no name of its own.
  page.children.emplace_back(info_row(tr("wallpaper.name"), tr("wallpaper.default")));
  page.children.emplace_back(info_row(tr("wallpaper.variant"), variant));
  if (state.wallpaper_path) {
    // The whole path, on as many lines as it takes.
    auto file = inline_row(tr("wallpaper.file"), *state.wallpaper_path, std::nullopt);
    file.wrap_subtitle = true;
    page.children.emplace_back(std::move(file));
  } else {
    page.children.emplace_back(section_label(tr("wallpaper.not_found")));
  }
  page.children.emplace_back(page_divider());
  page.children.emplace_back(section_label(tr("wallpaper.variant")));
  // Exactly one of the two choices is selected, since their flags are !wallpaper_dark and
  // wallpaper_dark.
  page.children.emplace_back(
      fenra::choice_group({{tr("wallpaper.light_variant"), message(Msg::SetWallpaperVariant{false}),
                            !state.wallpaper_dark},
                           {tr("wallpaper.dark_variant"), message(Msg::SetWallpaperVariant{true}),
                            state.wallpaper_dark}},
                          6));
  page.children.emplace_back(page_divider());
  page.children.emplace_back(hint(tr("wallpaper.extra_hint")));
  page.children.emplace_back(flexible_spacer());
  // A long file name on several lines at a raised text scale reaches below a laptop's window:
  // the page scrolls.
  Element::Scroll scroll;
  scroll.child = Element(std::move(page));
  return scroll;
}

Element themes_page(const State& state, std::uint32_t seconds_of_day) {
  // The lambda stands in for a clock, always returning the time passed to the page.
  const auto in_force =
      theme_variant_for(state.theme_preference, [seconds_of_day] { return seconds_of_day; });
  const auto mode = tr(in_force == ThemeVariant::Dark ? "common.dark" : "common.light");
  const auto pref = tr(preference_key(state.theme_preference));
  auto page = titled_page_column(Page::Themes);
  page.children.emplace_back(section_label(tr("themes.appearance")));
  std::vector<fenra::Choice> choices;
  // Choices appear in the order Auto, Light, Dark; the one equal to the stored preference is
  // marked.
  for (auto p : {ThemePreference::Auto, ThemePreference::Light, ThemePreference::Dark})
    choices.push_back(
        {tr(preference_key(p)), message(Msg::SetThemePreference{p}), p == state.theme_preference});
  page.children.emplace_back(fenra::choice_group(std::move(choices), 6));
  page.children.emplace_back(page_divider());
  // The line names the stored preference and, separately, the variant in force at the given time.
  page.children.emplace_back(
      value_label(tr("themes.preference", {{"pref", pref}, {"mode", mode}})));
  page.children.emplace_back(hint(tr("themes.auto_hint")));
  page.children.emplace_back(flexible_spacer());
  return page;
}

}  // namespace talvio
