#pragma once
// Calls to the services on a D-Bus connection, each waiting for its reply a limited time. A
// service that lets one call run out of time is taken as silent for the rest of the sweep or
// job that holds the link: its later calls fail at once, unsent, so a silent NetworkManager
// costs one limit per sweep and not one per call. On a sweep's link the limit is for all the
// calls to one service together, so that a slow one (answering each call just inside the limit)
// costs one limit per sweep too. The next sweep opens a new link and asks again.

#include <sdbus-c++/IConnection.h>
#include <sdbus-c++/IProxy.h>
#include <sdbus-c++/Message.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace talvio {

// How long one call to a service on a bus may wait for its reply. Past its limit a call fails
// as a call to an absent service does.
namespace bus_limit {
using std::chrono::milliseconds;
inline constexpr milliseconds kRead{2000};    // a question: a property, a listing, a policy
inline constexpr milliseconds kChange{5000};  // a change: activate, add, delete, set, block
// CheckConnectivity answers once NetworkManager's own check, a web page fetched, has ended.
inline constexpr milliseconds kConnectivityCheck{25000};

// The least time any call to a service is given, whatever its limit; the program's is none.
// Only tests raise it: a test's stand-in service that holds its answer until the test lets go
// would, on a busy machine, be given up on before the test could act.
void set_least(milliseconds least);
// The time a call of that limit is given: the limit, or the least time when that is longer.
milliseconds granted(milliseconds limit);
}  // namespace bus_limit

// What the limit of a link is for.
enum class LimitFor {
  EachCall,     // every call waits at most the limit (a job's link)
  EachService,  // the calls to one service wait at most the limit together (a sweep's link)
};

class BusLink {
 public:
  // Owns the connection.
  explicit BusLink(std::unique_ptr<sdbus::IConnection> connection,
                   std::chrono::milliseconds limit = bus_limit::kRead,
                   LimitFor scope = LimitFor::EachCall);
  // Uses a connection that outlives the link (a connection kept for the life of the process).
  explicit BusLink(sdbus::IConnection& connection,
                   std::chrono::milliseconds limit = bus_limit::kRead,
                   LimitFor scope = LimitFor::EachCall);
  BusLink(const BusLink&) = delete;
  BusLink& operator=(const BusLink&) = delete;

  sdbus::IConnection& connection() { return *connection_; }

  // Sends the call and waits for its reply, at most the limit (on a sweep's link, what is left
  // of the service's). Nothing when the call fails (an error reply, no reply in time, a lost
  // bus) or when its service has already run out of time on this link, in which case nothing
  // is sent.
  std::optional<sdbus::MethodReply> call(sdbus::IProxy& proxy, const sdbus::MethodCall& message);

  // True once the service has run out of time on this link: a call to it found no reply in
  // time, or (on a sweep's link) found its time used up.
  bool silent(const std::string& service) const { return silent_.contains(service); }

 private:
  std::unique_ptr<sdbus::IConnection> owned_;
  sdbus::IConnection* connection_;
  std::chrono::microseconds limit_;
  LimitFor scope_;
  std::set<std::string> silent_;
  std::map<std::string, std::chrono::microseconds> waited_;  // per service, on a sweep's link
};

// True when the error says that no reply came in time (from our side or from the bus).
bool is_no_reply(const sdbus::Error& error);

// A new connection to the system bus (DBUS_SYSTEM_BUS_ADDRESS when set); nothing when the bus
// cannot be reached.
std::unique_ptr<sdbus::IConnection> connect_system_bus();

// A link on a new connection to the system bus (DBUS_SYSTEM_BUS_ADDRESS when set) or the
// session bus; nothing when the bus cannot be reached.
std::unique_ptr<BusLink> open_system_bus(std::chrono::milliseconds limit = bus_limit::kRead,
                                         LimitFor scope = LimitFor::EachCall);
std::unique_ptr<BusLink> open_session_bus(std::chrono::milliseconds limit = bus_limit::kRead);

}  // namespace talvio
