/*
 * Reads and writes the power manager's battery policy over the system bus and sets the power
 * profile through the powerprofilesctl tool. Each policy operation makes its own proxy, which owns
 * a system-bus connection of its own, and every failure becomes the pair {0, 0} or false.
 */
#include "system/power.h"

#include <sdbus-c++/sdbus-c++.h>

#include <map>

#include "system/bus_link.h"
#include "system/command.h"

namespace talvio {

namespace {

using Policy = std::map<std::string, sdbus::Variant>;

std::uint32_t u32_entry(const Policy& policy, const char* key) {
  const auto it = policy.find(key);
  // Only a `u` counts: a signed or narrower value means a service that does not speak this
  // policy, and reading it anyway could turn a negative level into a huge one.
  if (it == policy.end() || it->second.peekValueType() != "u") return 0;
  // A get that throws here is caught in read_power_policy, which then returns {0, 0}.
  return it->second.get<std::uint32_t>();
}

}  // namespace

std::unique_ptr<sdbus::IProxy> power_manager_proxy() {
  try {
    auto connection = sdbus::createSystemBusConnection();
    return sdbus::createProxy(std::move(connection), kPowerManagerService, kPowerManagerPath);
  } catch (...) {
    return nullptr;
  }
}

std::pair<std::uint32_t, std::uint32_t> read_power_policy() {
  auto proxy = power_manager_proxy();
  if (!proxy) return {0, 0};
  try {
    auto call = proxy->createMethodCall(kPowerManagerInterface, "GetPolicy");
    auto reply = proxy->callMethod(call, bus_limit::granted(bus_limit::kRead));
    std::string type, contents;
    reply.peekType(type, contents);
    // Only a dictionary of string to variant is read; any other reply gives {0, 0}.
    if (type != "a" || contents != "{sv}") return {0, 0};
    Policy policy;
    reply >> policy;
    return {u32_entry(policy, "battery_warn_percent"),
            u32_entry(policy, "battery_suspend_percent")};
  } catch (...) {
    return {0, 0};
  }
}

bool set_power_policy(const std::string& key, std::uint32_t value) {
  auto proxy = power_manager_proxy();
  if (!proxy) return false;
  try {
    auto call = proxy->createMethodCall(kPowerManagerInterface, "SetPolicy");
    // Sends a one-entry dictionary, so each call changes a single policy key.
    call << Policy{{key, sdbus::Variant(value)}};
    (void)proxy->callMethod(call, bus_limit::granted(bus_limit::kChange));
    return true;
  } catch (...) {
    return false;
  }
}

bool set_power_profile(const std::string& profile) {
  const auto outcome =
      run_command("powerprofilesctl", {"set", profile}, Stdio::Capture, tool_limit::kChange);
  // A tool that could not be started, or that exited with any nonzero code, counts as failure.
  return outcome.started && outcome.exit_code == 0;
}

}  // namespace talvio
