#include "system/bus_handshake.h"

#include <pthread.h>
#include <sdbus-c++/Error.h>
#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <utility>

#include "system/launch_thread.h"

namespace talvio {

namespace {

// Breaks the handshake's wait: a real-time signal nothing else in the program uses, caught by a
// handler that does nothing and does not restart what it interrupts. The library's wait then
// fails with EINTR, and the library gives the connection up.
int interrupt_signal() {
  return SIGRTMIN + 5;
}

void do_nothing(int) {}

// What the connecting thread hands back; shared, so that neither side outlives it.
struct Attempt {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::unique_ptr<sdbus::IConnection> connection;
};

}  // namespace

SessionBus connect_session_bus(std::chrono::milliseconds limit) {
  const int signal = interrupt_signal();
  struct sigaction quiet {};
  struct sigaction previous {};
  quiet.sa_handler = do_nothing;
  sigemptyset(&quiet.sa_mask);
  (void)::sigaction(signal, &quiet, &previous);

  auto attempt = std::make_shared<Attempt>();
  std::thread thread = launch_thread([attempt, signal] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    (void)::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    std::unique_ptr<sdbus::IConnection> connection;
    try {
      // Returns once the bus has let the connection in (the library waits for it).
      connection = sdbus::createSessionBusConnection();
    } catch (const sdbus::Error&) {
      // No bus, a refused connection, or a handshake broken off.
    }
    std::lock_guard lock(attempt->mutex);
    attempt->connection = std::move(connection);
    attempt->done = true;
    attempt->ended.notify_all();
  });

  bool in_time = false;
  {
    std::unique_lock lock(attempt->mutex);
    in_time = attempt->ended.wait_for(lock, limit, [&] { return attempt->done; });
    // A signal ends the wait it finds the thread in; one that comes between two waits finds
    // none, so they go on until the thread has given up. Dropping a half-made connection waits
    // on the bus once more, and is broken off the same way.
    while (!attempt->done) {
      (void)::pthread_kill(thread.native_handle(), signal);
      attempt->ended.wait_for(lock, std::chrono::milliseconds(10));
    }
  }
  thread.join();
  (void)::sigaction(signal, &previous, nullptr);

  SessionBus out;
  out.connection = std::move(attempt->connection);
  if (out.connection)
    out.reach = BusReach::Answers;
  else
    out.reach = in_time ? BusReach::Absent : BusReach::Silent;
  return out;
}

}  // namespace talvio
