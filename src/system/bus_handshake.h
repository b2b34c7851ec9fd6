#pragma once
// A connection to the session bus whose handshake holds the start at most a limit. The D-Bus
// library waits for a connection's handshake as long as the bus's own authentication limit (a
// minute and a half), and how it takes a signal during that wait differs between its versions
// (one gives up, a newer one waits again), so the wait is not broken off: past the limit the
// start goes on without the connection and leaves the handshake to end by itself.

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

// The session bus of the environment, as the D-Bus library finds it: one connection, made on a
// thread of its own and let in within `limit`, or given up. Past the limit the call returns
// `Silent` at once and the thread is left to end by itself, within the library's own limits
// (the handshake's minute and a half); a connection it makes that late is dropped by that
// thread, and nothing waits for it. Called once per start, so at most one such thread is left.
SessionBus connect_session_bus(std::chrono::milliseconds limit);

// Whether a handshake given up by `connect_session_bus` is still running: that thread may be
// inside the D-Bus library, so the process must not tear down its globals (exit()) meanwhile.
bool session_bus_handshake_running();

}  // namespace talvio
