#pragma once
// The settings pages, their identifiers (session save and restore) and the screen names that
// --screen and a second start may ask for.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace talvio {

enum class Page : std::uint8_t {
  Home = 0,
  About = 1,
  SystemAppUpdater = 2,
  SecurityStatus = 3,
  Wifi = 4,
  Bluetooth = 5,
  Cellular = 6,
  Interconnectivity = 7,
  PortableHotspot = 8,
  MoreConnectivity = 9,
  LockScreen = 10,
  Notifications = 11,
  Display = 12,
  Monitors = 13,
  Sound = 14,
  Wallpaper = 15,
  Themes = 16,
  FingerprintAndLock = 17,
  PrivacyProtection = 18,
  Apps = 19,
  Battery = 20,
  Privacy = 21,
  Location = 22,
  Storage = 23,
  Language = 24,
  DateTime = 25,
  Accessibility = 26,
};

inline constexpr std::size_t PAGE_COUNT = 27;

// (identifier, page) in page order.
extern const std::array<std::pair<std::string_view, Page>, PAGE_COUNT> PAGE_IDS;

// The identifier of a page, such as "portable_hotspot".
std::string_view page_id(Page page);

// The page whose identifier is exactly `id`, or nothing.
std::optional<Page> page_from_id(std::string_view id);

// The page a screen name opens; only seven names lead somewhere, compared exactly.
std::optional<Page> page_from_name(std::string_view name);

}  // namespace talvio
