#pragma once
// The settings pages, their identifiers (session save and restore) and the screen names that
// --screen and a second start may ask for.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace talvio {

// In the order of the home list. Each page has its row at the same place in `PAGE_WORK`
// (app/page_work.h: its identifier and the work opening it starts) and in `PAGES`
// (ui/page_table.h: its title, builder and home row).
enum class Page : std::uint8_t {
  Home,
  About,
  SystemAppUpdater,
  SecurityStatus,
  Wifi,
  Bluetooth,
  Cellular,
  Interconnectivity,
  PortableHotspot,
  MoreConnectivity,
  LockScreen,
  Notifications,
  Display,
  Monitors,
  Sound,
  Wallpaper,
  Themes,
  FingerprintAndLock,
  PrivacyProtection,
  Apps,
  Battery,
  Privacy,
  Location,
  Storage,
  Language,
  DateTime,
  Accessibility,
  // Not a page: how many there are. It stays last, so that both tables can check that they
  // have a row for every page, wherever a new one is added.
  Count,
};

inline constexpr std::size_t PAGE_COUNT = static_cast<std::size_t>(Page::Count);

// The identifier of a page, such as "portable_hotspot".
std::string_view page_id(Page page);

// The page whose identifier is exactly `id`, or nothing.
std::optional<Page> page_from_id(std::string_view id);

// The page a screen name opens; only seven names lead somewhere, compared exactly.
std::optional<Page> page_from_name(std::string_view name);

}  // namespace talvio
