#pragma once
// The bridge's session on the accessibility bus, run on the bridge thread: follows the
// desktop's accessibility switches on the session bus, joins the accessibility bus and embeds
// the application with the registry (again after the registry restarts), tracks who needs the
// tree (registered listeners, and clients that call), and leaves the bus when the switches are
// turned off or the bus goes away. What is published there is the business of AtspiObjects.

#include <sdbus-c++/sdbus-c++.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "a11y/atspi_bridge.h"
#include "a11y/atspi_handoff.h"
#include "a11y/atspi_objects.h"

namespace fenra {

class AtspiSession {
 public:
  AtspiSession(AtspiBridgeConfig config, std::shared_ptr<AtspiHandoff> shared, bool window_focused);
  ~AtspiSession();
  AtspiSession(const AtspiSession&) = delete;
  AtspiSession& operator=(const AtspiSession&) = delete;

  // Joins the bus and serves it until the loop asks to stop, or until neither the
  // accessibility bus nor the session bus is left to wait on.
  void run();

 private:
  void watch_status();
  void drop_session();
  bool read_flags(const std::map<std::string, sdbus::Variant>& flags);
  void status_changed(const std::map<std::string, sdbus::Variant>& changed);
  bool join();
  void leave();
  void watch_registry();
  void registry_seen(const std::string& owner);
  void embed();
  void embedded();
  void update_active();
  void client_call(sdbus::Message& m);
  void await_tree();
  void serve();
  bool drain(const std::unique_ptr<sdbus::IConnection>& c);
  void lost(const std::string& why);

  AtspiBridgeConfig config_;
  std::shared_ptr<AtspiHandoff> shared_;
  std::unique_ptr<sdbus::IConnection> session_;  // where the switches are followed
  sdbus::Slot status_match_;
  bool is_enabled_ = false;
  bool screen_reader_enabled_ = false;
  enum class StatusAction { None, Join, Leave } status_action_ = StatusAction::None;
  std::unique_ptr<sdbus::IConnection> bus_;  // the accessibility bus, while on it
  std::string unique_name_;
  sdbus::Slot calls_match_;
  std::set<std::string> clients_;  // peers that called us and are still on the bus
  std::unique_ptr<sdbus::IProxy> socket_proxy_;
  std::unique_ptr<sdbus::IProxy> registry_proxy_;
  std::unique_ptr<sdbus::IProxy> bus_proxy_;
  std::string seen_registry_;      // the registry's owner as the bus last told us
  std::string embedded_registry_;  // the registry we embedded with (or last tried)
  bool embedding_ = false;
  AtspiListeners listeners_;
  AtspiObjects objects_;  // after the listeners it reads
};

}  // namespace fenra
