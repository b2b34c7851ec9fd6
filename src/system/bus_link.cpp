#include "system/bus_link.h"

#include <sdbus-c++/Error.h>

#include <utility>

namespace talvio {

BusLink::BusLink(std::unique_ptr<sdbus::IConnection> connection, std::chrono::milliseconds limit)
    : owned_(std::move(connection)), connection_(owned_.get()), limit_(limit) {}

BusLink::BusLink(sdbus::IConnection& connection, std::chrono::milliseconds limit)
    : connection_(&connection), limit_(limit) {}

std::optional<sdbus::MethodReply> BusLink::call(sdbus::IProxy& proxy,
                                                const sdbus::MethodCall& message) {
  const std::string service = message.getDestination();
  if (silent(service)) return std::nullopt;
  try {
    return proxy.callMethod(message, static_cast<std::uint64_t>(limit_.count()));
  } catch (const sdbus::Error& e) {
    if (is_no_reply(e)) silent_.insert(service);
    return std::nullopt;
  }
}

bool is_no_reply(const sdbus::Error& error) {
  const std::string& name = error.getName();
  return name == "org.freedesktop.DBus.Error.Timeout" ||
         name == "org.freedesktop.DBus.Error.NoReply" ||
         name == "org.freedesktop.DBus.Error.TimedOut";
}

std::unique_ptr<sdbus::IConnection> connect_system_bus() {
  try {
    return sdbus::createSystemBusConnection();
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<BusLink> open_system_bus(std::chrono::milliseconds limit) {
  auto connection = connect_system_bus();
  if (!connection) return nullptr;
  return std::make_unique<BusLink>(std::move(connection), limit);
}

std::unique_ptr<BusLink> open_session_bus(std::chrono::milliseconds limit) {
  try {
    return std::make_unique<BusLink>(sdbus::createSessionBusConnection(), limit);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace talvio
