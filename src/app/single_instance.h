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

// How long each step of the single instance waits.
struct InstanceTimes {
  // A call to the bus or to the running instance.
  std::chrono::milliseconds call = bus_limit::kRead;
  // How long the service's Open waits for the loop to take its page, well inside `call`, so
  // that the start hears the answer before its own call runs out.
  std::chrono::milliseconds loop_take{1000};
  // How long a start refused by a closing instance waits for it to give the name up: a run's
  // end waits at most WORKER_END_LIMIT for the user's changes before it does.
  std::chrono::milliseconds closing = WORKER_END_LIMIT + bus_limit::kRead;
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

// The check at start-up, on the session bus of the environment.
SingleInstance single_instance_acquire(const std::optional<std::string>& screen,
                                       const InstanceTimes& times = {});

// The same on a given connection (nothing: no session bus). A running instance that takes the
// page, which it answers once its loop has it, ends this start. One whose window has closed
// refuses it, or goes without answering, and gives the name up once the user's changes it still
// makes are done: this process waits for that (at most `times.closing`), asks for the name again
// and runs as the instance. Should the session bus go meanwhile, it runs as the instance without
// the service. A running instance that does not answer in time, or refuses and keeps the name
// past the wait, is logged in one line, and this process still ends as a later start.
SingleInstance single_instance_acquire_on(std::unique_ptr<sdbus::IConnection> connection,
                                          const std::optional<std::string>& screen,
                                          const InstanceTimes& times = {});

// Refuses Open from now on, stops answering and gives the name back without waiting on the bus:
// a start during the rest of the run, or right after this process has ended, owns the name
// instead of handing its page over to a window that is gone. A second call does nothing.
void single_instance_release(SingleInstance& instance);

}  // namespace talvio
