#pragma once
// How each settings page looks, one row a page in `Page` order: its title and spacing, its
// builder, its home row's icon and group. The count of home rows follows from the table;
// page_table.cpp stops the build when a row is out of place. What opening a page starts and what
// a session saves for it is the app's table, app/page_work.h.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

#include "app/page.h"
#include "app/startup.h"
#include "app/state.h"
#include "fenra/element.h"
#include "ui/about_page.h"
#include "ui/accessibility_page.h"
#include "ui/appearance_pages.h"
#include "ui/apps_page.h"
#include "ui/battery_page.h"
#include "ui/connectivity_pages.h"
#include "ui/date_time_page.h"
#include "ui/display_page.h"
#include "ui/home_page.h"
#include "ui/language_page.h"
#include "ui/monitors_page.h"
#include "ui/network_pages.h"
#include "ui/notification_pages.h"
#include "ui/page_icon_names.h"
#include "ui/privacy_pages.h"
#include "ui/sound_page.h"
#include "ui/storage_page.h"

namespace talvio {

// The groups of the unfiltered home list, in list order; a rule follows each but the last.
enum class HomeGroup : std::uint8_t {
  NotListed,  // the home page itself
  Device,
  Connectivity,
  Personal,
  SecurityAndApps,
  Privacy,
  General,
};

struct PageEntry {
  Page page;
  std::string_view title_key;  // the page's header and its home row's title
  float spacing;               // between the children of the page's column
  // A reference, so that every row names a function: a row without a builder does not build.
  fenra::Element (&build)(const State& state, Instant now);
  std::string_view icon;  // the home row's icon
  HomeGroup group;
};

namespace page_builders {

// A builder that takes only the state, called with the moment every builder is given.
template <fenra::Element (*Build)(const State&)>
fenra::Element of_state(const State& state, Instant) {
  return Build(state);
}

// The themes page, for the time of day its automatic choice follows.
inline fenra::Element themes_now(const State& state, Instant) {
  return themes_page(state, local_seconds_since_midnight());
}

}  // namespace page_builders

// One row a page, at the place of its enumerator in `Page`. A new page can go anywhere: the
// home list shows the pages in this order, grouped by their group.
// clang-format off
inline constexpr PageEntry PAGES[] = {
    {Page::Home, "home.title", 12, page_builders::of_state<home_page>, {}, HomeGroup::NotListed},
    {Page::About, "home.about", 4, page_builders::of_state<about_page>, icon::kAbout, HomeGroup::Device},
    {Page::SystemAppUpdater, "home.updater", 12, page_builders::of_state<updates_page>, icon::kUpdater, HomeGroup::Device},
    {Page::SecurityStatus, "home.security_status", 4, page_builders::of_state<security_status_page>, icon::kSecurityStatus, HomeGroup::Device},
    {Page::Wifi, "home.wifi", 4, wifi_page, icon::kWifiFull, HomeGroup::Connectivity},
    {Page::Bluetooth, "home.bluetooth", 4, bluetooth_page, icon::kBluetooth, HomeGroup::Connectivity},
    {Page::Cellular, "home.cellular", 4, page_builders::of_state<cellular_page>, icon::kCellular, HomeGroup::Connectivity},
    {Page::Interconnectivity, "home.interconnectivity", 8, page_builders::of_state<interconnectivity_page>, icon::kInterconnectivity, HomeGroup::Connectivity},
    {Page::PortableHotspot, "home.hotspot", 8, page_builders::of_state<hotspot_page>, icon::kHotspot, HomeGroup::Connectivity},
    {Page::MoreConnectivity, "home.more_connectivity", 8, page_builders::of_state<more_connectivity_page>, icon::kMoreConnectivity, HomeGroup::Connectivity},
    {Page::LockScreen, "home.lock_screen", 8, page_builders::of_state<lock_screen_page>, icon::kLockScreen, HomeGroup::Personal},
    {Page::Notifications, "home.notifications", 8, page_builders::of_state<notifications_page>, icon::kNotifications, HomeGroup::Personal},
    {Page::Display, "home.display", 12, page_builders::of_state<display_page>, icon::kBrightness, HomeGroup::Personal},
    {Page::Monitors, "home.monitors", 12, page_builders::of_state<monitors_page>, icon::kBrightness, HomeGroup::Personal},
    {Page::Sound, "home.sound", 8, page_builders::of_state<sound_page>, icon::kSpeaker, HomeGroup::Personal},
    {Page::Wallpaper, "home.wallpaper", 12, page_builders::of_state<wallpaper_page>, icon::kWallpaper, HomeGroup::Personal},
    {Page::Themes, "home.themes", 12, page_builders::themes_now, icon::kThemes, HomeGroup::Personal},
    {Page::FingerprintAndLock, "home.fingerprint", 4, page_builders::of_state<fingerprint_page>, icon::kFingerprint, HomeGroup::SecurityAndApps},
    {Page::PrivacyProtection, "home.privacy_protection", 4, page_builders::of_state<privacy_protection_page>, icon::kPadlock, HomeGroup::SecurityAndApps},
    {Page::Apps, "home.apps", 4, page_builders::of_state<apps_page>, icon::kApps, HomeGroup::SecurityAndApps},
    {Page::Battery, "home.battery", 12, page_builders::of_state<battery_page>, icon::kBattery, HomeGroup::SecurityAndApps},
    {Page::Privacy, "home.privacy", 8, page_builders::of_state<privacy_page>, icon::kPrivacy, HomeGroup::Privacy},
    {Page::Location, "home.location", 8, page_builders::of_state<location_page>, icon::kLocation, HomeGroup::Privacy},
    {Page::Storage, "home.storage", 12, page_builders::of_state<storage_page>, icon::kStorage, HomeGroup::General},
    {Page::Language, "home.language", 4, page_builders::of_state<language_page>, icon::kLanguage, HomeGroup::General},
    {Page::DateTime, "home.datetime", 8, page_builders::of_state<date_time_page>, icon::kClock, HomeGroup::General},
    {Page::Accessibility, "home.accessibility", 8, page_builders::of_state<accessibility_page>, icon::kMagnifier, HomeGroup::General},
};
// clang-format on

static_assert(std::size(PAGES) == PAGE_COUNT, "a page of Page has no row in PAGES");

// The row of a page of `Page`.
constexpr const PageEntry& page_entry(Page page) {
  return PAGES[static_cast<std::size_t>(page)];
}

// The home list's rows: every page but the home page, in page order. (A row cannot be
// assigned, its builder being a reference: the list is made from the places of its rows.)
inline constexpr auto HOME_ENTRIES = [] {
  constexpr auto listed = [](const PageEntry& e) { return e.group != HomeGroup::NotListed; };
  constexpr auto places = [&] {
    std::array<std::size_t, std::ranges::count_if(PAGES, listed)> at{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < PAGE_COUNT; ++i)
      if (listed(PAGES[i])) at[n++] = i;
    return at;
  }();
  const auto rows_at = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<PageEntry, sizeof...(I)>{PAGES[places[I]]...};
  };
  return rows_at(std::make_index_sequence<places.size()>{});
}();

// A page's column with its header: the page's spacing, the title of its row in `PAGES` and the
// back button.
fenra::Element::Column titled_page_column(Page page);

}  // namespace talvio
