#include "system/bus_handshake.h"

#include <systemd/sd-bus.h>

#include <memory>

namespace talvio {

namespace {

struct BusCloser {
  void operator()(sd_bus* bus) const { sd_bus_close_unref(bus); }
};

}  // namespace

BusReach session_bus_reach(std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + limit;
  sd_bus* raw = nullptr;
  // Opening only starts the handshake: the connection is made and the greeting queued.
  if (sd_bus_open_user(&raw) < 0) return BusReach::Absent;
  std::unique_ptr<sd_bus, BusCloser> bus(raw);
  for (;;) {
    // Ready once the bus has authenticated the connection and answered its greeting.
    if (sd_bus_is_ready(bus.get()) > 0) return BusReach::Answers;
    const int processed = sd_bus_process(bus.get(), nullptr);
    if (processed < 0) return BusReach::Absent;
    if (processed > 0) continue;
    const auto left = std::chrono::ceil<std::chrono::microseconds>(end - Clock::now());
    if (left.count() <= 0) return BusReach::Silent;
    if (sd_bus_wait(bus.get(), static_cast<std::uint64_t>(left.count())) < 0)
      return BusReach::Absent;
  }
}

}  // namespace talvio
