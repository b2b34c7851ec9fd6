#pragma once
// A Wi-Fi network as the scan reports it.

#include <cstdint>
#include <string>

namespace talvio {

// One visible network; the scan builds one record per distinct SSID text.
struct WifiNetwork {
  std::string ssid;  // decoded, trimmed, never empty
  bool active = false;
  bool secured = false;
  bool saved = false;
  std::uint8_t strength = 0;  // percent, 0 to 100

  bool operator==(const WifiNetwork&) const = default;
};

}  // namespace talvio
