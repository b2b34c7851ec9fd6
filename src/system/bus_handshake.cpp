#include "system/bus_handshake.h"

#include <sdbus-c++/Error.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "system/launch_thread.h"

namespace talvio {

namespace {

// Handshakes given up that have not ended yet.
std::atomic<int> g_left_running{0};

// What the connecting thread and the start share; held by both, so either may be the last.
struct Attempt {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;      // the thread has handed its outcome over
  bool given_up = false;  // the start has gone on without it: the thread keeps what it made
  std::unique_ptr<sdbus::IConnection> connection;
};

}  // namespace

SessionBus connect_session_bus(std::chrono::milliseconds limit) {
  auto attempt = std::make_shared<Attempt>();
  std::thread thread = launch_thread([attempt] {
    std::unique_ptr<sdbus::IConnection> connection;
    try {
      // Returns once the bus has let the connection in (the library waits for it).
      connection = sdbus::createSessionBusConnection();
    } catch (const sdbus::Error&) {
      // No bus, a refused connection, or the library's own limit passed.
    }
    std::unique_lock lock(attempt->mutex);
    if (attempt->given_up) {
      lock.unlock();
      // Nobody takes a connection made this late: it is closed here, on this thread.
      connection.reset();
      g_left_running.fetch_sub(1);
      return;
    }
    attempt->connection = std::move(connection);
    attempt->done = true;
    attempt->ended.notify_all();
  });

  std::unique_lock lock(attempt->mutex);
  const bool in_time = attempt->ended.wait_for(lock, limit, [&] { return attempt->done; });
  if (!in_time) {
    // Counted before the thread can see it given up, so the count never drops below zero.
    attempt->given_up = true;
    g_left_running.fetch_add(1);
    lock.unlock();
    thread.detach();
    return SessionBus{BusReach::Silent, nullptr};
  }
  lock.unlock();
  thread.join();

  SessionBus out;
  out.connection = std::move(attempt->connection);
  out.reach = out.connection ? BusReach::Answers : BusReach::Absent;
  return out;
}

bool session_bus_handshake_running() {
  return g_left_running.load() > 0;
}

}  // namespace talvio
