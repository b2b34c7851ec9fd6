/*
 * Talks to NetworkManager over the system D-Bus through call_nm and nm::read_property; failures
 * come back as false or nothing. The hotspot switch either activates the first saved connection
 * whose wireless mode is "ap" on the Wi-Fi device, or deactivates the active connection backed by
 * such settings. Saved connections come from ListConnections plus one GetSettings call per path.
 * settings_string and ssid_text pull typed values out of those settings maps and turn a wrong type
 * or a throw into nothing.
 */
#include "system/network.h"

#include <thread>

#include "fenra/utf8.h"
#include "system/tool_text.h"

namespace talvio {
namespace {

// Used for calls whose reply carries nothing needed; call_nm still reports whether the call
// succeeded.
constexpr auto kIgnoreReply = [](sdbus::MethodReply&) {};

std::optional<ConnectionSettings> get_settings(BusLink& bus, const std::string& path) {
  ConnectionSettings settings;
  const bool ok = call_nm(bus, path, nm::kConnectionInterface, "GetSettings",
                          [&](sdbus::MethodReply& reply) { reply >> settings; });
  if (!ok) return std::nullopt;
  return settings;
}

bool is_hotspot(const ConnectionSettings& settings) {
  // The comparison is against an optional, so a missing or non-string mode counts as not a
  // hotspot.
  return settings_string(settings, "802-11-wireless", "mode") == std::optional<std::string>("ap");
}

}  // namespace

namespace nm {

std::optional<sdbus::Variant> read_property_variant(BusLink& bus, const std::string& path,
                                                    const std::string& interface,
                                                    const std::string& name) {
  sdbus::Variant value;
  const bool ok = call_nm(
      bus, path, "org.freedesktop.DBus.Properties", "Get",
      [&](sdbus::MethodReply& reply) { reply >> value; }, interface, name);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace nm

std::optional<std::string> find_wifi_device(BusLink& bus) {
  std::vector<sdbus::ObjectPath> devices;
  if (!call_nm(bus, nm::kManagerPath, nm::kManagerInterface, "GetDevices",
               [&](sdbus::MethodReply& reply) { reply >> devices; })) {
    return std::nullopt;
  }
  for (const auto& device : devices) {
    // A device whose type cannot be read compares unequal and is skipped. The first Wi-Fi device
    // in the manager's order is taken.
    const auto type = nm::read_property<uint32_t>(bus, device, nm::kDeviceInterface, "DeviceType");
    if (type == nm::kDeviceTypeWifi) return std::string(device);
  }
  return std::nullopt;
}

uint32_t nm_connectivity() {
  auto bus = open_system_bus();
  // Without a bus, connectivity is reported as unknown rather than as a failure.
  if (!bus) return nm::kConnectivityUnknown;
  return nm_connectivity(*bus);
}

uint32_t nm_connectivity(BusLink& bus) {
  return nm::read_property<uint32_t>(bus, nm::kManagerPath, nm::kManagerInterface, "Connectivity")
      .value_or(nm::kConnectivityUnknown);
}

bool set_wireless_enabled(bool enabled) {
  // The setters open their own bus with bus_limit::kChange, whereas the nm_connectivity overload
  // without a bus opens one with the default.
  auto bus = open_system_bus(bus_limit::kChange);
  if (!bus) return false;
  return call_nm(*bus, nm::kManagerPath, "org.freedesktop.DBus.Properties", "Set", kIgnoreReply,
                 std::string(nm::kManagerInterface), std::string("WirelessEnabled"),
                 sdbus::Variant(enabled));
}

bool set_hotspot(bool on) {
  auto bus = open_system_bus(bus_limit::kChange);
  if (!bus) return false;
  if (on) {
    const auto device = find_wifi_device(*bus);
    if (!device) return false;
    // Only the first saved hotspot connection is tried, and its result is returned at once. With
    // none, turning on fails.
    for (const auto& saved : list_saved_connections(*bus)) {
      if (!is_hotspot(saved.settings)) continue;
      return call_nm(*bus, nm::kManagerPath, nm::kManagerInterface, "ActivateConnection",
                     kIgnoreReply, sdbus::ObjectPath(saved.path), sdbus::ObjectPath(*device),
                     sdbus::ObjectPath(nm::kNoObject));
    }
    return false;
  }
  // Turning off needs the active connection's path, which is found through the saved settings
  // behind each active connection.
  const auto active = find_active_hotspot(*bus);
  if (!active) return false;
  return call_nm(*bus, nm::kManagerPath, nm::kManagerInterface, "DeactivateConnection",
                 kIgnoreReply, sdbus::ObjectPath(*active));
}

std::vector<SavedConnection> list_saved_connections(BusLink& bus) {
  std::vector<sdbus::ObjectPath> paths;
  if (!call_nm(bus, nm::kSettingsPath, nm::kSettingsInterface, "ListConnections",
               [&](sdbus::MethodReply& reply) { reply >> paths; })) {
    return {};
  }
  std::vector<SavedConnection> saved;
  for (const auto& path : paths) {
    // A connection whose settings cannot be read is left out rather than failing the whole list.
    if (auto settings = get_settings(bus, path)) {
      saved.push_back(SavedConnection{path, std::move(*settings)});
    }
  }
  return saved;
}

std::optional<std::string> find_active_hotspot(BusLink& bus) {
  const auto actives = nm::read_property<std::vector<sdbus::ObjectPath>>(
      bus, nm::kManagerPath, nm::kManagerInterface, "ActiveConnections");
  if (!actives) return std::nullopt;
  for (const auto& active : *actives) {
    const auto saved =
        nm::read_property<sdbus::ObjectPath>(bus, active, nm::kActiveInterface, "Connection");
    if (!saved) continue;
    const auto settings = get_settings(bus, *saved);
    if (settings && is_hotspot(*settings)) return std::string(active);
  }
  return std::nullopt;
}

bool wait_for_activation(BusLink& bus, const std::string& active_path, const Sleeper& sleep) {
  // Reads State until it leaves Activating. Activated gives true, and any other state or a failed
  // read gives false. A pause follows every Activating read, the last one included, so with
  // kActivationReads at 3 there are three reads and three pauses before false. A given Sleeper
  // replaces the real sleep.
  for (int reads = 0;;) {
    const auto state = nm::read_property<uint32_t>(bus, active_path, nm::kActiveInterface, "State");
    if (!state) return false;
    if (*state == nm::kActiveActivated) return true;
    if (*state != nm::kActiveActivating) return false;
    ++reads;
    if (sleep) {
      sleep(kActivationPause);
    } else {
      std::this_thread::sleep_for(kActivationPause);
    }
    if (reads == kActivationReads) return false;
  }
}

void delete_connection(BusLink& bus, const std::string& path) {
  // The outcome of the delete call is ignored.
  call_nm(bus, path, nm::kConnectionInterface, "Delete", kIgnoreReply);
}

std::optional<std::string> settings_string(const ConnectionSettings& settings,
                                           std::string_view group, std::string_view key) {
  const auto group_it = settings.find(std::string(group));
  // A group that exists but is empty counts as missing.
  if (group_it == settings.end() || group_it->second.empty()) return std::nullopt;
  const auto value_it = group_it->second.find(std::string(key));
  if (value_it == group_it->second.end()) return std::nullopt;
  // The type is checked first, and the catch still turns any throw from get into nothing.
  if (!value_it->second.containsValueOfType<std::string>()) return std::nullopt;
  try {
    return value_it->second.get<std::string>();
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::string> ssid_text(const ConnectionSettings& settings) {
  const auto group_it = settings.find("802-11-wireless");
  if (group_it == settings.end()) return std::nullopt;
  const auto value_it = group_it->second.find("ssid");
  if (value_it == group_it->second.end()) return std::nullopt;
  if (!value_it->second.containsValueOfType<std::vector<uint8_t>>()) return std::nullopt;
  try {
    // The SSID is stored as bytes, not as a string, so it is read as a byte vector and converted.
    return ssid_text_from_bytes(value_it->second.get<std::vector<uint8_t>>());
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::string> ssid_text_from_bytes(const std::vector<uint8_t>& bytes) {
  // The text from fenra::utf8_lossy is trimmed, and an SSID that is empty or only white space
  // gives nothing.
  const std::string text = fenra::utf8_lossy(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  const std::string_view trimmed = tool_text::trim(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace talvio
