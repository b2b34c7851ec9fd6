#pragma once
// One settings window per session. The first instance owns "org.talvio.Settings" on the session
// bus and serves Open(s screen) at /org/talvio/Settings; a later start hands its page over,
// asks the compositor to raise the running window and ends.

#include <sdbus-c++/IConnection.h>
#include <sdbus-c++/IObject.h>

#include <memory>
#include <optional>
#include <string>

#include "app/open_requests.h"

namespace talvio {

inline constexpr const char* SERVICE_NAME = "org.talvio.Settings";
inline constexpr const char* SERVICE_PATH = "/org/talvio/Settings";
inline constexpr const char* SERVICE_INTERFACE = "org.talvio.Settings";

struct SingleInstance {
  // False: another instance runs and has been told; this process should end (status 0).
  bool primary = true;
  // The mailbox that Open fills; the state takes it over. Set when primary.
  SharedOpenRequests requests;
  // Kept open for as long as Open is to be answered; nothing without a usable session bus.
  // The object is declared after the connection so that it goes first.
  std::unique_ptr<sdbus::IConnection> connection;
  std::unique_ptr<sdbus::IObject> object;
};

// The check at start-up, on the session bus of the environment.
SingleInstance single_instance_acquire(const std::optional<std::string>& screen);

// The same on a given connection (nothing: no session bus).
SingleInstance single_instance_acquire_on(std::unique_ptr<sdbus::IConnection> connection,
                                          const std::optional<std::string>& screen);

// Stops answering Open and gives the name back, both done on the bus before this returns: a
// start right after this process has ended owns the name instead of handing its page over to
// an instance that is gone.
void single_instance_release(SingleInstance& instance);

// What Open does in the first instance: queue the name and wake the loop when it runs.
void open_screen(OpenRequests& requests, const std::string& screen);

}  // namespace talvio
