#pragma once
// Whether a bus lets a new connection in, asked without waiting on it for longer than a limit.
// The D-Bus library waits for a connection's handshake as long as the bus's own authentication
// limit (a minute and a half), so a bus that has stopped answering would hold whoever connects.

#include <chrono>

namespace talvio {

enum class BusReach {
  Answers,  // the handshake ended within the limit: the bus lets connections in
  Absent,   // no bus to connect to (no address, nothing listening, a refused connection)
  Silent,   // the bus took the connection and did not finish the handshake within the limit
};

// The session bus of the environment, as the D-Bus library finds it.
BusReach session_bus_reach(std::chrono::milliseconds limit);

}  // namespace talvio
