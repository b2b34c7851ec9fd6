/*
 * Drives NetworkManager over the system bus for the Wi-Fi jobs. Scanning asks for a fresh scan and
 * reads each access point's SSID, flags and strength. It drops hidden access points, folds the
 * rest into one record per SSID with merge_wifi_network and orders them with sort_wifi_networks.
 * Joining and removing find saved connections through joinable_ssid, so a hotspot profile never
 * matches an SSID. Each job opens its own bus, and all waiting goes through pause, so a test
 * Sleeper runs the jobs without delay.
 */
#include "system/wifi_jobs.h"

#include <algorithm>
#include <set>
#include <thread>

#include "system/network.h"

namespace talvio {
namespace {

// An empty Sleeper means real waiting on the calling thread.
void pause(const Sleeper& sleep, std::chrono::milliseconds length) {
  if (sleep) {
    sleep(length);
  } else {
    std::this_thread::sleep_for(length);
  }
}

// A failed call gives an empty list: the scan then shows no networks, and a join gets no specific
// access point.
std::vector<std::string> all_access_points(BusLink& bus, const std::string& device) {
  std::vector<sdbus::ObjectPath> paths;
  if (!call_nm(bus, device, nm::kWirelessInterface, "GetAllAccessPoints",
               [&](sdbus::MethodReply& reply) { reply >> paths; })) {
    return {};
  }
  return {paths.begin(), paths.end()};
}

// The access point's SSID in the one form SSIDs are compared in; nothing for a hidden network
// or an unreadable Ssid.
std::optional<std::string> access_point_ssid(BusLink& bus, const std::string& ap) {
  // An unreadable Ssid is handed on as zero bytes rather than skipped here.
  const auto bytes =
      nm::read_property<std::vector<uint8_t>>(bus, ap, nm::kAccessPointInterface, "Ssid");
  return ssid_text_from_bytes(bytes.value_or(std::vector<uint8_t>{}));
}

// An unreadable flag word counts as 0, no bits set, so on its own it makes an access point neither
// hidden nor secured.
uint32_t flag_word(BusLink& bus, const std::string& ap, const char* name) {
  return nm::read_property<uint32_t>(bus, ap, nm::kAccessPointInterface, name).value_or(0);
}

uint8_t strength_of(BusLink& bus, const std::string& ap) {
  return nm::read_property<uint8_t>(bus, ap, nm::kAccessPointInterface, "Strength").value_or(0);
}

// -1 marks an unreadable LastScan. If it stays unreadable, the value before and every poll both
// read -1, and the wait runs all its polls.
int64_t last_scan(BusLink& bus, const std::string& device) {
  return nm::read_property<int64_t>(bus, device, nm::kWirelessInterface, "LastScan").value_or(-1);
}

// Asks for a scan (retrying a refusal a few times) and waits until LastScan moves, bounded.
void request_fresh_scan(BusLink& bus, const std::string& device, const Sleeper& sleep) {
  const int64_t before = last_scan(bus, device);
  const std::map<std::string, sdbus::Variant> no_options;
  bool requested = false;
  // Stops at the first accepted request. Each refusal waits kScanRetryPause, so five refusals cost
  // 2.5 s in all.
  for (int attempt = 0; attempt < kScanRequestAttempts && !requested; ++attempt) {
    requested = call_nm(
        bus, device, nm::kWirelessInterface, "RequestScan", [](sdbus::MethodReply&) {}, no_options);
    if (!requested) pause(sleep, kScanRetryPause);
  }
  if (!requested) return;  // list what NetworkManager already knows
  // The wait is at most kScanPolls × kScanPollPause, 10 × 400 ms = 4 s. Any change of LastScan
  // ends it, not only a rise.
  for (int poll = 0; poll < kScanPolls; ++poll) {
    pause(sleep, kScanPollPause);
    if (last_scan(bus, device) != before) return;
  }
}

// A saved connection that joins a network (not our own hotspot, which broadcasts one). A network
// that happens to carry the hotspot's name must neither start the hotspot when joined nor delete
// it when forgotten.
std::optional<std::string> joinable_ssid(const SavedConnection& saved) {
  // Only an explicit mode of "ap" excludes a connection; a missing mode yields nullopt, which
  // differs from "ap", so the connection stays joinable.
  if (settings_string(saved.settings, "802-11-wireless", "mode") ==
      std::optional<std::string>("ap"))
    return std::nullopt;
  return ssid_text(saved.settings);
}

std::set<std::string> saved_ssids(BusLink& bus) {
  std::set<std::string> ssids;
  // A set, so several saved profiles for one network mark it as saved only once.
  for (const auto& saved : list_saved_connections(bus)) {
    if (auto ssid = joinable_ssid(saved)) ssids.insert(std::move(*ssid));
  }
  return ssids;
}

// The strongest access point of the network (the first one met on equal strength), as the
// specific object of an activation; NetworkManager's "no object" when none is seen.
std::string strongest_access_point(BusLink& bus, const std::string& device,
                                   const std::string& ssid) {
  std::string best = nm::kNoObject;
  std::optional<uint8_t> best_strength;
  for (const auto& ap : all_access_points(bus, device)) {
    // An access point with no readable SSID never equals `ssid` and is skipped.
    if (access_point_ssid(bus, ap) != ssid) continue;
    const uint8_t strength = strength_of(bus, ap);
    if (!best_strength || strength > *best_strength) {
      best = ap;
      best_strength = strength;
    }
  }
  return best;
}

// Settings for a new connection to the network. The password goes here and nowhere else.
ConnectionSettings new_connection_settings(const std::string& ssid,
                                           const std::optional<std::string>& password) {
  ConnectionSettings settings;
  settings["connection"]["id"] = sdbus::Variant(ssid);
  settings["connection"]["type"] = sdbus::Variant(std::string("802-11-wireless"));
  // The ssid setting takes bytes: the text's UTF-8 bytes go in unchanged.
  settings["802-11-wireless"]["ssid"] =
      sdbus::Variant(std::vector<uint8_t>(ssid.begin(), ssid.end()));
  settings["802-11-wireless"]["mode"] = sdbus::Variant(std::string("infrastructure"));
  // Without a password no security section is written, so the connection is added as an open
  // network.
  if (password) {
    settings["802-11-wireless"]["security"] =
        sdbus::Variant(std::string("802-11-wireless-security"));
    settings["802-11-wireless-security"]["key-mgmt"] = sdbus::Variant(std::string("wpa-psk"));
    settings["802-11-wireless-security"]["psk"] = sdbus::Variant(*password);
  }
  return settings;
}

}  // namespace

bool wifi_access_point_hidden(std::string_view ssid, uint32_t rsn_flags) {
  // Both OWE bits must be set: rsn 0x800 alone or 0x1000 alone still lists the access point,
  // unless its name has the prefix.
  constexpr uint32_t both = kApSecKeyMgmtOwe | kApSecKeyMgmtOweTransition;
  return (rsn_flags & both) == both || ssid.starts_with("_owetm_");
}

bool wifi_access_point_secured(uint32_t flags, uint32_t wpa_flags, uint32_t rsn_flags) {
  // Any OWE bit means no password, even when the other words are non-zero. For example, rsn 0x900
  // gives false, and flags 0x1 with wpa and rsn both 0 gives true.
  if (rsn_flags & (kApSecKeyMgmtOwe | kApSecKeyMgmtOweTransition)) return false;
  return (flags & kApFlagPrivacy) != 0 || wpa_flags != 0 || rsn_flags != 0;
}

void merge_wifi_network(std::vector<WifiNetwork>& networks, WifiNetwork record) {
  auto it = std::find_if(networks.begin(), networks.end(),
                         [&](const WifiNetwork& n) { return n.ssid == record.ssid; });
  if (it == networks.end()) {
    networks.push_back(std::move(record));
    return;
  }
  // An active record is final, so a stronger access point of the same network seen later cannot
  // hide which one is in use.
  if (it->active) return;
  if (record.active || record.strength > it->strength) *it = std::move(record);
}

std::vector<WifiNetwork> sort_wifi_networks(std::vector<WifiNetwork> networks) {
  std::stable_sort(networks.begin(), networks.end(),
                   [](const WifiNetwork& a, const WifiNetwork& b) {
                     if (a.active != b.active) return a.active;
                     return a.strength > b.strength;
                   });
  return networks;
}

std::vector<WifiNetwork> scan_wifi_networks(const Sleeper& sleep) {
  // Each scan opens its own bus; nothing is kept between scans.
  auto bus = open_system_bus();
  if (!bus) return {};
  const auto device = find_wifi_device(*bus);
  if (!device) return {};

  // The scan is requested before any property is read, so the lists below include its results if
  // it finished within the wait.
  request_fresh_scan(*bus, *device, sleep);

  // An unreadable ActiveAccessPoint gives an empty path, which no listed access point equals, so
  // no record is marked active.
  const std::string active_ap = nm::read_property<sdbus::ObjectPath>(
                                    *bus, *device, nm::kWirelessInterface, "ActiveAccessPoint")
                                    .value_or(sdbus::ObjectPath{});
  const auto access_points = all_access_points(*bus, *device);
  // Saved SSIDs are read once for the whole scan, not once per access point.
  const auto saved = saved_ssids(*bus);

  std::vector<WifiNetwork> networks;
  for (const auto& ap : access_points) {
    auto ssid = access_point_ssid(*bus, ap);
    if (!ssid) continue;  // hidden networks are never listed
    const uint32_t flags = flag_word(*bus, ap, "Flags");
    const uint32_t wpa = flag_word(*bus, ap, "WpaFlags");
    const uint32_t rsn = flag_word(*bus, ap, "RsnFlags");
    if (wifi_access_point_hidden(*ssid, rsn)) continue;
    WifiNetwork record;
    record.active = ap == active_ap;
    record.secured = wifi_access_point_secured(flags, wpa, rsn);
    record.saved = saved.contains(*ssid);
    record.strength = strength_of(*bus, ap);
    // The SSID is moved only after the hidden check and the saved lookup have used it.
    record.ssid = std::move(*ssid);
    merge_wifi_network(networks, std::move(record));
  }
  return sort_wifi_networks(std::move(networks));
}

bool connect_wifi(const std::string& ssid, const std::optional<std::string>& password,
                  const Sleeper& sleep) {
  auto bus = open_system_bus(bus_limit::kChange);
  if (!bus) return false;
  const auto device = find_wifi_device(*bus);
  if (!device) return false;

  // Looked up before activation, from the access points the device already lists, without
  // requesting a new scan.
  const std::string specific = strongest_access_point(*bus, *device, ssid);

  std::optional<std::string> saved_path;
  for (const auto& saved : list_saved_connections(*bus)) {
    // The first joinable saved match wins; other saved profiles for the same SSID are left
    // untouched.
    if (joinable_ssid(saved) == ssid) {
      saved_path = saved.path;
      break;
    }
  }

  if (saved_path) {
    // A saved network knows its own secrets; the typed password is not used.
    sdbus::ObjectPath active;
    if (!call_nm(
            *bus, nm::kManagerPath, nm::kManagerInterface, "ActivateConnection",
            [&](sdbus::MethodReply& reply) { reply >> active; }, sdbus::ObjectPath(*saved_path),
            sdbus::ObjectPath(*device), sdbus::ObjectPath(specific))) {
      return false;
    }
    // The activation call only starts the activation; the job's answer comes from waiting on the
    // active connection it returned.
    return wait_for_activation(*bus, active, sleep);
  }

  sdbus::ObjectPath added;
  sdbus::ObjectPath active;
  // The reply holds the new saved connection and its active connection; `added` is kept for the
  // deletion after a failure.
  if (!call_nm(
          *bus, nm::kManagerPath, nm::kManagerInterface, "AddAndActivateConnection",
          [&](sdbus::MethodReply& reply) { reply >> added >> active; },
          new_connection_settings(ssid, password), sdbus::ObjectPath(*device),
          sdbus::ObjectPath(specific))) {
    return false;
  }
  if (wait_for_activation(*bus, active, sleep)) return true;
  // A failed attempt (a wrong password, most often) leaves no new saved connection behind.
  delete_connection(*bus, added);
  return false;
}

void remove_wifi_network(const std::string& ssid) {
  auto bus = open_system_bus(bus_limit::kChange);
  if (!bus) return;
  for (const auto& saved : list_saved_connections(*bus)) {
    // Every match is deleted, not just the first, so duplicate profiles all go.
    if (joinable_ssid(saved) == ssid) delete_connection(*bus, saved.path);
  }
}

uint32_t check_connectivity() {
  auto bus = open_system_bus(bus_limit::kConnectivityCheck);
  if (!bus) return nm::kConnectivityUnknown;
  uint32_t value = nm::kConnectivityUnknown;
  if (call_nm(*bus, nm::kManagerPath, nm::kManagerInterface, "CheckConnectivity",
              [&](sdbus::MethodReply& reply) { reply >> value; })) {
    return value;
  }
  return nm_connectivity();
}

// Takes the SSID by value, so the worker thread owns its copy after the caller's string is gone.
void wifi_remove_worker(std::string ssid) {
  remove_wifi_network(ssid);
}

}  // namespace talvio
