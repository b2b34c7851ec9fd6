#include "app/single_instance.h"

#include <sdbus-c++/sdbus-c++.h>
#include <spdlog/spdlog.h>

#include "app/msg.h"
#include "app/state.h"
#include "system/compositor_socket.h"
#include "system/launch_thread.h"

namespace talvio {

namespace {

// RequestName flags: replace an owner that allows it, never queue. Allow-replacement is not
// set, so a later instance can never take the name away.
constexpr std::uint32_t NAME_FLAGS = 0x2 | 0x4;
constexpr std::uint32_t REPLY_EXISTS = 3;

// The bus's answer to RequestName, or nothing when the request itself failed.
std::optional<std::uint32_t> request_name(BusLink& bus) {
  try {
    auto daemon =
        sdbus::createProxy(bus.connection(), "org.freedesktop.DBus", "/org/freedesktop/DBus");
    auto message = daemon->createMethodCall("org.freedesktop.DBus", "RequestName");
    message << std::string(SERVICE_NAME) << NAME_FLAGS;
    auto reply = bus.call(*daemon, message);
    if (!reply) return std::nullopt;
    std::uint32_t answer = 0;
    *reply >> answer;
    return answer;
  } catch (const sdbus::Error&) {
    return std::nullopt;
  }
}

void forward_screen(BusLink& bus, const std::string& screen, std::chrono::milliseconds limit) {
  try {
    auto running = sdbus::createProxy(bus.connection(), SERVICE_NAME, SERVICE_PATH);
    auto message = running->createMethodCall(SERVICE_INTERFACE, "Open");
    message << screen;
    (void)bus.call(*running, message);
  } catch (const sdbus::Error&) {
  }
  // A running instance that refuses has still been reached; one that says nothing in time may
  // be stuck, and its window may not show the page. This process ends either way.
  if (bus.silent(SERVICE_NAME)) {
    spdlog::warn("the running instance did not answer within {} ms; it may not show the page",
                 limit.count());
  }
}

// Answers the service's calls until the loop is told to stop or the bus goes away.
void serve(sdbus::IConnection& connection) {
  try {
    connection.enterEventLoop();
  } catch (const sdbus::Error& e) {
    spdlog::warn("session bus lost ({}); later starts can no longer reach this window",
                 e.getMessage());
  }
}

}  // namespace

ServiceLoop::ServiceLoop(sdbus::IConnection& connection)
    : connection_(&connection), thread_(launch_thread([&connection] { serve(connection); })) {}

void ServiceLoop::stop() {
  if (connection_ == nullptr) return;
  // Wakes the loop and makes it return; a loop that ended with the bus has nothing to wake.
  try {
    connection_->leaveEventLoop();
  } catch (const sdbus::Error&) {
  }
  if (thread_.joinable()) thread_.join();
  connection_ = nullptr;
}

void open_screen(OpenRequests& requests, const std::string& screen) {
  std::lock_guard lock(requests.mutex);
  requests.screens.push_back(screen);
  if (requests.sender) (void)requests.sender->send(to_message(Msg::Tick{}));
}

SingleInstance single_instance_acquire_on(std::unique_ptr<sdbus::IConnection> connection,
                                          const std::optional<std::string>& screen,
                                          std::chrono::milliseconds limit) {
  SingleInstance out;
  out.requests = make_open_requests();
  if (!connection) return out;

  // The object is in place before the name is owned, so no call finds the name without it.
  try {
    out.object = sdbus::createObject(*connection, SERVICE_PATH);
    // The object shares the mailbox: it may outlive the state while the bus still dispatches.
    SharedOpenRequests requests = out.requests;
    out.object->registerMethod("Open")
        .onInterface(SERVICE_INTERFACE)
        .withInputParamNames("screen")
        .implementedAs([requests](const std::string& screen) { open_screen(*requests, screen); });
    out.object->finishRegistration();
  } catch (const sdbus::Error&) {
    out.object.reset();
    return out;  // runs unreachable, without a connection
  }

  BusLink bus(*connection, limit);
  const auto reply = request_name(bus);
  if (reply && *reply == REPLY_EXISTS) {
    // Another instance answers: hand over the page, raise its window, end.
    forward_screen(bus, screen.value_or(std::string()), limit);
    compositor_activate_app_id(APP_ID);
    out.object.reset();
    out.connection.reset();
    connection.reset();
    out.requests.reset();
    out.primary = false;
    return out;
  }
  // Primary owner, already owner, or a failed request (then later starts cannot reach us).
  out.connection = std::move(connection);
  out.loop = ServiceLoop(*out.connection);
  return out;
}

void single_instance_release(SingleInstance& instance) {
  // The loop's thread ends first: the connection is then used from this thread alone.
  instance.loop.stop();
  instance.object.reset();
  if (!instance.connection) return;
  try {
    instance.connection->releaseName(SERVICE_NAME);
  } catch (const sdbus::Error&) {
    // Not the owner (the request had failed) or the bus is gone: nothing is held.
  }
  instance.connection.reset();
}

SingleInstance single_instance_acquire(const std::optional<std::string>& screen) {
  std::unique_ptr<sdbus::IConnection> connection;
  try {
    connection = sdbus::createSessionBusConnection();
  } catch (const sdbus::Error&) {
  }
  return single_instance_acquire_on(std::move(connection), screen);
}

}  // namespace talvio
