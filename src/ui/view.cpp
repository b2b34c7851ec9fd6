#include "ui/view.h"

#include <array>
#include <cmath>
#include <string>

#include "app/startup.h"
#include "fenra/theme.h"
#include "i18n.h"
#include "ui/about_page.h"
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
#include "ui/percent.h"
#include "ui/privacy_pages.h"
#include "ui/slider_mappings.h"
#include "ui/sound_page.h"
#include "ui/storage_page.h"
#include "ui/widgets.h"

namespace talvio {

namespace {

// Indexed by page number; a null title marks a page with a builder of its own.
constexpr std::array<PageFrame, PAGE_COUNT> kFrames = {{
    {nullptr, 0},                    // home
    {nullptr, 0},                    // about
    {"home.updater", 12},            // system_app_updater
    {"home.security_status", 4},     // security_status
    {"home.wifi", 4},                // wifi
    {"home.bluetooth", 4},           // bluetooth
    {"home.cellular", 4},            // cellular
    {"home.interconnectivity", 8},   // interconnectivity
    {"home.hotspot", 8},             // portable_hotspot
    {"home.more_connectivity", 8},   // more_connectivity
    {"home.lock_screen", 8},         // lock_screen
    {"home.notifications", 8},       // notifications
    {nullptr, 0},                    // display
    {nullptr, 0},                    // monitors
    {"home.sound", 8},               // sound
    {"home.wallpaper", 12},          // wallpaper
    {"home.themes", 12},             // themes
    {"home.fingerprint", 4},         // fingerprint_and_lock
    {"home.privacy_protection", 4},  // privacy_protection
    {"home.apps", 4},                // apps
    {nullptr, 0},                    // battery
    {"home.privacy", 8},             // privacy
    {"home.location", 8},            // location
    {"home.storage", 12},            // storage
    {"home.language", 4},            // language
    {nullptr, 0},                    // date_time
    {"home.accessibility", 8},       // accessibility
}};

}  // namespace

std::optional<PageFrame> page_frame(Page page) {
  // A page number from outside (a restored session) may lie past the table.
  const auto index = static_cast<std::size_t>(page);
  if (index >= kFrames.size()) return std::nullopt;
  const auto& f = kFrames[index];
  if (!f.title_key) return std::nullopt;
  return f;
}

Element accessibility_page(const State& state) {
  const auto& frame = kFrames[static_cast<std::size_t>(Page::Accessibility)];
  auto page = page_column(frame.spacing, 24);
  page.children.emplace_back(page_header(tr(frame.title_key)));
  const auto text_scale =
      tr("accessibility.text_scale", {{"pct", std::to_string(whole_percent_of(state.text_scale))}});
  page.children.emplace_back(section_label(text_scale));
  page.children.emplace_back(page_slider(text_scale_position(state.text_scale), text_scale,
                                         slider_callback(preview_text_scale_msg),
                                         slider_callback(text_scale_msg)));
  page.children.emplace_back(page_divider());
  Element::Switch automatic;
  automatic.label = tr("accessibility.interface_auto",
                       {{"pct", std::to_string(whole_percent_of(state.applied_output_scale))}});
  automatic.on = state.display_scale <= 0.0f;
  automatic.message = message(Msg::ToggleAutoDisplayScale{});
  page.children.emplace_back(std::move(automatic));
  if (state.display_scale > 0.0f) {
    const auto interface_scale =
        tr("accessibility.interface_scale",
           {{"pct", std::to_string(whole_percent_of(state.display_scale))}});
    page.children.emplace_back(section_label(interface_scale));
    page.children.emplace_back(page_slider(scale_position(state.display_scale), interface_scale,
                                           slider_callback(preview_display_scale_msg),
                                           slider_callback(display_scale_msg)));
  }
  page.children.emplace_back(flexible_spacer());
  return page;
}

Element view(const State& state) {
  return view(state, std::chrono::steady_clock::now());
}

Element view(const State& state, Instant now) {
  switch (state.page) {
    case Page::Home:
      return home_page(state);
    case Page::About:
      return about_page(state);
    case Page::Display:
      return display_page(state);
    case Page::Monitors:
      return monitors_page(state);
    case Page::Battery:
      return battery_page(state);
    case Page::DateTime:
      return date_time_page(state);
    case Page::Wifi:
      return wifi_page(state, now);
    case Page::Bluetooth:
      return bluetooth_page(state, now);
    case Page::Accessibility:
      return accessibility_page(state);
    case Page::Sound:
      return sound_page(state);
    case Page::Cellular:
      return cellular_page(state);
    case Page::Interconnectivity:
      return interconnectivity_page(state);
    case Page::PortableHotspot:
      return hotspot_page(state);
    case Page::MoreConnectivity:
      return more_connectivity_page(state);
    case Page::Notifications:
      return notifications_page(state);
    case Page::LockScreen:
      return lock_screen_page(state);
    case Page::Location:
      return location_page(state);
    case Page::Privacy:
      return privacy_page(state);
    case Page::PrivacyProtection:
      return privacy_protection_page(state);
    case Page::SecurityStatus:
      return security_status_page(state);
    case Page::FingerprintAndLock:
      return fingerprint_page(state);
    case Page::Language:
      return language_page(state);
    case Page::Storage:
      return storage_page(state);
    case Page::Apps:
      return apps_page(state);
    case Page::Wallpaper:
      return wallpaper_page(state);
    case Page::Themes:
      return themes_page(state, local_seconds_since_midnight());
    case Page::SystemAppUpdater:
      return updates_page(state);
    default:
      break;
  }
  const auto frame = page_frame(state.page);
  if (!frame) return Element{};
  auto page = page_column(frame->spacing, 24);
  page.children.emplace_back(page_header(tr(frame->title_key)));
  return page;
}

}  // namespace talvio
