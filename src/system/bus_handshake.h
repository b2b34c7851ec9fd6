#pragma once
// A connection to the session bus whose handshake waits at most a limit. The D-Bus library
// waits for a connection's handshake as long as the bus's own authentication limit (a minute
// and a half), so a bus that has stopped answering would hold whoever connects.

#include <sdbus-c++/IConnection.h>

#include <chrono>
#include <memory>

namespace talvio {

enum class BusReach {
  Answers,  // the handshake ended within the limit: the bus lets connections in
  Absent,   // no bus to connect to (no address, nothing listening, a refused connection)
  Silent,   // the bus took the connection and did not finish the handshake within the limit
};

struct SessionBus {
  BusReach reach = BusReach::Absent;
  std::unique_ptr<sdbus::IConnection> connection;  // set when the bus answered
};

// The session bus of the environment, as the D-Bus library finds it: one connection, let in
// within `limit` or given up. Past the limit the handshake is broken off, and nothing of it is
// left running.
SessionBus connect_session_bus(std::chrono::milliseconds limit);

}  // namespace talvio
