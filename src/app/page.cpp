#include "app/page.h"

namespace talvio {

const std::array<std::pair<std::string_view, Page>, PAGE_COUNT> PAGE_IDS = {{
    {"home", Page::Home},
    {"about", Page::About},
    {"system_app_updater", Page::SystemAppUpdater},
    {"security_status", Page::SecurityStatus},
    {"wifi", Page::Wifi},
    {"bluetooth", Page::Bluetooth},
    {"cellular", Page::Cellular},
    {"interconnectivity", Page::Interconnectivity},
    {"portable_hotspot", Page::PortableHotspot},
    {"more_connectivity", Page::MoreConnectivity},
    {"lock_screen", Page::LockScreen},
    {"notifications", Page::Notifications},
    {"display", Page::Display},
    {"monitors", Page::Monitors},
    {"sound", Page::Sound},
    {"wallpaper", Page::Wallpaper},
    {"themes", Page::Themes},
    {"fingerprint_and_lock", Page::FingerprintAndLock},
    {"privacy_protection", Page::PrivacyProtection},
    {"apps", Page::Apps},
    {"battery", Page::Battery},
    {"privacy", Page::Privacy},
    {"location", Page::Location},
    {"storage", Page::Storage},
    {"language", Page::Language},
    {"date_time", Page::DateTime},
    {"accessibility", Page::Accessibility},
}};

std::string_view page_id(Page page) {
  auto index = static_cast<std::size_t>(page);
  return index < PAGE_IDS.size() ? PAGE_IDS[index].first : std::string_view{};
}

std::optional<Page> page_from_id(std::string_view id) {
  for (const auto& [name, page] : PAGE_IDS)
    if (name == id) return page;
  return std::nullopt;
}

std::optional<Page> page_from_name(std::string_view name) {
  static constexpr std::pair<std::string_view, Page> screens[] = {
      {"wifi", Page::Wifi},       {"bluetooth", Page::Bluetooth}, {"cellular", Page::Cellular},
      {"display", Page::Display}, {"monitors", Page::Monitors},   {"sound", Page::Sound},
      {"battery", Page::Battery},
  };
  for (const auto& [screen, page] : screens)
    if (screen == name) return page;
  return std::nullopt;
}

}  // namespace talvio
