#include "ui/home_page.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "fenra/theme.h"
#include "i18n.h"
#include "ui/callbacks.h"
#include "ui/search_text.h"
#include "ui/widgets.h"

namespace talvio {

const std::array<HomeEntry, 26> HOME_ENTRIES = {{
    {Page::About, "home.about", "feedback/information"},
    {Page::SystemAppUpdater, "home.updater", "hardware/chip"},
    {Page::SecurityStatus, "home.security_status", "safety/administrator-shield"},
    {Page::Wifi, "home.wifi", "system/wifi-signal-full"},
    {Page::Bluetooth, "home.bluetooth", "system/bluetooth-connected"},
    {Page::Cellular, "home.cellular", "system/sim-card"},
    {Page::Interconnectivity, "home.interconnectivity", "system/ethernet"},
    {Page::PortableHotspot, "home.hotspot", "system/hotspot-access-point"},
    {Page::MoreConnectivity, "home.more_connectivity", "general/right-circle"},
    {Page::LockScreen, "home.lock_screen", "safety/lock-screen"},
    {Page::Notifications, "home.notifications", "communication/notifications-status"},
    {Page::Display, "home.display", "hardware/brightness-maximum"},
    {Page::Monitors, "home.monitors", "hardware/brightness-maximum"},
    {Page::Sound, "home.sound", "hardware/speaker-high"},
    {Page::Wallpaper, "home.wallpaper", "customisation/wallpaper"},
    {Page::Themes, "home.themes", "customisation/colour-palette"},
    {Page::FingerprintAndLock, "home.fingerprint", "safety/fingerprint"},
    {Page::PrivacyProtection, "home.privacy_protection", "safety/padlock"},
    {Page::Apps, "home.apps", "features/app-store"},
    {Page::Battery, "home.battery", "energy/battery-full"},
    {Page::Privacy, "home.privacy", "safety/face-id"},
    {Page::Location, "home.location", "features/maps-gps"},
    {Page::Storage, "home.storage", "hardware/harddrive"},
    {Page::Language, "home.language", "accessibility/languages"},
    {Page::DateTime, "home.datetime", "features/clock"},
    {Page::Accessibility, "home.accessibility", "accessibility/magnifier"},
}};

namespace {

// The last page of each group but the last: a rule follows it in the unfiltered list.
bool ends_group(Page p) {
  return p == Page::SecurityStatus || p == Page::MoreConnectivity || p == Page::Themes ||
         p == Page::Battery || p == Page::Location;
}

Element::ListItem page_row(std::string title, const HomeEntry& entry) {
  auto item = inline_row(std::move(title), std::nullopt, Msg::Navigate{entry.page});
  item = with_icon(std::move(item), std::string(entry.icon));
  return with_chevron(std::move(item));
}

}  // namespace

fenra::Element home_page(const State& state) {
  const auto palette = fenra::active_palette();
  const std::string query = search_query(state.search);

  auto list = page_column(2, 16);
  if (query.empty()) {
    for (const auto& entry : HOME_ENTRIES) {
      std::string title = tr(entry.title_key);
      if (entry.page == Page::Battery && state.battery_percent) {
        title = fmt::format("{} ({}%)", title, static_cast<unsigned>(*state.battery_percent));
      }
      auto row = page_row(std::move(title), entry);
      if (entry.page == Page::Wifi && state.wifi_enabled) {
        row.subtitle = state.connected_ssid ? *state.connected_ssid : tr("common.on");
      }
      list.children.emplace_back(std::move(row));
      if (ends_group(entry.page)) list.children.emplace_back(page_divider());
    }
  } else {
    for (const auto& entry : HOME_ENTRIES) {
      std::string title = tr(entry.title_key);
      if (!title_matches(title, query)) continue;
      list.children.emplace_back(page_row(std::move(title), entry));
    }
    if (list.children.empty()) {
      list.children.emplace_back(text(tr("home.no_results"), 14, palette.text_secondary));
    }
  }
  Element::Scroll scroll;
  scroll.child = Element(std::move(list));

  auto title = text(tr("home.title"), 28, palette.text_primary);
  title.family = "sora";
  title.weight = 700;
  Element::Container heading;
  heading.child = Element(std::move(title));
  heading.padding_top = fenra::Length::px(8);
  heading.padding_bottom = fenra::Length::px(8);
  heading.padding_left = fenra::Length::px(0);
  heading.padding_right = fenra::Length::px(0);

  Element::TextField search;
  search.placeholder = tr("home.search");
  search.text = state.search;
  search.on_change = search_callback();

  auto page = page_column(12, 12);
  page.center_horizontal = false;
  page.children.emplace_back(std::move(heading));
  page.children.emplace_back(std::move(search));
  page.children.emplace_back(std::move(scroll));
  return page;
}

}  // namespace talvio
