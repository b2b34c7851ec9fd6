#pragma once
// Wi-Fi networks as the scan job reports them, and the Wi-Fi jobs.
//
// Each job opens its own system-bus connection, talks to NetworkManager, returns its one answer
// (the removal job none) and ends; failures become the job's neutral answer. A Wi-Fi
// password travels only inside the settings dictionary handed to NetworkManager: no job puts it
// into a command line, a log line or a file.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/wifi_network.h"

namespace talvio {

// NetworkManager's access-point flag bits that the scan looks at.
inline constexpr std::uint32_t kApFlagPrivacy = 0x1;
inline constexpr std::uint32_t kApSecKeyMgmtOwe = 0x800;
inline constexpr std::uint32_t kApSecKeyMgmtOweTransition = 0x1000;

// The pauses of the jobs; tests pass one that does not wait. Empty: really sleep.
using Sleeper = std::function<void(std::chrono::milliseconds)>;
inline constexpr int kScanRequestAttempts = 5;
inline constexpr std::chrono::milliseconds kScanRetryPause{500};
inline constexpr int kScanPolls = 10;
inline constexpr std::chrono::milliseconds kScanPollPause{400};

// An access point that the list never shows: the hidden half of an OWE transition pair (both
// OWE bits, or the "_owetm_" name prefix).
bool wifi_access_point_hidden(std::string_view ssid, std::uint32_t rsn_flags);

// Joining needs a password: OWE networks never do; otherwise privacy or any WPA/RSN flag.
bool wifi_access_point_secured(std::uint32_t flags, std::uint32_t wpa_flags,
                               std::uint32_t rsn_flags);

// Folds one access point's record into the list of distinct SSIDs: an active record stays, an
// active newcomer wins, otherwise only a strictly stronger newcomer replaces the record.
void merge_wifi_network(std::vector<WifiNetwork>& networks, WifiNetwork record);

// Active first, then by strength from strongest down; ties keep their order.
std::vector<WifiNetwork> sort_wifi_networks(std::vector<WifiNetwork> networks);

// The whole scan: asks for a fresh scan, waits for it (bounded) and lists the networks, ordered.
// Empty when NetworkManager or its Wi-Fi device cannot be reached.
std::vector<WifiNetwork> scan_wifi_networks(const Sleeper& sleep = {});

// Joins the network: activates its saved connection, or adds one (WPA-PSK when a password is
// given, even an empty one) and activates it; a connection added by a failed attempt is deleted
// again. True once NetworkManager reports the connection activated.
bool connect_wifi(const std::string& ssid, const std::optional<std::string>& password,
                  const Sleeper& sleep = {});

// Deletes every saved connection whose SSID is `ssid`.
void remove_wifi_network(const std::string& ssid);

// NetworkManager's connectivity after a fresh check; the Connectivity property when the check
// fails; 0 when neither can be read.
std::uint32_t check_connectivity();

// The removal job, as the launchers run it on its worker thread; it reports nothing.
void wifi_remove_worker(std::string ssid);

}  // namespace talvio
