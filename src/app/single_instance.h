#pragma once
// One settings window per session. The first instance owns "org.talvio.Settings" on the session
// bus and serves Open(s screen) at /org/talvio/Settings; a later start hands its page over,
// asks the compositor to raise the running window and ends.

#include <sdbus-c++/IConnection.h>
#include <sdbus-c++/IObject.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "app/jobs.h"
#include "app/open_requests.h"
#include "system/bus_link.h"

namespace talvio {

inline constexpr const char* SERVICE_NAME = "org.talvio.Settings";
inline constexpr const char* SERVICE_PATH = "/org/talvio/Settings";
inline constexpr const char* SERVICE_INTERFACE = "org.talvio.Settings";

// The thread that answers the service's calls. Should the session bus go away (a bus restart,
// a broker crash), the thread logs one line and ends; the program goes on without the service.
// Going, it stops the connection's loop and waits for the thread.
class ServiceLoop {
 public:
  ServiceLoop() = default;
  explicit ServiceLoop(sdbus::IConnection& connection);
  ServiceLoop(ServiceLoop&& other) noexcept
      : connection_(std::exchange(other.connection_, nullptr)), thread_(std::move(other.thread_)) {}
  ServiceLoop& operator=(ServiceLoop&& other) noexcept {
    if (this != &other) {
      stop();
      connection_ = std::exchange(other.connection_, nullptr);
      thread_ = std::move(other.thread_);
    }
    return *this;
  }
  ~ServiceLoop() { stop(); }
  // Ends the loop, when it still runs, and waits for its thread.
  void stop();

 private:
  sdbus::IConnection* connection_ = nullptr;
  std::thread thread_;
};

// How long a start hands its page over, at most: a closing run gives the name up once its end
// has waited for the user's changes (`run_end`) and its last bus call, and a run on a machine
// loaded several times over takes a few times that.
constexpr std::chrono::milliseconds hand_over_limit(std::chrono::milliseconds run_end) {
  return 3 * (run_end + bus_limit::kRead);
}

// How long each step of the single instance waits.
struct InstanceTimes {
  // A call to the bus.
  std::chrono::milliseconds call = bus_limit::kRead;
  // How long the service's Open waits for the loop to take its page before it answers that
  // the window is busy; the start then offers it again, and its page keeps its first place.
  // Before the loop's first turn the page stays for that turn all the same, but its start is
  // told it is taken only once that turn has taken it.
  std::chrono::milliseconds loop_take{1000};
  // How long a start offers its page to a running instance, follows one that is closing and
  // waits for one that does not answer, all together.
  std::chrono::milliseconds hand_over = hand_over_limit(WORKER_END_LIMIT);
  // How long the session bus may take to let a start in (the handshake of its one connection).
  std::chrono::milliseconds handshake = bus_limit::kChange;
};

struct SingleInstance {
  // False: another instance runs and has been told; this process should end (status 0).
  bool primary = true;
  // The mailbox that Open fills; the state takes it over. Set when primary.
  SharedOpenRequests requests;
  // Kept open for as long as Open is to be answered; nothing without a usable session bus.
  // The object and the loop are declared after the connection so that they go first.
  std::unique_ptr<sdbus::IConnection> connection;
  std::unique_ptr<sdbus::IObject> object;
  ServiceLoop loop;
};

// The check at start-up, on the session bus of the environment. A bus that does not let the
// start in within `times.handshake` is logged once and the start runs as the instance without
// the service, as it does without a session bus.
SingleInstance single_instance_acquire(const std::optional<std::string>& screen,
                                       const InstanceTimes& times = {});

// The same on a given connection (nothing: no session bus). Every call on it waits at most
// `times.call`, the library's own ones too. The service's object is there once the name is
// owned: a start that waits for the name answers no Open. A start ends once a running
// instance has taken its page, which it answers only when its loop has it and no close came
// first. It offers the page again while that loop is busy or not yet running; it follows an
// instance whose window has closed, or that does not answer, until the name is free and then
// runs as the instance (so a start at a run that dies before its first turn opens its own
// window). Within `times.hand_over` in all: past it, a start refused by a closing instance runs
// as the instance without the service (that window is gone), and one that found the instance
// silent or busy ends, each with one log line naming the time it waited. Should the session
// bus go meanwhile, it runs as the instance without the service.
SingleInstance single_instance_acquire_on(std::unique_ptr<sdbus::IConnection> connection,
                                          const std::optional<std::string>& screen,
                                          const InstanceTimes& times = {});

// Refuses Open from now on, stops answering and gives the name back without waiting on the bus:
// a start during the rest of the run, or right after this process has ended, owns the name
// instead of handing its page over to a window that is gone. A second call does nothing.
void single_instance_release(SingleInstance& instance);

}  // namespace talvio
