#pragma once
// What the app keeps of each page, one row a page in `Page` order: the identifier a session saves
// for it and the work opening it starts. How a page looks and where it sits in the home list is
// the view's table, ui/page_table.h.

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>

#include "app/entry_work.h"
#include "app/jobs.h"
#include "app/page.h"
#include "app/state.h"
#include "app/device_status.h"

namespace talvio {

struct PageWork {
  Page page;
  std::string_view id;          // saved with the session: never reuse or rename one
  void (*enter)(State& state);  // what opening the page starts (never waits); null: nothing
};

// One row a page, at the place of its enumerator in `Page`.
// clang-format off
inline constexpr PageWork PAGE_WORK[] = {
    {Page::Home, "home", nullptr},
    // About, battery and display read the device's status again on every entry (and on every
    // snapshot while shown): what they show may have aged meanwhile.
    {Page::About, "about", refresh_device_status},
    {Page::SystemAppUpdater, "system_app_updater", nullptr},
    {Page::SecurityStatus, "security_status", nullptr},
    {Page::Wifi, "wifi", spawn_wifi_scan},
    {Page::Bluetooth, "bluetooth", spawn_bt_scan},
    {Page::Cellular, "cellular", nullptr},
    {Page::Interconnectivity, "interconnectivity", nullptr},
    {Page::PortableHotspot, "portable_hotspot", nullptr},
    {Page::MoreConnectivity, "more_connectivity", nullptr},
    {Page::LockScreen, "lock_screen", nullptr},
    {Page::Notifications, "notifications", enter_notifications},
    {Page::Display, "display", refresh_device_status},
    {Page::Monitors, "monitors", spawn_outputs_refresh},
    {Page::Sound, "sound", enter_sound},
    {Page::Wallpaper, "wallpaper", find_theme_wallpaper},
    {Page::Themes, "themes", nullptr},
    {Page::FingerprintAndLock, "fingerprint_and_lock", nullptr},
    {Page::PrivacyProtection, "privacy_protection", nullptr},
    {Page::Apps, "apps", enter_apps},
    {Page::Battery, "battery", refresh_device_status},
    {Page::Privacy, "privacy", nullptr},
    {Page::Location, "location", nullptr},
    {Page::Storage, "storage", enter_storage},
    {Page::Language, "language", nullptr},
    {Page::DateTime, "date_time", enter_date_time},
    {Page::Accessibility, "accessibility", nullptr},
};
// clang-format on

static_assert(std::size(PAGE_WORK) == PAGE_COUNT, "a page of Page has no row in PAGE_WORK");

// The row of a page of `Page`.
constexpr const PageWork& page_work(Page page) {
  return PAGE_WORK[static_cast<std::size_t>(page)];
}

// (identifier, page) in page order.
inline constexpr auto PAGE_IDS = [] {
  std::array<std::pair<std::string_view, Page>, PAGE_COUNT> ids{};
  for (std::size_t i = 0; i < PAGE_COUNT; ++i) ids[i] = {PAGE_WORK[i].id, PAGE_WORK[i].page};
  return ids;
}();

}  // namespace talvio
