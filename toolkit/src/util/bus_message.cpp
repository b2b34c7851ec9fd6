#include "fenra/bus_message.h"

#include <systemd/sd-bus.h>

namespace fenra {

namespace {

// The library keeps the sd-bus message in a protected member and offers it to nobody. A class
// derived from it may name that member: the pointer to it then reads the member of any message.
struct RawMessage : sdbus::Message {
  static sd_bus_message* of(const sdbus::Message& message) {
    constexpr void* sdbus::Message::*kRaw = &RawMessage::msg_;
    return static_cast<sd_bus_message*>(message.*kRaw);
  }
};

}  // namespace

std::string message_sender(const sdbus::Message& message) {
  sd_bus_message* raw = RawMessage::of(message);
  const char* sender = raw != nullptr ? sd_bus_message_get_sender(raw) : nullptr;
  return sender != nullptr ? std::string(sender) : std::string();
}

}  // namespace fenra
