// Joining, serving and leaving the accessibility bus on the bridge thread.
#include "a11y/atspi_session.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "fenra/bus_message.h"
#include "util/log.h"

namespace fenra {

using namespace atspi;

namespace {

// How long the first call of a client waits for the window's tree when nobody needed one
// before: the loop builds it within a turn.
constexpr auto kTreeWait = std::chrono::seconds(2);

}  // namespace

AtspiSession::AtspiSession(AtspiBridgeConfig config, std::shared_ptr<AtspiHandoff> shared,
                           bool window_focused)
    : config_(std::move(config)),
      shared_(std::move(shared)),
      objects_(config_.app_name, config_.actions, listeners_, window_focused) {}

AtspiSession::~AtspiSession() {
  leave();
  drop_session();
}

void AtspiSession::run() {
  watch_status();
  if (!join() && !session_) return;  // nothing could ever bring the bus back
  serve();
}

// The desktop's accessibility switches (org.a11y.Status on the bus launcher's object): read
// once, on this thread after the first frame, then followed through PropertiesChanged. A
// switch turned on while the application is off the accessibility bus brings it back (the
// bus went away earlier, or was not there); both turned off take it off the bus, so no tree
// is built for nobody. Without a session bus there is nothing to follow. Only the launcher
// may flip the switches: the match names it as sender, which the bus daemon resolves to the
// current owner of the name, so any other peer emitting the same signal is not heard.
void AtspiSession::watch_status() {
  try {
    session_ = sdbus::createSessionBusConnection();
    status_match_ = session_->addMatch(
        "type='signal',sender='org.a11y.Bus',interface='org.freedesktop.DBus.Properties',"
        "member='PropertiesChanged',path='/org/a11y/bus',arg0='org.a11y.Status'",
        [this](sdbus::Message& m) {
          std::string iface;
          std::map<std::string, sdbus::Variant> changed;
          try {
            m >> iface >> changed;
          } catch (const sdbus::Error&) {
            return;
          }
          status_changed(changed);
        });
  } catch (const sdbus::Error&) {
    drop_session();
    return;
  }
  try {
    auto proxy = sdbus::createProxy(*session_, "org.a11y.Bus", "/org/a11y/bus");
    std::map<std::string, sdbus::Variant> flags;
    proxy->callMethod("GetAll")
        .onInterface("org.freedesktop.DBus.Properties")
        .withArguments(std::string("org.a11y.Status"))
        .withTimeout(std::chrono::seconds(5))
        .storeResultsTo(flags);
    read_flags(flags);
  } catch (const sdbus::Error&) {
    // No launcher: both switches count as off until it tells otherwise.
  }
}

void AtspiSession::drop_session() {
  status_match_.reset();  // the match belongs to the connection
  session_.reset();
}

bool AtspiSession::read_flags(const std::map<std::string, sdbus::Variant>& flags) {
  bool seen = false;
  for (auto [name, flag] : {std::pair{"IsEnabled", &is_enabled_},
                            std::pair{"ScreenReaderEnabled", &screen_reader_enabled_}}) {
    auto it = flags.find(name);
    if (it == flags.end()) continue;
    try {
      *flag = it->second.get<bool>();
      seen = true;
    } catch (const sdbus::Error&) {
    }
  }
  return seen;
}

// Acted on once the signal is handled (see serve): joining calls the launcher on the same
// connection.
void AtspiSession::status_changed(const std::map<std::string, sdbus::Variant>& changed) {
  if (!read_flags(changed)) return;
  if (is_enabled_ || screen_reader_enabled_) {
    if (!bus_) status_action_ = StatusAction::Join;
  } else if (bus_) {
    status_action_ = StatusAction::Leave;
  }
}

// Where the accessibility bus is: AT_SPI_BUS_ADDRESS when set (what clients honour too),
// else the bus launcher's GetAddress on the session bus, asked on this thread after the
// first frame. The launcher is D-Bus activated, so the call also starts the accessibility
// bus on a desktop where nothing has yet, which is what lets a screen reader started later
// find the application; asking whatever the switches say is deliberate too, since test tools
// and many desktops leave them off. A failure (no session bus, no launcher installed) means
// running without accessibility: one log line, and only a switch turned on asks again, so
// nothing polls.
bool AtspiSession::join() {
  std::string address;
  try {
    if (const char* env = std::getenv("AT_SPI_BUS_ADDRESS"); env && *env) {
      address = env;
    } else {
      if (!session_) throw sdbus::Error("org.freedesktop.DBus.Error.NoServer", "no session bus");
      auto proxy = sdbus::createProxy(*session_, "org.a11y.Bus", "/org/a11y/bus");
      proxy->callMethod("GetAddress")
          .onInterface("org.a11y.Bus")
          .withTimeout(std::chrono::seconds(5))
          .storeResultsTo(address);
    }
    bus_ = sdbus::createSessionBusConnectionWithAddress(address);
    unique_name_ = bus_->getUniqueName();
    // Seen before the call is dispatched to its object (matches run first).
    calls_match_ =
        bus_->addMatch("type='method_call'", [this](sdbus::Message& m) { client_call(m); });
    objects_.attach(*bus_, unique_name_);
    watch_registry();
    embed();
  } catch (const sdbus::Error& e) {
    leave();
    log_note("a11y", "no accessibility bus ({}); running without it", e.getMessage());
    return false;
  }
  return true;
}

// Off the accessibility bus: the loop stops building trees, and what was published is
// forgotten, so joining again starts from nothing.
void AtspiSession::leave() {
  shared_->active = false;
  clients_.clear();
  if (bus_ && socket_proxy_ && !embedded_registry_.empty()) {
    try {
      socket_proxy_->callMethod("Unembed")
          .onInterface("org.a11y.atspi.Socket")
          .withArguments(objects_.ref(kAppRoot))
          .dontExpectReply();
    } catch (const sdbus::Error&) {
    }
  }
  // Objects and matches go before the connection they belong to.
  calls_match_.reset();
  objects_.detach();
  registry_proxy_.reset();
  socket_proxy_.reset();
  bus_proxy_.reset();
  bus_.reset();
  listeners_.clear();
  seen_registry_.clear();
  embedded_registry_.clear();
  embedding_ = false;
}

// The registry can restart (a crash, a session restart of at-spi): the new one knows
// nothing of us, so each new owner of its name, or its Available signal, makes us embed
// again. Neither needs polling.
void AtspiSession::watch_registry() {
  registry_proxy_ = sdbus::createProxy(*bus_, kRegistry, "/org/a11y/atspi/registry");
  registry_proxy_->uponSignal("EventListenerRegistered")
      .onInterface(kRegistry)
      .call([this](const std::string& bus, const std::string& event,
                   const std::vector<std::string>&) {
        listeners_.emplace_back(bus, event);
        update_active();
      });
  registry_proxy_->uponSignal("EventListenerDeregistered")
      .onInterface(kRegistry)
      .call([this](const std::string& bus, const std::string& event) {
        std::erase_if(listeners_, [&](const auto& l) {
          return l.first == bus && (event.empty() || l.second == event);
        });
        update_active();
      });
  registry_proxy_->finishRegistration();

  socket_proxy_ = sdbus::createProxy(*bus_, kRegistry, kRootPath);
  socket_proxy_->uponSignal("Available")
      .onInterface("org.a11y.atspi.Socket")
      .call([this](const Ref&) {
        const sdbus::Message* m = socket_proxy_->getCurrentlyProcessedMessage();
        // One without a sender names no registry (an empty name would mean the registry has
        // gone): it is passed over, and a new registry still makes itself known by taking
        // the name.
        if (!m) return;
        if (std::string sender = message_sender(*m); !sender.empty()) registry_seen(sender);
      });
  socket_proxy_->finishRegistration();

  bus_proxy_ = sdbus::createProxy(*bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus");
  bus_proxy_->uponSignal("NameOwnerChanged")
      .onInterface("org.freedesktop.DBus")
      .call([this](const std::string& name, const std::string&, const std::string& owner) {
        if (name == kRegistry) {
          registry_seen(owner);
        } else if (owner.empty() && clients_.erase(name)) {
          update_active();  // a client left the bus
        }
      });
  bus_proxy_->finishRegistration();
}

// The registry's name has a new owner (empty: the registry is gone).
void AtspiSession::registry_seen(const std::string& owner) {
  seen_registry_ = owner;
  if (owner.empty()) {
    // Its listeners went with it; a new registry tells us of those that register again.
    listeners_.clear();
    update_active();
    return;
  }
  if (!embedding_ && owner != embedded_registry_) embed();
}

void AtspiSession::embed() {
  embedding_ = true;
  // The registry calls back (to set our Id) before it answers: never wait for it here.
  socket_proxy_->callMethodAsync("Embed")
      .onInterface("org.a11y.atspi.Socket")
      .withTimeout(std::chrono::seconds(10))
      .withArguments(objects_.ref(kAppRoot))
      .uponReplyInvoke([this](const sdbus::Error* error, Ref desktop) {
        embedding_ = false;
        if (error) {
          log_note("a11y",
                   "accessibility registry did not answer ({}); waiting for it to start again",
                   error->getMessage());
          // Tried with this one: only a registry that starts anew is asked again.
          embedded_registry_ = seen_registry_;
          return;
        }
        objects_.set_desktop(desktop);
        // The desktop's reference carries the registry's unique name.
        const std::string& by = desktop.get<0>();
        embedded_registry_ = !by.empty() && by[0] == ':' ? by : seen_registry_;
        embedded();
        // A restart while the call was on its way: the registry that answered is gone.
        if (!seen_registry_.empty() && seen_registry_ != embedded_registry_) embed();
      });
}

void AtspiSession::embedded() {
  registry_proxy_->callMethodAsync("GetRegisteredEvents")
      .onInterface(kRegistry)
      .withTimeout(std::chrono::seconds(10))
      .uponReplyInvoke([this](const sdbus::Error* error,
                              std::vector<sdbus::Struct<std::string, std::string>> events) {
        if (error) return;
        listeners_.clear();
        for (auto& e : events) listeners_.emplace_back(e.get<0>(), e.get<1>());
        update_active();
      });
}

// An assistive technology needs the tree while it listens to events (its listeners are
// registered with the registry) or while it is on the bus after calling us (a client that
// only reads). Only then does the loop build one after every frame; the moment one appears,
// the loop is asked for a tree at once.
void AtspiSession::update_active() {
  const bool wanted = !listeners_.empty() || !clients_.empty();
  if (wanted == shared_->active) return;
  shared_->active = wanted;
  if (wanted && config_.request_tree) config_.request_tree();
}

// A method call reaching us, before it is answered. The first call of a peer makes it a
// client; when nobody needed the tree until then, what was published may be long out of
// date, so the call waits for the window's tree as it is now. The registry setting our id
// while we embed is no client.
void AtspiSession::client_call(sdbus::Message& m) {
  const std::string sender = message_sender(m);
  if (sender.empty() || sender == unique_name_ || sender == seen_registry_ ||
      sender == embedded_registry_)
    return;
  if (m.getPath() == kRootPath && m.getInterfaceName() == "org.freedesktop.DBus.Properties" &&
      m.getMemberName() == "Set")
    return;
  if (!clients_.insert(sender).second) return;
  const bool was_active = shared_->active;
  update_active();
  if (!was_active && shared_->active) await_tree();
}

void AtspiSession::await_tree() {
  std::optional<A11yTreeUpdate> tree;
  {
    std::unique_lock<std::mutex> lock(shared_->mu);
    shared_->tree_cv.wait_for(lock, kTreeWait,
                              [&] { return shared_->tree.has_value() || shared_->stop; });
    tree.swap(shared_->tree);
  }
  if (tree) objects_.publish(std::move(*tree));
}

// Waits on the accessibility bus (while on it), the session bus (the switches) and the
// loop's wake-ups, all on this thread.
void AtspiSession::serve() {
  for (;;) {
    if (!drain(bus_)) lost("connection closed");
    if (!drain(session_)) drop_session();
    if (status_action_ == StatusAction::Join) {
      status_action_ = StatusAction::None;
      if (!bus_) join();
    } else if (status_action_ == StatusAction::Leave) {
      status_action_ = StatusAction::None;
      if (bus_) {
        leave();
        log_note("a11y", "accessibility turned off; leaving the accessibility bus");
      }
    }
    if (!bus_ && !session_) return;
    pollfd fds[3] = {{shared_->wake, POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}};
    int timeout = -1;
    auto add = [&](sdbus::IConnection* c, pollfd& fd) {
      if (!c) return;
      auto pd = c->getEventLoopPollData();
      fd = {pd.fd, static_cast<short>(pd.events), 0};
      int t = pd.getPollTimeout();
      if (t >= 0 && (timeout < 0 || t < timeout)) timeout = t;
    };
    add(bus_.get(), fds[1]);
    add(session_.get(), fds[2]);
    int r = poll(fds, 3, timeout);
    if (r < 0 && errno != EINTR) {
      log_note("a11y", "accessibility bridge stopped (poll failed)");
      return;
    }
    if (bus_ && (fds[1].revents & (POLLHUP | POLLERR))) {
      // Read what is left; then the connection is gone.
      drain(bus_);
      lost("connection closed");
    }
    if (session_ && (fds[2].revents & (POLLHUP | POLLERR))) drop_session();
    if (fds[0].revents & POLLIN) {
      std::uint64_t n;
      [[maybe_unused]] auto rr = read(shared_->wake, &n, sizeof n);
      std::optional<A11yTreeUpdate> tree;
      std::optional<bool> focus;
      {
        std::lock_guard<std::mutex> lock(shared_->mu);
        if (shared_->stop) return;
        tree.swap(shared_->tree);
        focus.swap(shared_->window_focus);
      }
      try {
        if (tree && bus_) objects_.publish(std::move(*tree));
        if (focus) objects_.window_focus(*focus);
      } catch (const sdbus::Error& e) {
        lost(e.getMessage());
      }
    }
  }
}

// Handles what waits on a connection; false when the connection failed.
bool AtspiSession::drain(const std::unique_ptr<sdbus::IConnection>& c) {
  if (!c) return true;
  try {
    while (c->processPendingRequest()) {
    }
  } catch (const sdbus::Error&) {
    return false;
  }
  return true;
}

// The accessibility bus went away: the application goes on without it until a switch is
// turned on again.
void AtspiSession::lost(const std::string& why) {
  if (!bus_) return;
  leave();
  log_note("a11y", "accessibility bus lost ({}); going on without it", why);
}

}  // namespace fenra
