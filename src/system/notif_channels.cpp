/*
 * Lists and blocks notification channels through the daemon's channel interface, on a session-bus
 * connection that each public operation opens for itself. Listing asks ListApps for the
 * application ids, then ListChannels for each one, turns every returned dictionary into a channel
 * and sorts the whole set. A call that fails, or replies with another signature, adds nothing to
 * the result. Blocking sends one SetChannelImportance call on a connection opened with the change
 * limit.
 */
#include "system/notif_channels.h"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "system/bus_link.h"

namespace talvio {
namespace {

using ChannelEntries = std::map<std::string, sdbus::Variant>;

// Nothing when the proxy cannot be made, so callers return their empty result instead of catching.
std::unique_ptr<sdbus::IProxy> daemon_proxy(sdbus::IConnection& connection) {
  try {
    return sdbus::createProxy(connection, notif::kService, notif::kPath);
  } catch (...) {
    return nullptr;
  }
}

// One call with its reply read as T; nothing when the call fails (at once once the daemon has
// been silent on the link) or the reply is not exactly of T's signature.
template <typename T, typename... Args>
std::optional<T> call_for(BusLink& bus, sdbus::IProxy& proxy, const char* method,
                          const Args&... args) {
  try {
    auto message = proxy.createMethodCall(notif::kInterface, method);
    if constexpr (sizeof...(Args) > 0) (message << ... << args);
    auto reply = bus.call(proxy, message);
    if (!reply) return std::nullopt;
    // The whole reply signature is compared before anything is read, so a reply of another shape
    // is never read: for a list of strings the expected text is "as", peeked as "a" plus "s".
    std::string type, contents;
    reply->peekType(type, contents);
    const std::string expected = sdbus::signature_of<T>::str();
    if (type + contents != expected) return std::nullopt;
    T value{};
    *reply >> value;
    return value;
  } catch (...) {
    return std::nullopt;
  }
}

std::string text_entry(const ChannelEntries& entries, const char* key) {
  const auto it = entries.find(key);
  // Empty text for a missing key or a non-string value; the get is still guarded in case it
  // throws.
  if (it == entries.end() || !it->second.containsValueOfType<std::string>()) return {};
  try {
    return it->second.get<std::string>();
  } catch (...) {
    return {};
  }
}

bool bool_entry(const ChannelEntries& entries, const char* key) {
  const auto it = entries.find(key);
  if (it == entries.end() || !it->second.containsValueOfType<bool>()) return false;
  try {
    return it->second.get<bool>();
  } catch (...) {
    return false;
  }
}

}  // namespace

NotifChannel channel_from_entries(const ChannelEntries& entries) {
  return NotifChannel{text_entry(entries, "app_id"), text_entry(entries, "channel_id"),
                      text_entry(entries, "name"), bool_entry(entries, "blocked")};
}

void sort_channels(std::vector<NotifChannel>& channels) {
  // std::string compares through char_traits<char>, which orders bytes as unsigned values.
  std::stable_sort(channels.begin(), channels.end(),
                   [](const NotifChannel& a, const NotifChannel& b) {
                     // Channels with equal app_id and name keep the daemon's order because the
                     // sort is stable. For example (b,x), (a,z), (a,y) becomes (a,y), (a,z),
                     // (b,x), and "Zoo" sorts before "apple".
                     if (a.app_id != b.app_id) return a.app_id < b.app_id;
                     return a.name < b.name;
                   });
}

std::vector<NotifChannel> list_notif_apps() {
  std::vector<NotifChannel> channels;
  auto bus = open_session_bus();
  if (!bus) return channels;
  auto proxy = daemon_proxy(bus->connection());
  if (!proxy) return channels;
  // A failed ListApps gives no applications and so an empty result; a failed ListChannels drops
  // only that one application.
  const auto apps = call_for<std::vector<std::string>>(*bus, *proxy, "ListApps")
                        .value_or(std::vector<std::string>{});
  for (const auto& app : apps) {
    const auto dictionaries =
        call_for<std::vector<ChannelEntries>>(*bus, *proxy, "ListChannels", app);
    if (!dictionaries) continue;
    for (const auto& entries : *dictionaries) channels.push_back(channel_from_entries(entries));
  }
  sort_channels(channels);
  return channels;
}

bool set_channel_importance(const std::string& app_id, const std::string& channel_id,
                            bool blocked) {
  auto bus = open_session_bus(bus_limit::kChange);
  if (!bus) return false;
  auto proxy = daemon_proxy(bus->connection());
  if (!proxy) return false;
  try {
    auto message = proxy->createMethodCall(notif::kInterface, "SetChannelImportance");
    // The importance goes out as a 32-bit signed integer, and only kBlocked or kUnblocked is ever
    // sent.
    message << app_id << channel_id << std::int32_t{blocked ? notif::kBlocked : notif::kUnblocked};
    // Only whether a reply came back is reported; its contents are not read.
    return bus->call(*proxy, message).has_value();
  } catch (...) {
    return false;
  }
}

}  // namespace talvio
