/*
 * Talks to NetworkManager over the system bus and turns the raw bytes of Wi-Fi names into text.
 * Every bus call goes through call_nm, which turns any exception into false, so the public
 * functions answer with nullopt, an empty list or a silent return rather than throwing.
 * set_hotspot, set_wireless_enabled and nm_connectivity open their own system bus connection for
 * each call; the other functions use the connection the caller passes. SSIDs arrive as bytes:
 * utf8_lossy repairs malformed UTF-8, and trim_unicode_white_space cuts white space from both ends
 * before ssid_text_from_bytes rejects an empty result.
 */
#include "network.h"

#include <thread>

namespace talvio {
namespace {

// One method call to NetworkManager on the caller's connection, waiting for the reply with the
// bus's own time limit. `read` takes the reply apart; false when the call or the reading fails
// (a reply of another signature fails the reading).
template <typename Read, typename... Args>
bool call_nm(sdbus::IConnection& connection, const std::string& path, const char* interface,
             const char* method, Read&& read, const Args&... args) noexcept {
  try {
    auto proxy = sdbus::createProxy(connection, nm::kService, path);
    auto message = proxy->createMethodCall(interface, method);
    // The fold appends the arguments in the order given, so that order must match the method's
    // parameters.
    if constexpr (sizeof...(Args) > 0) (message << ... << args);
    auto reply = proxy->callMethod(message);
    read(reply);
    return true;
  } catch (...) {
    return false;
  }
}

// Used where the reply carries nothing needed; whether the call itself succeeded still shows in
// call_nm's result.
constexpr auto kIgnoreReply = [](sdbus::MethodReply&) {};

// nullopt only when the call or reading fails; a reply with no groups gives an empty map.
std::optional<ConnectionSettings> get_settings(sdbus::IConnection& connection,
                                               const std::string& path) {
  ConnectionSettings settings;
  const bool ok = call_nm(connection, path, nm::kConnectionInterface, "GetSettings",
                          [&](sdbus::MethodReply& reply) { reply >> settings; });
  if (!ok) return std::nullopt;
  return settings;
}

// A missing group, a missing key or a non-string mode all compare unequal to "ap", so such a
// connection is not a hotspot.
bool is_hotspot(const ConnectionSettings& settings) {
  return settings_string(settings, "802-11-wireless", "mode") == std::optional<std::string>("ap");
}

// Picks 1 to 4 bytes by the code point's range. For example, U+FFFD is at least 0x800 and below
// 0x10000, so it takes three bytes: EF BF BD.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Unicode's White_Space property.
bool is_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// Length of the UTF-8 sequence starting with lead byte `b` (valid text assumed).
size_t sequence_length(unsigned char b) {
  if (b < 0x80) return 1;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  return 4;
}

// Joins the payload bits without checking the continuation markers. For example, C2 A0 gives (0x02
// << 6) | 0x20 = 0xA0, the no-break space.
char32_t decode_at(std::string_view text, size_t pos, size_t len) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  switch (len) {
    case 1:
      return byte(0);
    case 2:
      return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
      return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
      return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
             (byte(3) & 0x3F);
  }
}

}  // namespace

namespace nm {

// Reads through Properties.Get with the interface first and the name second. The value stays
// wrapped in its variant.
std::optional<sdbus::Variant> read_property_variant(sdbus::IConnection& connection,
                                                    const std::string& path,
                                                    const std::string& interface,
                                                    const std::string& name) {
  sdbus::Variant value;
  const bool ok = call_nm(
      connection, path, "org.freedesktop.DBus.Properties", "Get",
      [&](sdbus::MethodReply& reply) { reply >> value; }, interface, name);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace nm

// Returns null instead of throwing when the system bus cannot be reached; each caller in this file
// checks for null and gives up.
std::unique_ptr<sdbus::IConnection> open_system_bus() {
  try {
    return sdbus::createSystemBusConnection();
  } catch (...) {
    return nullptr;
  }
}

// Returns the first device, in NetworkManager's listing order, whose DeviceType reads as Wi-Fi. A
// device whose type cannot be read is skipped. A failed GetDevices gives the same nullopt as
// having no Wi-Fi device.
std::optional<std::string> find_wifi_device(sdbus::IConnection& connection) {
  std::vector<sdbus::ObjectPath> devices;
  if (!call_nm(connection, nm::kManagerPath, nm::kManagerInterface, "GetDevices",
               [&](sdbus::MethodReply& reply) { reply >> devices; })) {
    return std::nullopt;
  }
  for (const auto& device : devices) {
    const auto type =
        nm::read_property<uint32_t>(connection, device, nm::kDeviceInterface, "DeviceType");
    if (type == nm::kDeviceTypeWifi) return std::string(device);
  }
  return std::nullopt;
}

// A bus that cannot be opened and a failed read both give the unknown value, so a caller cannot
// tell them from a real unknown answer.
uint32_t nm_connectivity() {
  auto bus = open_system_bus();
  if (!bus) return nm::kConnectivityUnknown;
  return nm::read_property<uint32_t>(*bus, nm::kManagerPath, nm::kManagerInterface, "Connectivity")
      .value_or(nm::kConnectivityUnknown);
}

// The reply and any failure are discarded; a caller learns the outcome only by reading the state
// again.
void set_wireless_enabled(bool enabled) {
  auto bus = open_system_bus();
  if (!bus) return;
  call_nm(*bus, nm::kManagerPath, "org.freedesktop.DBus.Properties", "Set", kIgnoreReply,
          std::string(nm::kManagerInterface), std::string("WirelessEnabled"),
          sdbus::Variant(enabled));
}

// Turning on activates the first saved hotspot profile, in ListConnections order, on the Wi-Fi
// device, with the no-object path as the specific object. Turning off deactivates the first active
// hotspot found. Each step that finds nothing returns silently.
void set_hotspot(bool on) {
  auto bus = open_system_bus();
  if (!bus) return;
  if (on) {
    const auto device = find_wifi_device(*bus);
    if (!device) return;
    for (const auto& saved : list_saved_connections(*bus)) {
      if (!is_hotspot(saved.settings)) continue;
      call_nm(*bus, nm::kManagerPath, nm::kManagerInterface, "ActivateConnection", kIgnoreReply,
              sdbus::ObjectPath(saved.path), sdbus::ObjectPath(*device),
              sdbus::ObjectPath(nm::kNoObject));
      // Only the first hotspot profile is tried, even when its activation call fails.
      return;
    }
    return;
  }
  const auto active = find_active_hotspot(*bus);
  if (!active) return;
  call_nm(*bus, nm::kManagerPath, nm::kManagerInterface, "DeactivateConnection", kIgnoreReply,
          sdbus::ObjectPath(*active));
}

// A profile whose settings cannot be read is left out rather than failing the whole list. A failed
// ListConnections gives an empty list.
std::vector<SavedConnection> list_saved_connections(sdbus::IConnection& connection) {
  std::vector<sdbus::ObjectPath> paths;
  if (!call_nm(connection, nm::kSettingsPath, nm::kSettingsInterface, "ListConnections",
               [&](sdbus::MethodReply& reply) { reply >> paths; })) {
    return {};
  }
  std::vector<SavedConnection> saved;
  for (const auto& path : paths) {
    if (auto settings = get_settings(connection, path)) {
      saved.push_back(SavedConnection{path, std::move(*settings)});
    }
  }
  return saved;
}

// Follows each active connection to its saved profile through the Connection property. It returns
// the active connection's path, not the profile's, because set_hotspot passes it to
// DeactivateConnection.
std::optional<std::string> find_active_hotspot(sdbus::IConnection& connection) {
  const auto actives = nm::read_property<std::vector<sdbus::ObjectPath>>(
      connection, nm::kManagerPath, nm::kManagerInterface, "ActiveConnections");
  if (!actives) return std::nullopt;
  for (const auto& active : *actives) {
    const auto saved = nm::read_property<sdbus::ObjectPath>(connection, active,
                                                            nm::kActiveInterface, "Connection");
    if (!saved) continue;
    const auto settings = get_settings(connection, *saved);
    if (settings && is_hotspot(*settings)) return std::string(active);
  }
  return std::nullopt;
}

// Polls State: activated gives true. A failed read, any state other than activating, or reaching
// kActivationReads gives false. The reads counter is checked after each pause, so the last pause
// is never followed by another read. A non-empty sleeper replaces the real sleep.
bool wait_for_activation(sdbus::IConnection& connection, const std::string& active_path,
                         const Sleeper& sleep) {
  for (int reads = 0;;) {
    const auto state =
        nm::read_property<uint32_t>(connection, active_path, nm::kActiveInterface, "State");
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

void delete_connection(sdbus::IConnection& connection, const std::string& path) {
  // Deletes the saved profile at path; any failure is ignored.
  call_nm(connection, path, nm::kConnectionInterface, "Delete", kIgnoreReply);
}

// nullopt when the group is missing or empty, the key is missing, or the value is not a string. An
// exception from get also gives nullopt.
std::optional<std::string> settings_string(const ConnectionSettings& settings,
                                           std::string_view group, std::string_view key) {
  const auto group_it = settings.find(std::string(group));
  if (group_it == settings.end() || group_it->second.empty()) return std::nullopt;
  const auto value_it = group_it->second.find(std::string(key));
  if (value_it == group_it->second.end()) return std::nullopt;
  if (!value_it->second.containsValueOfType<std::string>()) return std::nullopt;
  try {
    return value_it->second.get<std::string>();
  } catch (...) {
    return std::nullopt;
  }
}

// The SSID is read as a byte array rather than a string, then passed through ssid_text_from_bytes.
std::optional<std::string> ssid_text(const ConnectionSettings& settings) {
  const auto group_it = settings.find("802-11-wireless");
  if (group_it == settings.end()) return std::nullopt;
  const auto value_it = group_it->second.find("ssid");
  if (value_it == group_it->second.end()) return std::nullopt;
  if (!value_it->second.containsValueOfType<std::vector<uint8_t>>()) return std::nullopt;
  try {
    return ssid_text_from_bytes(value_it->second.get<std::vector<uint8_t>>());
  } catch (...) {
    return std::nullopt;
  }
}

// An SSID that is empty, or empty after trimming, counts as no name.
std::optional<std::string> ssid_text_from_bytes(const std::vector<uint8_t>& bytes) {
  auto text = trim_unicode_white_space(utf8_lossy(bytes));
  if (text.empty()) return std::nullopt;
  return text;
}

// Copies well-formed UTF-8 through unchanged and replaces each malformed part with U+FFFD. For
// example, the bytes 41 E2 82 42 give "A", U+FFFD, "B": E2 needs two continuation bytes, and the
// second one, 42, is out of range.
std::string utf8_lossy(const std::vector<uint8_t>& bytes) {
  std::string out;
  out.reserve(bytes.size());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t lead = bytes[i];
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // Well-formed sequences (Unicode table 3-7): continuation count and the range of the
    // second byte, which excludes overlong forms, surrogates and values above U+10FFFF.
    size_t need = 0;
    // lo and hi bound only the first continuation byte; every later one must be 0x80 to 0xBF.
    uint8_t lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
    } else if (lead == 0xE0) {
      need = 2, lo = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
      need = 2;
    } else if (lead == 0xED) {
      need = 2, hi = 0x9F;
    } else if (lead == 0xF0) {
      need = 3, lo = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
      need = 3;
    } else if (lead == 0xF4) {
      need = 3, hi = 0x8F;
    } else {
      // Stray continuation bytes 80–BF and lead bytes C0, C1 and F5–FF cannot start a sequence, so
      // each one becomes its own U+FFFD.
      append_utf8(out, 0xFFFD);
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool complete = true;
    for (size_t k = 0; k < need; ++k, ++j) {
      const uint8_t low = k == 0 ? lo : 0x80;
      const uint8_t high = k == 0 ? hi : 0xBF;
      if (j >= n || bytes[j] < low || bytes[j] > high) {
        complete = false;
        break;
      }
    }
    if (complete) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), j - i);
    } else {
      // The maximal valid prefix becomes one replacement character; decoding resumes at the
      // byte that broke it.
      append_utf8(out, 0xFFFD);
    }
    // When the sequence is incomplete, j rests on the offending byte, so that byte is read again
    // as a new lead. When it is complete, j is just past the sequence.
    i = j;
  }
  return out;
}

// Moves forward from the front by whole sequences and backward from the end by skipping
// continuation bytes, stopping at the first non-white character on each side. For example, C2 A0
// 78 20 trims to "x".
std::string trim_unicode_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t len = sequence_length(static_cast<unsigned char>(text[begin]));
    // A sequence that would run past the end stops the front trim instead of being read out of
    // bounds.
    if (begin + len > text.size() || !is_white_space(decode_at(text, begin, len))) break;
    begin += len;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const size_t len = end - start;
    if (!is_white_space(decode_at(text, start, len))) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

}  // namespace talvio
