#pragma once
// The power profile (through powerprofilesctl) and the power manager's battery policy (on the
// system bus). Every operation blocks until the tool or the service answers, at most its limit
// (command.h, bus_link.h): a missing or silent service reads as levels of 0; a write tells
// whether it was taken.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace sdbus {
class IProxy;
}

namespace talvio {

inline constexpr const char* kPowerManagerService = "net.brevan.PowerManager";
inline constexpr const char* kPowerManagerPath = "/net/brevan/PowerManager";
inline constexpr const char* kPowerManagerInterface = "net.brevan.PowerManager";

// A proxy on a new system-bus connection of its own, which it closes when dropped; nothing when
// the bus cannot be reached.
std::unique_ptr<sdbus::IProxy> power_manager_proxy();

// (warning level, suspend level) in percent from the power manager's policy; a level that is
// missing or not an unsigned 32-bit value is 0, and both are 0 without the service.
std::pair<std::uint32_t, std::uint32_t> read_power_policy();

// Sends SetPolicy with exactly this one entry (an unsigned 32-bit value); true when the power
// manager answered without an error (the reply itself is not read).
bool set_power_policy(const std::string& key, std::uint32_t value);

// Runs `powerprofilesctl set PROFILE`; true only when the tool ran and ended with status 0.
bool set_power_profile(const std::string& profile);

}  // namespace talvio
