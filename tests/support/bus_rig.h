// Private D-Bus buses and python3-dbusmock services for tests.
//
// A BusRig starts a private session bus and a private "system" bus in a fresh temporary folder
// through tests/rig/dbus-up.sh (the rig every other user starts), points
// DBUS_SESSION_BUS_ADDRESS and DBUS_SYSTEM_BUS_ADDRESS of this process at them (restored on
// destruction), starts dbusmock templates on either bus and stops everything it started by the
// recorded process id, also when the test process dies. Every rig has its own folder, sockets
// and runtime folder for what the session bus activates, so tests may run in parallel.
//
// Failures of the rig itself throw std::runtime_error: GoogleTest reports them as test failures.
#pragma once

#include <sdbus-c++/sdbus-c++.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace talvio::test {

enum class Bus { Session, System };

class BusRig {
 public:
  struct Options {
    // Without a system bus, DBUS_SYSTEM_BUS_ADDRESS points at a socket that does not exist, so
    // nothing can reach the machine's real system bus either.
    bool system_bus = true;
  };

  BusRig();
  explicit BusRig(Options options);
  ~BusRig();
  BusRig(const BusRig&) = delete;
  BusRig& operator=(const BusRig&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // The bus address ("unix:path=...") as exported to the environment.
  std::string address(Bus bus) const;
  bool has_system_bus() const { return has_system_bus_; }

  // A fresh connection to one of the rig's buses (not through the environment).
  std::unique_ptr<sdbus::IConnection> connect(Bus bus) const;

  // Starts `/usr/bin/python3 -m dbusmock --template NAME` on the bus and waits until `bus_name`
  // is owned. `parameters_json` is the template's -p argument (a JSON object) when not empty.
  void start_template(const std::string& name, Bus bus, const std::string& bus_name,
                      const std::string& parameters_json = {});
  // Same, for templates whose bus name the rig knows ("networkmanager", "upower", "bluez5",
  // "timedated", "logind", "power_profiles_daemon", "notification_daemon").
  void start_template(const std::string& name, Bus bus, const std::string& parameters_json = {});
  // Starts a bare mock: service `bus_name` with one object `path` implementing `interface`;
  // members are added afterwards through the mock's control interface.
  void start_mock(const std::string& bus_name, const std::string& path,
                  const std::string& interface, Bus bus);
  // Stops the mock that owns `bus_name` (started by this rig) and waits until the name is gone.
  void stop_mock(const std::string& bus_name);
  // Freezes the mock (SIGSTOP): it keeps its name and its connection and answers nothing, as a
  // service that hangs does; calls sent to it queue up. Thawing lets it answer them.
  void freeze_mock(const std::string& bus_name);
  void thaw_mock(const std::string& bus_name);

  // Kills a bus daemon at once, as a crash does: every connection to it is cut.
  void kill_bus(Bus bus);
  // Freezes a bus daemon (SIGSTOP), as a broker that hangs: connections stay open, and what
  // is sent on them waits unread until it is thawed.
  void freeze_bus(Bus bus);
  void thaw_bus(Bus bus);

  bool name_has_owner(Bus bus, const std::string& name) const;

  // One method call on any object of either bus, waiting for the reply and dropping it.
  template <typename... Args>
  void call(Bus bus, const std::string& destination, const std::string& path,
            const std::string& interface, const std::string& method, const Args&... args) const {
    with_reply([](sdbus::MethodReply&) {}, bus, destination, path, interface, method, args...);
  }

  // Same, reading one reply value of type R.
  template <typename R, typename... Args>
  R call_get(Bus bus, const std::string& destination, const std::string& path,
             const std::string& interface, const std::string& method, const Args&... args) const {
    R value{};
    with_reply([&](sdbus::MethodReply& reply) { reply >> value; }, bus, destination, path,
               interface, method, args...);
    return value;
  }

  // Same, handing the reply to `read` (a reply must not outlive its connection).
  // The rig's calls share one connection per bus: a new connection is a handshake of several
  // round trips with the bus, which a loaded machine makes slow.
  template <typename Read, typename... Args>
  void with_reply(Read&& read, Bus bus, const std::string& destination, const std::string& path,
                  const std::string& interface, const std::string& method,
                  const Args&... args) const {
    std::lock_guard lock(calls_mutex_);
    auto proxy = sdbus::createProxy(calls_connection(bus), destination, path);
    auto message = proxy->createMethodCall(interface, method);
    if constexpr (sizeof...(Args) > 0) (message << ... << args);
    auto reply = proxy->callMethod(message);
    read(reply);
  }

  // Calls of dbusmock's control interface (org.freedesktop.DBus.Mock) at `path` of `bus_name`.
  void mock_add_property(Bus bus, const std::string& bus_name, const std::string& path,
                         const std::string& interface, const std::string& property,
                         const sdbus::Variant& value) const;
  void mock_add_method(Bus bus, const std::string& bus_name, const std::string& path,
                       const std::string& interface, const std::string& method,
                       const std::string& in_signature, const std::string& out_signature,
                       const std::string& python_code) const;
  // Adds a new object at `path`, asked of an existing mock object at `main_path`.
  void mock_add_object(Bus bus, const std::string& bus_name, const std::string& main_path,
                       const std::string& path, const std::string& interface,
                       const std::map<std::string, sdbus::Variant>& properties) const;
  // Arguments of every logged call of `method` on the mock object at `path`, oldest first.
  std::vector<std::vector<sdbus::Variant>> mock_method_calls(Bus bus, const std::string& bus_name,
                                                             const std::string& path,
                                                             const std::string& method) const;
  void mock_clear_calls(Bus bus, const std::string& bus_name, const std::string& path) const;

  // Reads one property through org.freedesktop.DBus.Properties.Get.
  sdbus::Variant get_property(Bus bus, const std::string& destination, const std::string& path,
                              const std::string& interface, const std::string& property) const;

 private:
  struct Mock {
    pid_t pid;
    Bus bus;
  };
  void spawn_mock(const std::vector<std::string>& argv, Bus bus, const std::string& bus_name);
  // The connection the rig's calls share on `bus`, opened on first use; under calls_mutex_.
  sdbus::IConnection& calls_connection(Bus bus) const;
  void stop_pid(pid_t pid);
  // Lets go of the script, which stops the buses, and waits until it has.
  void stop_buses();

  std::filesystem::path dir_;
  std::string session_address_;
  std::string system_address_;
  bool has_system_bus_ = false;
  pid_t script_pid_ = 0;               // dbus-up.sh, holding the buses
  int hold_fd_ = -1;                   // its standard input; closing it stops the buses
  std::map<std::string, Mock> mocks_;  // by bus name
  mutable std::mutex calls_mutex_;
  mutable std::unique_ptr<sdbus::IConnection> session_calls_, system_calls_;
  std::optional<std::string> saved_session_env_;
  std::optional<std::string> saved_system_env_;
};

}  // namespace talvio::test
