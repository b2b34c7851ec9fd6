#include "app/single_instance.h"

#include <sdbus-c++/sdbus-c++.h>

#include "app/msg.h"
#include "app/state.h"
#include "system/compositor_socket.h"

namespace talvio {

namespace {

// RequestName flags: replace an owner that allows it, never queue. Allow-replacement is not
// set, so a later instance can never take the name away.
constexpr std::uint32_t NAME_FLAGS = 0x2 | 0x4;
constexpr std::uint32_t REPLY_EXISTS = 3;

// The bus's answer to RequestName, or nothing when the request itself failed.
std::optional<std::uint32_t> request_name(sdbus::IConnection& connection) {
  try {
    auto bus = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    std::uint32_t reply = 0;
    bus->callMethod("RequestName")
        .onInterface("org.freedesktop.DBus")
        .withArguments(std::string(SERVICE_NAME), NAME_FLAGS)
        .storeResultsTo(reply);
    return reply;
  } catch (const sdbus::Error&) {
    return std::nullopt;
  }
}

void forward_screen(sdbus::IConnection& connection, const std::string& screen) {
  try {
    auto running = sdbus::createProxy(connection, SERVICE_NAME, SERVICE_PATH);
    running->callMethod("Open").onInterface(SERVICE_INTERFACE).withArguments(screen);
  } catch (const sdbus::Error&) {
    // The running instance may be gone or refuse; this process ends either way.
  }
}

}  // namespace

void open_screen(OpenRequests& requests, const std::string& screen) {
  std::lock_guard lock(requests.mutex);
  requests.screens.push_back(screen);
  if (requests.sender) (void)requests.sender->send(to_message(Msg::Tick{}));
}

SingleInstance single_instance_acquire_on(std::unique_ptr<sdbus::IConnection> connection,
                                          const std::optional<std::string>& screen) {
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

  auto reply = request_name(*connection);
  if (reply && *reply == REPLY_EXISTS) {
    // Another instance answers: hand over the page, raise its window, end.
    forward_screen(*connection, screen.value_or(std::string()));
    compositor_activate_app_id(APP_ID);
    out.object.reset();
    out.connection.reset();
    connection.reset();
    out.requests.reset();
    out.primary = false;
    return out;
  }
  // Primary owner, already owner, or a failed request (then later starts cannot reach us).
  connection->enterEventLoopAsync();
  out.connection = std::move(connection);
  return out;
}

void single_instance_release(SingleInstance& instance) {
  instance.object.reset();
  if (!instance.connection) return;
  try {
    // The loop's thread ends first: the connection is then used from this thread alone.
    instance.connection->leaveEventLoop();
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
