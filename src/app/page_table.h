#pragma once
// Every settings page in one table, one row a page in `Page` order: what a session saves for
// it, its title and spacing, its builder, the work opening it starts, its home row's icon and
// group. The counts of pages and home rows follow from the table; page_table.cpp stops the build
// when a row is out of place.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "app/entry_work.h"
#include "app/jobs.h"
#include "app/page.h"
#include "app/startup.h"
#include "app/state.h"
#include "fenra/element.h"
#include "system/device_facts.h"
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
  std::string_view id;         // saved with the session: never reuse or rename one
  std::string_view title_key;  // the page's header and its home row's title
  float spacing;               // between the children of the page's column
  // A reference, so that every row names a function: a row without a builder does not build.
  fenra::Element (&build)(const State& state, Instant now);
  void (*enter)(State& state);  // what opening the page starts (never waits); null: nothing
  std::string_view icon;        // the home row's icon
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
    {Page::Home, "home", "home.title", 12, page_builders::of_state<home_page>, nullptr, {},
     HomeGroup::NotListed},
    // About, battery and display read the device's status again on every entry (and on every
    // snapshot while shown): what they show may have aged meanwhile.
    {Page::About, "about", "home.about", 4, page_builders::of_state<about_page>,
     refresh_device_status, icon::kAbout, HomeGroup::Device},
    {Page::SystemAppUpdater, "system_app_updater", "home.updater", 12,
     page_builders::of_state<updates_page>, nullptr, icon::kUpdater, HomeGroup::Device},
    {Page::SecurityStatus, "security_status", "home.security_status", 4,
     page_builders::of_state<security_status_page>, nullptr, icon::kSecurityStatus,
     HomeGroup::Device},
    {Page::Wifi, "wifi", "home.wifi", 4, wifi_page, spawn_wifi_scan, icon::kWifiFull,
     HomeGroup::Connectivity},
    {Page::Bluetooth, "bluetooth", "home.bluetooth", 4, bluetooth_page, spawn_bt_scan,
     icon::kBluetooth, HomeGroup::Connectivity},
    {Page::Cellular, "cellular", "home.cellular", 4, page_builders::of_state<cellular_page>,
     nullptr, icon::kCellular, HomeGroup::Connectivity},
    {Page::Interconnectivity, "interconnectivity", "home.interconnectivity", 8,
     page_builders::of_state<interconnectivity_page>, nullptr, icon::kInterconnectivity,
     HomeGroup::Connectivity},
    {Page::PortableHotspot, "portable_hotspot", "home.hotspot", 8,
     page_builders::of_state<hotspot_page>, nullptr, icon::kHotspot, HomeGroup::Connectivity},
    {Page::MoreConnectivity, "more_connectivity", "home.more_connectivity", 8,
     page_builders::of_state<more_connectivity_page>, nullptr, icon::kMoreConnectivity,
     HomeGroup::Connectivity},
    {Page::LockScreen, "lock_screen", "home.lock_screen", 8,
     page_builders::of_state<lock_screen_page>, nullptr, icon::kLockScreen, HomeGroup::Personal},
    {Page::Notifications, "notifications", "home.notifications", 8,
     page_builders::of_state<notifications_page>, enter_notifications, icon::kNotifications,
     HomeGroup::Personal},
    {Page::Display, "display", "home.display", 12, page_builders::of_state<display_page>,
     refresh_device_status, icon::kBrightness, HomeGroup::Personal},
    {Page::Monitors, "monitors", "home.monitors", 12, page_builders::of_state<monitors_page>,
     spawn_outputs_refresh, icon::kBrightness, HomeGroup::Personal},
    {Page::Sound, "sound", "home.sound", 8, page_builders::of_state<sound_page>, enter_sound,
     icon::kSpeaker, HomeGroup::Personal},
    {Page::Wallpaper, "wallpaper", "home.wallpaper", 12, page_builders::of_state<wallpaper_page>,
     find_theme_wallpaper, icon::kWallpaper, HomeGroup::Personal},
    {Page::Themes, "themes", "home.themes", 12, page_builders::themes_now, nullptr, icon::kThemes,
     HomeGroup::Personal},
    {Page::FingerprintAndLock, "fingerprint_and_lock", "home.fingerprint", 4,
     page_builders::of_state<fingerprint_page>, nullptr, icon::kFingerprint,
     HomeGroup::SecurityAndApps},
    {Page::PrivacyProtection, "privacy_protection", "home.privacy_protection", 4,
     page_builders::of_state<privacy_protection_page>, nullptr, icon::kPadlock,
     HomeGroup::SecurityAndApps},
    {Page::Apps, "apps", "home.apps", 4, page_builders::of_state<apps_page>, enter_apps,
     icon::kApps, HomeGroup::SecurityAndApps},
    {Page::Battery, "battery", "home.battery", 12, page_builders::of_state<battery_page>,
     refresh_device_status, icon::kBattery, HomeGroup::SecurityAndApps},
    {Page::Privacy, "privacy", "home.privacy", 8, page_builders::of_state<privacy_page>, nullptr,
     icon::kPrivacy, HomeGroup::Privacy},
    {Page::Location, "location", "home.location", 8, page_builders::of_state<location_page>,
     nullptr, icon::kLocation, HomeGroup::Privacy},
    {Page::Storage, "storage", "home.storage", 12, page_builders::of_state<storage_page>,
     enter_storage, icon::kStorage, HomeGroup::General},
    {Page::Language, "language", "home.language", 4, page_builders::of_state<language_page>,
     nullptr, icon::kLanguage, HomeGroup::General},
    {Page::DateTime, "date_time", "home.datetime", 8, page_builders::of_state<date_time_page>,
     enter_date_time, icon::kClock, HomeGroup::General},
    {Page::Accessibility, "accessibility", "home.accessibility", 8,
     page_builders::of_state<accessibility_page>, nullptr, icon::kMagnifier, HomeGroup::General},
};
// clang-format on

inline constexpr std::size_t PAGE_COUNT = std::size(PAGES);

// The row of a page of `Page`.
constexpr const PageEntry& page_entry(Page page) {
  return PAGES[static_cast<std::size_t>(page)];
}

// (identifier, page) in page order.
inline constexpr auto PAGE_IDS = [] {
  std::array<std::pair<std::string_view, Page>, PAGE_COUNT> ids{};
  for (std::size_t i = 0; i < PAGE_COUNT; ++i) ids[i] = {PAGES[i].id, PAGES[i].page};
  return ids;
}();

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
