/*
 * Each call reads its destination service and refuses it unsent once that service is marked
 * silent. On a sweep's link, the time already spent on the service is subtracted from the limit
 * before sending and added back after the call ends. Only a no-reply error marks a service silent,
 * and so does a sweep's budget running out.
 */
#include "system/bus_link.h"

#include <sdbus-c++/Error.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

namespace talvio {

namespace bus_limit {
namespace {
// Zero by default, so granted() returns every limit unchanged.
std::atomic<milliseconds::rep> least_time{0};
}  // namespace

void set_least(milliseconds least) {
  least_time = least.count();
}

// With a limit of 2000 ms and a least time of 5000 ms, 5000 ms is granted; with no least time,
// 2000 ms.
milliseconds granted(milliseconds limit) {
  return std::max(limit, milliseconds(least_time.load()));
}
}  // namespace bus_limit

// The least time is applied here, so raising it later leaves existing links as they were.
BusLink::BusLink(std::unique_ptr<sdbus::IConnection> connection, std::chrono::milliseconds limit,
                 LimitFor scope)
    : owned_(std::move(connection)),
      connection_(owned_.get()),
      limit_(bus_limit::granted(limit)),
      scope_(scope) {}

BusLink::BusLink(sdbus::IConnection& connection, std::chrono::milliseconds limit, LimitFor scope)
    : connection_(&connection), limit_(bus_limit::granted(limit)), scope_(scope) {}

std::optional<sdbus::MethodReply> BusLink::call(sdbus::IProxy& proxy,
                                                const sdbus::MethodCall& message) {
  using Clock = std::chrono::steady_clock;
  const std::string service = message.getDestination();
  if (silent(service)) return std::nullopt;
  auto wait = limit_;
  if (scope_ == LimitFor::EachService) {
    // The first call to a service creates its entry at zero. With a 2000 ms limit and 1500 ms
    // already used, 500 ms remain.
    wait -= waited_[service];
    // Nothing left (a wait of 0 would be the bus library's own default of 25 s).
    if (wait.count() <= 0) {
      silent_.insert(service);
      return std::nullopt;
    }
  }
  const auto start = Clock::now();
  std::optional<sdbus::MethodReply> reply;
  try {
    // wait counts microseconds, the unit the library takes for a call's timeout.
    reply = proxy.callMethod(message, static_cast<std::uint64_t>(wait.count()));
  } catch (const sdbus::Error& e) {
    // An error reply leaves the service callable; only a lack of reply silences it.
    if (is_no_reply(e)) silent_.insert(service);
  }
  // The time is counted even when the call threw.
  if (scope_ == LimitFor::EachService)
    waited_[service] += std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  return reply;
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

std::unique_ptr<BusLink> open_system_bus(std::chrono::milliseconds limit, LimitFor scope) {
  auto connection = connect_system_bus();
  if (!connection) return nullptr;
  return std::make_unique<BusLink>(std::move(connection), limit, scope);
}

std::unique_ptr<BusLink> open_session_bus(std::chrono::milliseconds limit) {
  try {
    return std::make_unique<BusLink>(sdbus::createSessionBusConnection(), limit);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace talvio
