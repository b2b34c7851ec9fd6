#include "app/single_instance.h"

#include <poll.h>
#include <sdbus-c++/sdbus-c++.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "app/state.h"
#include "system/bus_handshake.h"
#include "fenra/bus_message.h"
#include "system/compositor_socket.h"
#include "system/launch_thread.h"

namespace talvio {

namespace {

// RequestName flags: replace an owner that allows it, never queue. Allow-replacement is not
// set, so a later instance can never take the name away.
constexpr std::uint32_t NAME_FLAGS = 0x2 | 0x4;
constexpr std::uint32_t REPLY_EXISTS = 3;

// How often a start asks for the name again on a bus that does not tell it when the owner goes.
constexpr std::chrono::milliseconds kNameAskedAgain{200};

// The answers to Open of an instance whose window has closed, and of one whose loop did not
// take the page in time.
constexpr const char* CLOSING_ERROR = "org.talvio.Settings.Error.Closing";
constexpr const char* BUSY_ERROR = "org.talvio.Settings.Error.Busy";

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

// Notes each change of the name's owner from its construction on, read from the connection
// while this thread waits; nothing else may use the connection meanwhile.
class OwnerChanges {
 public:
  // Nothing when the bus does not take the match.
  static std::unique_ptr<OwnerChanges> follow(sdbus::IConnection& connection) {
    try {
      return std::unique_ptr<OwnerChanges>(new OwnerChanges(connection));
    } catch (const sdbus::Error&) {
      return nullptr;
    }
  }

  enum class Seen {
    Change,   // the name's owner changed
    Nothing,  // no change within the time
    BusGone,  // the connection to the bus broke
  };

  // Waits at most `limit` for a change not yet taken, and takes it.
  Seen take(std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + limit;
    try {
      for (;;) {
        while (connection_.processPendingRequest()) {
        }
        if (std::exchange(changed_, false)) return Seen::Change;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) return Seen::Nothing;
        const auto data = connection_.getEventLoopPollData();
        int wait = static_cast<int>(left.count());
        if (const int bus = data.getPollTimeout(); bus >= 0) wait = std::min(wait, bus);
        pollfd fd{data.fd, data.events, 0};
        (void)::poll(&fd, 1, wait);
      }
    } catch (const sdbus::Error&) {
      // Nothing more comes; a change read before the bus went still counts.
      return std::exchange(changed_, false) ? Seen::Change : Seen::BusGone;
    }
  }

 private:
  explicit OwnerChanges(sdbus::IConnection& connection)
      : connection_(connection),
        slot_(connection.addMatch(std::string("type='signal',sender='org.freedesktop.DBus',"
                                              "interface='org.freedesktop.DBus',"
                                              "member='NameOwnerChanged',arg0='") +
                                      SERVICE_NAME + "'",
                                  [this](sdbus::Message&) { changed_ = true; })) {}

  sdbus::IConnection& connection_;
  bool changed_ = false;
  sdbus::Slot slot_;
};

enum class Handover {
  Taken,    // the running instance's loop took the page
  Busy,     // its loop did not take the page in time; the page was not kept
  Closing,  // refused: its window has closed
  Gone,     // the owner went before it answered
  Silent,   // no answer within the limit
};

Handover offer_screen(sdbus::IConnection& connection, const std::string& screen,
                      std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  try {
    auto running = sdbus::createProxy(connection, SERVICE_NAME, SERVICE_PATH);
    auto message = running->createMethodCall(SERVICE_INTERFACE, "Open");
    message << screen;
    (void)running->callMethod(
        message, static_cast<std::uint64_t>(
                     std::chrono::duration_cast<std::chrono::microseconds>(limit).count()));
    return Handover::Taken;
  } catch (const sdbus::Error& e) {
    if (e.getName() == CLOSING_ERROR) return Handover::Closing;
    if (e.getName() == BUSY_ERROR) return Handover::Busy;
    // The bus answers "no reply" at once for an owner that leaves with the call unanswered.
    if (is_no_reply(e) && Clock::now() - start >= limit) return Handover::Silent;
  }
  // The owner went, or the call failed otherwise (a lost bus, an owner that does not serve it):
  // what became of the name tells.
  return Handover::Gone;
}

enum class Outcome {
  Ends,                    // a running instance has the page, or keeps the name without it
  Instance,                // this process owns the name, or the request failed
  InstanceWithoutService,  // the bus went, or a closing instance kept the name too long
};

// Asks for the name until this process owns it or a running instance takes the page, within
// `times.hand_over` in all.
Outcome find_instance(BusLink& bus, const std::string& screen, const InstanceTimes& times) {
  using Clock = std::chrono::steady_clock;
  const auto begun = Clock::now();
  const auto end = begun + times.hand_over;
  const auto waited = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun).count();
  };
  const auto left = [&] {
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()),
                    std::chrono::milliseconds(0));
  };
  std::unique_ptr<OwnerChanges> changes;
  bool follow_asked = false;
  Handover last = Handover::Silent;
  bool closing_told = false;
  for (;;) {
    const auto reply = request_name(bus);
    if (!reply || *reply != REPLY_EXISTS) return Outcome::Instance;
    if (!std::exchange(follow_asked, true)) {
      // The owner may refuse and go at any time from now on; asked again with the changes
      // followed, an owner that went just before is not waited for. A bus that does not take
      // the match within a call's limit is not asked again: each round would cost that much.
      changes = OwnerChanges::follow(bus.connection());
      if (changes) continue;
    }
    if (left().count() == 0) break;
    // The call waits as long as the hand-over may: an instance that is slow to answer (a loaded
    // machine, a paused process) is still answering, and one that goes ends the call at once.
    const Handover answer = offer_screen(bus.connection(), screen, left());
    if (answer == Handover::Taken) return Outcome::Ends;
    if (answer == Handover::Silent) {
      // An instance that has answered busy is there and busy: the call that then ran into the
      // end of the hand-over does not make it a silent one.
      if (last != Handover::Busy) last = answer;
      break;
    }
    last = answer;
    // A busy loop took the page out again: it is offered again, and that Open waits for the
    // loop as the last one did.
    if (last == Handover::Busy) continue;
    // An instance whose window has closed makes the user's changes still waiting, gives the
    // name up and ends; one that went has given it up already. Once it is free, the name is
    // asked for again.
    if (last == Handover::Closing && !std::exchange(closing_told, true))
      spdlog::info(
          "the running instance is closing; this start waits for the program's name, "
          "at most {} ms",
          left().count());
    if (!changes) {
      // A bus that does not tell of the owner's going: the name is asked for again a little
      // later, until the hand-over's end, as often as a few calls a second.
      if (left().count() == 0) break;
      std::this_thread::sleep_for(std::min(left(), kNameAskedAgain));
      continue;
    }
    const auto seen = changes->take(left());
    if (seen == OwnerChanges::Seen::Change) continue;
    if (seen == OwnerChanges::Seen::BusGone) {
      spdlog::warn(
          "the session bus went while this start waited for the program's name; "
          "running without the single-instance service");
      return Outcome::InstanceWithoutService;
    }
    break;
  }
  switch (last) {
    case Handover::Closing:
      // That window is gone: the user gets one, if not the hand-over.
      spdlog::warn(
          "the closing instance kept the program's name for {} ms; "
          "running without the single-instance service",
          waited());
      return Outcome::InstanceWithoutService;
    case Handover::Busy:
      spdlog::warn("the running instance was busy for {} ms and did not take the page", waited());
      return Outcome::Ends;
    case Handover::Taken:
    case Handover::Gone:
    case Handover::Silent:
      break;
  }
  spdlog::warn("the running instance did not answer within {} ms; it may not show the page",
               waited());
  return Outcome::Ends;
}

// Gives the name up without waiting for the bus's answer: a bus that does not answer never
// holds the end of the run. Closing the connection right after gives it up as well.
void give_name_up(sdbus::IConnection& connection) {
  try {
    auto daemon = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    auto message = daemon->createMethodCall("org.freedesktop.DBus", "ReleaseName");
    message << std::string(SERVICE_NAME);
    message.dontExpectReply();
    (void)daemon->callMethod(message);
  } catch (const sdbus::Error&) {
    // The bus is gone: nothing is held.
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

SingleInstance single_instance_acquire_on(std::unique_ptr<sdbus::IConnection> connection,
                                          const std::optional<std::string>& screen,
                                          const InstanceTimes& times) {
  SingleInstance out;
  out.requests = make_open_requests();
  if (!connection) return out;
  // The calls the library makes of its own (the match that follows the name's owner) wait as
  // long as any other call of the hand-over, not the library's 25 s.
  try {
    connection->setMethodCallTimeout(
        std::chrono::duration_cast<std::chrono::microseconds>(bus_limit::granted(times.call)));
  } catch (const sdbus::Error&) {
  }

  BusLink bus(*connection, times.call);
  switch (find_instance(bus, screen.value_or(std::string()), times)) {
    case Outcome::Ends:
      // Another instance has the page: raise its window, end.
      compositor_activate_app_id(APP_ID);
      connection.reset();
      out.requests.reset();
      out.primary = false;
      return out;
    case Outcome::InstanceWithoutService:
      return out;
    case Outcome::Instance:
      break;
  }

  // The object comes only now: a start still waiting for the name is not the instance, and an
  // Open sent to it is answered at once as one to an object that is not there. Nothing reads
  // the connection between the name's request and the service's loop, so no call finds the
  // name without the object.
  try {
    out.object = sdbus::createObject(*connection, SERVICE_PATH);
    // The object shares the mailbox: it may outlive the state while the bus still dispatches.
    SharedOpenRequests requests = out.requests;
    sdbus::IObject* object = out.object.get();
    out.object->registerMethod("Open")
        .onInterface(SERVICE_INTERFACE)
        .withInputParamNames("screen")
        .implementedAs([requests, object, wait = times.loop_take](const std::string& screen) {
          const sdbus::Message* call = object->getCurrentlyProcessedMessage();
          const std::string caller = call != nullptr ? fenra::message_sender(*call) : std::string();
          switch (open_screen(*requests, screen, caller, wait)) {
            case OpenAnswer::Taken:
              return;
            case OpenAnswer::Busy:
              throw sdbus::Error(BUSY_ERROR, "the window did not take the page in time");
            case OpenAnswer::Closing:
              throw sdbus::Error(CLOSING_ERROR, "the window has closed");
          }
        });
    out.object->finishRegistration();
  } catch (const sdbus::Error&) {
    out.object.reset();
    return out;  // runs unreachable, without a connection (which gives the name up)
  }
  // Primary owner, already owner, or a failed request (then later starts cannot reach us).
  out.connection = std::move(connection);
  out.loop = ServiceLoop(*out.connection);
  return out;
}

void single_instance_release(SingleInstance& instance) {
  // No page is shown from here on: an Open still coming in is refused, and its start runs as
  // the instance once the name is free.
  if (instance.requests) close_open_requests(*instance.requests);
  // The loop's thread ends first: the connection is then used from this thread alone.
  instance.loop.stop();
  instance.object.reset();
  if (!instance.connection) return;
  give_name_up(*instance.connection);
  instance.connection.reset();
}

SingleInstance single_instance_acquire(const std::optional<std::string>& screen,
                                       const InstanceTimes& times) {
  SessionBus session = connect_session_bus(times.handshake);
  if (session.reach == BusReach::Silent)
    spdlog::warn(
        "the session bus did not let this start in within {} ms; "
        "running without the single-instance service",
        times.handshake.count());
  return single_instance_acquire_on(std::move(session.connection), screen, times);
}

}  // namespace talvio
