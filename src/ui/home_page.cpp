#include "ui/home_page.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "fenra/theme.h"
#include "i18n.h"
#include "ui/callbacks.h"
#include "ui/icon_names.h"
#include "ui/search_text.h"
#include "ui/widgets.h"

namespace talvio {

const std::array<HomeEntry, 26> HOME_ENTRIES = {{
    {Page::About, "home.about", icon::kAbout},
    {Page::SystemAppUpdater, "home.updater", icon::kUpdater},
    {Page::SecurityStatus, "home.security_status", icon::kSecurityStatus},
    {Page::Wifi, "home.wifi", icon::kWifiFull},
    {Page::Bluetooth, "home.bluetooth", icon::kBluetooth},
    {Page::Cellular, "home.cellular", icon::kCellular},
    {Page::Interconnectivity, "home.interconnectivity", icon::kInterconnectivity},
    {Page::PortableHotspot, "home.hotspot", icon::kHotspot},
    {Page::MoreConnectivity, "home.more_connectivity", icon::kMoreConnectivity},
    {Page::LockScreen, "home.lock_screen", icon::kLockScreen},
    {Page::Notifications, "home.notifications", icon::kNotifications},
    {Page::Display, "home.display", icon::kBrightness},
    {Page::Monitors, "home.monitors", icon::kBrightness},
    {Page::Sound, "home.sound", icon::kSpeaker},
    {Page::Wallpaper, "home.wallpaper", icon::kWallpaper},
    {Page::Themes, "home.themes", icon::kThemes},
    {Page::FingerprintAndLock, "home.fingerprint", icon::kFingerprint},
    {Page::PrivacyProtection, "home.privacy_protection", icon::kPadlock},
    {Page::Apps, "home.apps", icon::kApps},
    {Page::Battery, "home.battery", icon::kBattery},
    {Page::Privacy, "home.privacy", icon::kPrivacy},
    {Page::Location, "home.location", icon::kLocation},
    {Page::Storage, "home.storage", icon::kStorage},
    {Page::Language, "home.language", icon::kLanguage},
    {Page::DateTime, "home.datetime", icon::kClock},
    {Page::Accessibility, "home.accessibility", icon::kMagnifier},
}};

namespace {

// The last page of each group but the last: a rule follows it in the unfiltered list.
bool ends_group(Page p) {
  return p == Page::SecurityStatus || p == Page::MoreConnectivity || p == Page::Themes ||
         p == Page::Battery || p == Page::Location;
}

Element::ListItem page_row(std::string title, const HomeEntry& entry) {
  auto item = inline_row(std::move(title), std::nullopt, Msg::Navigate{entry.page});
  item = with_icon(std::move(item), entry.icon);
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
