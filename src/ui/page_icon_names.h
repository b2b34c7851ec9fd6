#pragma once
// Every theme icon name the application and its toolkit look up, in one table. Pages and row
// builders name icons only through these constants (the signal levels and the Bluetooth device
// classes pick theirs from them at run time), so a theme that draws every entry of
// `ICON_NAMES` leaves no row or button without its icon.

#include <algorithm>
#include <array>
#include <string_view>

#include "fenra/icon_names.h"

namespace talvio::icon {

// Home page rows.
inline constexpr std::string_view kAbout = "feedback/information";
inline constexpr std::string_view kUpdater = "hardware/chip";
inline constexpr std::string_view kSecurityStatus = "safety/administrator-shield";
inline constexpr std::string_view kBluetooth = "system/bluetooth-connected";
inline constexpr std::string_view kCellular = "system/sim-card";
inline constexpr std::string_view kInterconnectivity = "system/ethernet";
inline constexpr std::string_view kHotspot = "system/hotspot-access-point";
inline constexpr std::string_view kMoreConnectivity = "general/right-circle";
inline constexpr std::string_view kLockScreen = "safety/lock-screen";
inline constexpr std::string_view kNotifications = "communication/notifications-status";
inline constexpr std::string_view kBrightness = "hardware/brightness-maximum";
inline constexpr std::string_view kSpeaker = "hardware/speaker-high";
inline constexpr std::string_view kWallpaper = "customisation/wallpaper";
inline constexpr std::string_view kThemes = "customisation/colour-palette";
inline constexpr std::string_view kFingerprint = "safety/fingerprint";
inline constexpr std::string_view kPadlock = "safety/padlock";
inline constexpr std::string_view kApps = "features/app-store";
inline constexpr std::string_view kBattery = "energy/battery-full";
inline constexpr std::string_view kPrivacy = "safety/face-id";
inline constexpr std::string_view kLocation = "features/maps-gps";
inline constexpr std::string_view kStorage = "hardware/harddrive";
inline constexpr std::string_view kLanguage = "accessibility/languages";
inline constexpr std::string_view kClock = "features/clock";
inline constexpr std::string_view kMagnifier = "accessibility/magnifier";

// Shared page widgets: back button, row chevron, rescan button, calendar month arrows.
inline constexpr std::string_view kBack = "general/left";
inline constexpr std::string_view kChevron = "general/right";
inline constexpr std::string_view kRescan = "session/restart";
inline constexpr std::string_view kPreviousMonth = "multimedia/previous";
inline constexpr std::string_view kNextMonth = "multimedia/next";

// Wi-Fi signal levels, weakest first.
inline constexpr std::string_view kWifiNone = "system/wifi-signal-none";
inline constexpr std::string_view kWifiLow = "system/wifi-signal-low";
inline constexpr std::string_view kWifiMedium = "system/wifi-signal-medium";
inline constexpr std::string_view kWifiFull = "system/wifi-signal-full";
inline constexpr std::array<std::string_view, 4> kWifiLevels = {kWifiNone, kWifiLow, kWifiMedium,
                                                                kWifiFull};

// Bluetooth device classes (the default class is kBluetooth).
inline constexpr std::string_view kHeadphones = "hardware/headphones-bluetooth";
inline constexpr std::string_view kCamera = "features/camera-app";
inline constexpr std::string_view kKeyboard = "hardware/keyboard";
inline constexpr std::string_view kMouse = "hardware/mouse";
inline constexpr std::string_view kPhone = "communication/phone";
inline constexpr std::string_view kPrinter = "hardware/printer";
inline constexpr std::string_view kMonitor = "hardware/external-monitor";

// Five names a row.
// clang-format off
inline constexpr std::array kApplication = {
    kAbout,         kUpdater,      kSecurityStatus, kBluetooth,     kCellular,
    kInterconnectivity, kHotspot,  kMoreConnectivity, kLockScreen,  kNotifications,
    kBrightness,    kSpeaker,      kWallpaper,      kThemes,        kFingerprint,
    kPadlock,       kApps,         kBattery,        kPrivacy,       kLocation,
    kStorage,       kLanguage,     kClock,          kMagnifier,     kBack,
    kChevron,       kRescan,       kPreviousMonth,  kNextMonth,     kWifiNone,
    kWifiLow,       kWifiMedium,   kWifiFull,       kHeadphones,    kCamera,
    kKeyboard,      kMouse,        kPhone,          kPrinter,       kMonitor,
};
// clang-format on

}  // namespace talvio::icon

namespace talvio {

// The application's icons followed by the toolkit's.
inline constexpr auto ICON_NAMES = [] {
  std::array<std::string_view, icon::kApplication.size() + fenra::icon_names::kToolkit.size()>
      all{};
  auto end = std::copy(icon::kApplication.begin(), icon::kApplication.end(), all.begin());
  std::copy(fenra::icon_names::kToolkit.begin(), fenra::icon_names::kToolkit.end(), end);
  return all;
}();

}  // namespace talvio
