#pragma once
// What a D-Bus message says about itself, read without the D-Bus library's string conversions,
// which take a missing field for a fault and throw what no caller expects: a call or a signal
// that reaches us without a sender (a broken bus, a peer-to-peer connection) would end the
// program. The accessibility bridge and the application's own service both read it here.

#include <sdbus-c++/Message.h>

#include <string>

namespace fenra {

// The unique name of the peer that sent the message; empty when the message carries none.
std::string message_sender(const sdbus::Message& message);

}  // namespace fenra
