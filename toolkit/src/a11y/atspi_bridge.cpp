#include "a11y/atspi_bridge.h"

#include <atspi/atspi-constants.h>
#include <poll.h>
#include <sdbus-c++/sdbus-c++.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

#include "a11y/atspi_model.h"
#include "util/log.h"

namespace fenra {

namespace {

using Ref = sdbus::Struct<std::string, sdbus::ObjectPath>;
using Extents = sdbus::Struct<std::int32_t, std::int32_t, std::int32_t, std::int32_t>;
using CacheItem =
    sdbus::Struct<Ref, Ref, Ref, std::int32_t, std::int32_t, std::vector<std::string>, std::string,
                  std::uint32_t, std::string, std::vector<std::uint32_t>>;
using Attributes = std::map<std::string, std::string>;

constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kNodePrefix = "/org/a11y/atspi/accessible/";
constexpr const char* kCachePath = "/org/a11y/atspi/cache";
constexpr const char* kNullPath = "/org/a11y/atspi/null";
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kValue = "org.a11y.atspi.Value";
constexpr const char* kText = "org.a11y.atspi.Text";
constexpr const char* kCache = "org.a11y.atspi.Cache";
constexpr std::uint64_t kAppRoot = 0;  // the application object; never a tree node

// How long the first call of a client waits for the window's tree when nobody needed one
// before: the loop builds it within a turn.
constexpr auto kTreeWait = std::chrono::seconds(2);

// What the loop and the bridge thread share: the tree waiting to be published, the window's
// focus, and the stop request. The bridge thread owns everything else.
struct Shared {
  std::mutex mu;
  std::optional<A11yTreeUpdate> tree;
  std::condition_variable tree_cv;  // a tree was handed over, or the bridge is to stop
  std::optional<bool> window_focus;
  bool stop = false;
  bool finished = false;
  std::condition_variable finished_cv;
  // Whether the loop builds trees: only while an assistive technology listens or asks.
  std::atomic<bool> active{false};
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ~Shared() {
    if (wake >= 0) close(wake);
  }
  void poke() const {
    std::uint64_t one = 1;
    [[maybe_unused]] auto r = write(wake, &one, sizeof one);
  }
};

sdbus::Error unknown_child() {
  return sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs", "no child at that index");
}

class Bridge {
 public:
  Bridge(AtspiBridgeConfig config, std::shared_ptr<Shared> shared, bool window_focused)
      : config_(std::move(config)), shared_(std::move(shared)) {
    tree_.window_active = window_focused;
    tree_.root = 0;  // nothing published yet
  }
  ~Bridge() {
    leave();
    drop_session();
  }

  void run() {
    watch_status();
    if (!join() && !session_) return;  // nothing could ever bring the bus back
    serve();
  }

 private:
  // --- connection and registration -------------------------------------------------------

  // The desktop's accessibility switches (org.a11y.Status on the bus launcher's object): read
  // once, on this thread after the first frame, then followed through PropertiesChanged. A
  // switch turned on while the application is off the accessibility bus brings it back (the
  // bus went away earlier, or was not there); both turned off take it off the bus, so no tree
  // is built for nobody. Without a session bus there is nothing to follow. Only the launcher
  // may flip the switches: the match names it as sender, which the bus daemon resolves to the
  // current owner of the name, so any other peer emitting the same signal is not heard.
  void watch_status() {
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

  void drop_session() {
    status_match_.reset();  // the match belongs to the connection
    session_.reset();
  }

  bool read_flags(const std::map<std::string, sdbus::Variant>& flags) {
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
  void status_changed(const std::map<std::string, sdbus::Variant>& changed) {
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
  bool join() {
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
      export_root();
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
  void leave() {
    shared_->active = false;
    clients_.clear();
    if (bus_ && socket_proxy_ && !embedded_registry_.empty()) {
      try {
        socket_proxy_->callMethod("Unembed")
            .onInterface("org.a11y.atspi.Socket")
            .withArguments(ref(kAppRoot))
            .dontExpectReply();
      } catch (const sdbus::Error&) {
      }
    }
    // Objects and matches go before the connection they belong to.
    calls_match_.reset();
    exported_.clear();
    registry_proxy_.reset();
    socket_proxy_.reset();
    bus_proxy_.reset();
    cache_.reset();
    root_.reset();
    bus_.reset();
    const bool focused = tree_.window_active;
    tree_ = A11yPublishedTree{};
    tree_.window_active = focused;
    tree_.root = 0;  // nothing published yet
    listeners_.clear();
    seen_registry_.clear();
    embedded_registry_.clear();
    embedding_ = false;
    app_id_ = 0;
    desktop_ = Ref{std::string{}, sdbus::ObjectPath(kNullPath)};
  }

  // The registry can restart (a crash, a session restart of at-spi): the new one knows
  // nothing of us, so each new owner of its name, or its Available signal, makes us embed
  // again. Neither needs polling.
  void watch_registry() {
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
          if (m) registry_seen(m->getSender());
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
  void registry_seen(const std::string& owner) {
    seen_registry_ = owner;
    if (owner.empty()) {
      // Its listeners went with it; a new registry tells us of those that register again.
      listeners_.clear();
      update_active();
      return;
    }
    if (!embedding_ && owner != embedded_registry_) embed();
  }

  void embed() {
    embedding_ = true;
    // The registry calls back (to set our Id) before it answers: never wait for it here.
    socket_proxy_->callMethodAsync("Embed")
        .onInterface("org.a11y.atspi.Socket")
        .withTimeout(std::chrono::seconds(10))
        .withArguments(ref(kAppRoot))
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
          desktop_ = desktop;
          // The desktop's reference carries the registry's unique name.
          const std::string& by = desktop.get<0>();
          embedded_registry_ = !by.empty() && by[0] == ':' ? by : seen_registry_;
          embedded();
          // A restart while the call was on its way: the registry that answered is gone.
          if (!seen_registry_.empty() && seen_registry_ != embedded_registry_) embed();
        });
  }

  void embedded() {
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

  // --- who needs the tree ------------------------------------------------------------------

  // An assistive technology needs the tree while it listens to events (its listeners are
  // registered with the registry) or while it is on the bus after calling us (a client that
  // only reads). Only then does the loop build one after every frame; the moment one appears,
  // the loop is asked for a tree at once.
  void update_active() {
    const bool wanted = !listeners_.empty() || !clients_.empty();
    if (wanted == shared_->active) return;
    shared_->active = wanted;
    if (wanted && config_.request_tree) config_.request_tree();
  }

  // A method call reaching us, before it is answered. The first call of a peer makes it a
  // client; when nobody needed the tree until then, what was published may be long out of
  // date, so the call waits for the window's tree as it is now. The registry setting our id
  // while we embed is no client.
  void client_call(sdbus::Message& m) {
    const std::string sender = m.getSender();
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

  void await_tree() {
    std::optional<A11yTreeUpdate> tree;
    {
      std::unique_lock<std::mutex> lock(shared_->mu);
      shared_->tree_cv.wait_for(lock, kTreeWait,
                                [&] { return shared_->tree.has_value() || shared_->stop; });
      tree.swap(shared_->tree);
    }
    if (tree) publish(std::move(*tree));
  }

  // Waits on the accessibility bus (while on it), the session bus (the switches) and the
  // loop's wake-ups, all on this thread.
  void serve() {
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
          if (tree && bus_) publish(std::move(*tree));
          if (focus) window_focus(*focus);
        } catch (const sdbus::Error& e) {
          lost(e.getMessage());
        }
      }
    }
  }

  // Handles what waits on a connection; false when the connection failed.
  bool drain(const std::unique_ptr<sdbus::IConnection>& c) {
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
  void lost(const std::string& why) {
    if (!bus_) return;
    leave();
    log_note("a11y", "accessibility bus lost ({}); going on without it", why);
  }

  // --- publication -------------------------------------------------------------------------

  void publish(A11yTreeUpdate update) {
    A11yPublishedTree next = publish_tree(std::move(update), tree_.window_active);
    const bool first = tree_.nodes.empty();
    auto events = atspi_events(tree_, next);

    // References of removed children are taken while their entries still exist.
    std::vector<std::pair<AtspiEvent, Ref>> sent;
    sent.reserve(events.size());
    for (auto& e : events) {
      Ref removed = e.kind == AtspiEvent::Kind::ChildRemoved ? path_ref(e.child) : Ref{};
      sent.emplace_back(std::move(e), std::move(removed));
    }

    for (auto it = exported_.begin(); it != exported_.end();) {
      const auto* n = next.find(it->first);
      if (!n || atspi_interfaces(n->node) != it->second.interfaces)
        it = exported_.erase(it);
      else
        ++it;
    }
    // A node gets its path now and its object when a client is first handed a reference to
    // it (see ref): a tree nobody asks about costs no objects on the bus.
    for (const auto& [id, p] : next.nodes)
      if (!exported_.count(id))
        exported_.emplace(id, Exported{next_serial_++, atspi_interfaces(p.node), nullptr});
    tree_ = std::move(next);

    if (first && tree_.find(tree_.root) && wanted("Object", "ChildrenChanged", "add"))
      emit(kAppRoot, "Object", "ChildrenChanged", "add", 0, 0, sdbus::Variant(ref(tree_.root)));
    for (auto& [e, child] : sent) send(e, child);
  }

  void window_focus(bool active) {
    if (tree_.window_active == active) return;
    tree_.window_active = active;
    if (!tree_.find(tree_.root)) return;
    send({active ? AtspiEvent::Kind::WindowActivate : AtspiEvent::Kind::WindowDeactivate,
          tree_.root},
         {});
    send({AtspiEvent::Kind::StateChanged, tree_.root, "active", active ? 1 : 0}, {});
  }

  void send(const AtspiEvent& e, const Ref& removed) {
    using K = AtspiEvent::Kind;
    const sdbus::Variant none(std::string{});
    switch (e.kind) {
      case K::ChildAdded:
        if (wanted("Object", "ChildrenChanged", "add"))
          emit(e.node, "Object", "ChildrenChanged", "add", e.detail1, 0,
               sdbus::Variant(ref(e.child)));
        break;
      case K::ChildRemoved:
        emit(e.node, "Object", "ChildrenChanged", "remove", e.detail1, 0, sdbus::Variant(removed));
        break;
      case K::StateChanged:
        emit(e.node, "Object", "StateChanged", e.name, e.detail1, 0, none);
        break;
      case K::NameChanged:
        emit(e.node, "Object", "PropertyChange", "accessible-name", 0, 0, sdbus::Variant(e.text));
        break;
      case K::ValueChanged:
        emit(e.node, "Object", "PropertyChange", "accessible-value", 0, 0, sdbus::Variant(e.value));
        break;
      case K::TextInserted:
        emit(e.node, "Object", "TextChanged", "insert", e.detail1, e.detail2,
             sdbus::Variant(e.text));
        break;
      case K::TextDeleted:
        emit(e.node, "Object", "TextChanged", "delete", e.detail1, e.detail2,
             sdbus::Variant(e.text));
        break;
      case K::CaretMoved:
        emit(e.node, "Object", "TextCaretMoved", "", e.detail1, 0, none);
        break;
      case K::Focus:
        emit(e.node, "Focus", "Focus", "", 0, 0, none);
        break;
      case K::WindowActivate:
        emit(e.node, "Window", "Activate", "", 0, 0, none);
        break;
      case K::WindowDeactivate:
        emit(e.node, "Window", "Deactivate", "", 0, 0, none);
        break;
    }
  }

  // Whether some listener asked for the event.
  bool wanted(const std::string& event_class, const std::string& member,
              const std::string& detail) const {
    for (const auto& l : listeners_)
      if (atspi_listener_matches(l.second, event_class, member, detail)) return true;
    return false;
  }

  // Sends one event when some listener asked for it.
  void emit(std::uint64_t id, const std::string& event_class, const std::string& member,
            const std::string& detail, std::int32_t d1, std::int32_t d2,
            const sdbus::Variant& any) {
    if (!wanted(event_class, member, detail)) return;
    sdbus::IObject* object = id == kAppRoot ? root_.get() : nullptr;
    if (!object) object = exported_object(id);
    if (!object) return;
    auto signal = object->createSignal("org.a11y.atspi.Event." + event_class, member);
    signal << detail << d1 << d2 << any << std::map<std::string, sdbus::Variant>{};
    object->emitSignal(signal);
  }

  // --- lookups -----------------------------------------------------------------------------

  // The reference handed to a client: the node's object is on the bus from then on.
  Ref ref(std::uint64_t id) {
    if (id != kAppRoot) exported_object(id);
    return path_ref(id);
  }

  // The reference without putting the object on the bus (for a node on its way out).
  Ref path_ref(std::uint64_t id) const {
    if (id == kAppRoot) return Ref{unique_name_, sdbus::ObjectPath(kRootPath)};
    auto it = exported_.find(id);
    if (it == exported_.end()) return Ref{std::string{}, sdbus::ObjectPath(kNullPath)};
    return Ref{unique_name_, sdbus::ObjectPath(kNodePrefix + std::to_string(it->second.serial))};
  }

  const A11yNode& node(std::uint64_t id) const {
    const auto* p = tree_.find(id);
    if (!p) throw sdbus::Error("org.freedesktop.DBus.Error.UnknownObject", "the object has gone");
    return p->node;
  }

  std::vector<std::uint64_t> children(std::uint64_t id) const {
    if (id == kAppRoot) {
      if (tree_.find(tree_.root)) return {tree_.root};
      return {};
    }
    return node(id).children;
  }

  std::uint64_t parent(std::uint64_t id) const {
    const auto* p = tree_.find(id);
    return p ? p->parent : kAppRoot;
  }

  std::string name(std::uint64_t id) const {
    if (id == kAppRoot) return config_.app_name;
    const A11yNode& n = node(id);
    if (n.role == A11yRole::TextRun) return {};
    return n.label.value_or("");
  }

  std::uint32_t role(std::uint64_t id) const {
    return id == kAppRoot ? std::uint32_t{ATSPI_ROLE_APPLICATION} : atspi_role(node(id));
  }

  std::string role_name(std::uint64_t id) const {
    return id == kAppRoot ? "application" : atspi_role_name(node(id));
  }

  std::uint32_t interfaces(std::uint64_t id) const {
    return id == kAppRoot ? kAtspiAccessible : atspi_interfaces(node(id));
  }

  std::vector<std::string> interface_names(std::uint64_t id) const {
    auto names = atspi_interface_names(interfaces(id));
    if (id == kAppRoot) names.emplace_back(kApplication);
    return names;
  }

  std::vector<std::uint32_t> states(std::uint64_t id) const {
    if (id == kAppRoot) return {0, 0};
    auto w = atspi_states(tree_, id);
    return {w[0], w[1]};
  }

  std::int32_t index_in_parent(std::uint64_t id) const {
    if (id == kAppRoot) return -1;
    if (id == tree_.root) return 0;
    const auto* p = tree_.find(id);
    return p ? p->index_in_parent : -1;
  }

  // (x, y, w, h) in window coordinates; screen coordinates are the same on Wayland, where a
  // window does not learn where it is.
  Extents extents(std::uint64_t id, std::uint32_t coord) const {
    const A11yBounds& b = node(id).bounds;
    double x = b.x0, y = b.y0;
    if (coord == 2) {  // relative to the parent
      if (const auto* p = tree_.find(parent(id))) {
        x -= p->node.bounds.x0;
        y -= p->node.bounds.y0;
      }
    }
    return Extents{static_cast<std::int32_t>(std::lround(x)),
                   static_cast<std::int32_t>(std::lround(y)),
                   static_cast<std::int32_t>(std::lround(b.x1 - b.x0)),
                   static_cast<std::int32_t>(std::lround(b.y1 - b.y0))};
  }

  bool contains(std::uint64_t id, std::int32_t x, std::int32_t y, std::uint32_t coord) const {
    Extents e = extents(id, coord);
    return x >= e.get<0>() && y >= e.get<1>() && x < e.get<0>() + e.get<2>() &&
           y < e.get<1>() + e.get<3>();
  }

  Ref at_point(std::uint64_t id, std::int32_t x, std::int32_t y, std::uint32_t coord) {
    if (coord == 2) {
      const A11yBounds& b = node(id).bounds;
      x += static_cast<std::int32_t>(std::lround(b.x0));
      y += static_cast<std::int32_t>(std::lround(b.y0));
    }
    std::optional<std::uint64_t> hit;
    std::uint64_t at = id;
    for (bool deeper = true; deeper;) {
      deeper = false;
      const auto& kids = node(at).children;
      for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (contains(*it, x, y, 0)) {
          hit = at = *it;
          deeper = true;
          break;
        }
    }
    return hit ? ref(*hit) : Ref{std::string{}, sdbus::ObjectPath(kNullPath)};
  }

  void request(A11yAction action, std::uint64_t id,
               std::variant<std::monostate, std::string, double, A11yTextRange> data = {}) const {
    if (config_.actions) config_.actions->send({action, id, std::move(data)});
  }

  // Brings a node holding text into view: the field itself for its text run.
  bool scroll_text_into_view(std::uint64_t id) const {
    const A11yNode& n = node(id);
    const std::uint64_t target = n.role == A11yRole::TextRun ? parent(id) : id;
    if (target == kAppRoot || target == tree_.root) return false;
    request(A11yAction::ScrollIntoView, target);
    return true;
  }

  A11yAction action_at(std::uint64_t id, std::int32_t i) const {
    auto actions = atspi_actions(node(id));
    if (i < 0 || static_cast<std::size_t>(i) >= actions.size())
      throw sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs", "no action at that index");
    return actions[static_cast<std::size_t>(i)];
  }

  const std::string& text(std::uint64_t id) const { return atspi_text(node(id)); }

  std::string slice(std::uint64_t id, std::int32_t start, std::int32_t end) const {
    const std::string& t = text(id);
    auto n = static_cast<std::int32_t>(utf8_length(t));
    if (end < 0 || end > n) end = n;
    start = std::clamp(start, 0, n);
    if (end <= start) return {};
    std::size_t b0 = utf8_offset(t, static_cast<std::size_t>(start));
    std::size_t b1 = utf8_offset(t, static_cast<std::size_t>(end));
    return t.substr(b0, b1 - b0);
  }

  // A character at the offset for the character boundary; the whole text (one line) for the
  // others.
  std::tuple<std::string, std::int32_t, std::int32_t> text_at(std::uint64_t id, std::int32_t offset,
                                                              std::uint32_t boundary) const {
    auto n = static_cast<std::int32_t>(utf8_length(text(id)));
    if (boundary == 0) {
      if (offset < 0 || offset >= n) return {std::string{}, offset, offset};
      return {slice(id, offset, offset + 1), offset, offset + 1};
    }
    return {slice(id, 0, n), 0, n};
  }

  // --- exported objects --------------------------------------------------------------------

  void export_root() {
    root_ = sdbus::createObject(*bus_, kRootPath);
    register_accessible(*root_, kAppRoot);
    root_->registerProperty("ToolkitName").onInterface(kApplication).withGetter([] {
      return std::string("fenra");
    });
    root_->registerProperty("Version").onInterface(kApplication).withGetter([] {
      return std::string("0.1");
    });
    root_->registerProperty("ToolkitVersion").onInterface(kApplication).withGetter([] {
      return std::string("0.1");
    });
    root_->registerProperty("AtspiVersion").onInterface(kApplication).withGetter([] {
      return std::string("2.1");
    });
    root_->registerProperty("Id")
        .onInterface(kApplication)
        .withGetter([this] { return app_id_; })
        .withSetter([this](const std::int32_t& id) { app_id_ = id; });
    root_->registerMethod("GetLocale").onInterface(kApplication).implementedAs([](std::uint32_t) {
      return std::string("C.UTF-8");
    });
    root_->finishRegistration();

    cache_ = sdbus::createObject(*bus_, kCachePath);
    cache_->registerMethod("GetItems").onInterface(kCache).implementedAs([this] {
      std::vector<CacheItem> items;
      items.reserve(tree_.nodes.size() + 1);
      items.push_back(cache_item(kAppRoot));
      for (const auto& [id, p] : tree_.nodes) items.push_back(cache_item(id));
      return items;
    });
    cache_->registerSignal("AddAccessible").onInterface(kCache).withParameters<CacheItem>();
    cache_->registerSignal("RemoveAccessible").onInterface(kCache).withParameters<Ref>();
    cache_->finishRegistration();
  }

  CacheItem cache_item(std::uint64_t id) {
    Ref parent_ref =
        id == kAppRoot ? Ref{std::string{}, sdbus::ObjectPath(kNullPath)} : ref(parent(id));
    return CacheItem{ref(id),
                     ref(kAppRoot),
                     parent_ref,
                     index_in_parent(id),
                     static_cast<std::int32_t>(children(id).size()),
                     interface_names(id),
                     name(id),
                     role(id),
                     std::string{},
                     states(id)};
  }

  // The node's object, put on the bus at its path the first time it is needed; none for a
  // node that is not in the tree.
  sdbus::IObject* exported_object(std::uint64_t id) {
    auto it = exported_.find(id);
    if (it == exported_.end()) return nullptr;
    auto& e = it->second;
    if (e.object) return e.object.get();
    const std::uint32_t mask = e.interfaces;
    e.object = sdbus::createObject(*bus_, kNodePrefix + std::to_string(e.serial));
    auto& o = *e.object;
    register_accessible(o, id);
    register_component(o, id);
    if (mask & kAtspiAction) register_action(o, id);
    if (mask & kAtspiValue) register_value(o, id);
    if (mask & kAtspiText) register_text(o, id);
    if (mask & kAtspiEditableText) register_editable_text(o, id);
    o.finishRegistration();
    return &o;
  }

  void register_accessible(sdbus::IObject& o, std::uint64_t id) {
    o.registerProperty("Name").onInterface(kAccessible).withGetter([this, id] { return name(id); });
    o.registerProperty("Description").onInterface(kAccessible).withGetter([] {
      return std::string{};
    });
    o.registerProperty("Parent").onInterface(kAccessible).withGetter([this, id] {
      return id == kAppRoot ? desktop_ : ref(parent(id));
    });
    o.registerProperty("ChildCount").onInterface(kAccessible).withGetter([this, id] {
      return static_cast<std::int32_t>(children(id).size());
    });
    o.registerProperty("Locale").onInterface(kAccessible).withGetter([] {
      return std::string("C.UTF-8");
    });
    o.registerProperty("AccessibleId").onInterface(kAccessible).withGetter([] {
      return std::string{};
    });
    o.registerMethod("GetChildAtIndex")
        .onInterface(kAccessible)
        .implementedAs([this, id](std::int32_t i) {
          auto kids = children(id);
          if (i < 0 || static_cast<std::size_t>(i) >= kids.size()) throw unknown_child();
          return ref(kids[static_cast<std::size_t>(i)]);
        });
    o.registerMethod("GetChildren").onInterface(kAccessible).implementedAs([this, id] {
      std::vector<Ref> out;
      for (auto c : children(id)) out.push_back(ref(c));
      return out;
    });
    o.registerMethod("GetIndexInParent").onInterface(kAccessible).implementedAs([this, id] {
      return index_in_parent(id);
    });
    o.registerMethod("GetRelationSet").onInterface(kAccessible).implementedAs([] {
      return std::vector<sdbus::Struct<std::uint32_t, std::vector<Ref>>>{};
    });
    o.registerMethod("GetRole").onInterface(kAccessible).implementedAs([this, id] {
      return role(id);
    });
    o.registerMethod("GetRoleName").onInterface(kAccessible).implementedAs([this, id] {
      return role_name(id);
    });
    o.registerMethod("GetLocalizedRoleName").onInterface(kAccessible).implementedAs([this, id] {
      return role_name(id);
    });
    o.registerMethod("GetState").onInterface(kAccessible).implementedAs([this, id] {
      return states(id);
    });
    o.registerMethod("GetAttributes").onInterface(kAccessible).implementedAs([] {
      return Attributes{{"toolkit", "fenra"}};
    });
    o.registerMethod("GetApplication").onInterface(kAccessible).implementedAs([this] {
      return ref(kAppRoot);
    });
    o.registerMethod("GetInterfaces").onInterface(kAccessible).implementedAs([this, id] {
      return interface_names(id);
    });
  }

  void register_component(sdbus::IObject& o, std::uint64_t id) {
    o.registerMethod("Contains")
        .onInterface(kComponent)
        .implementedAs([this, id](std::int32_t x, std::int32_t y, std::uint32_t coord) {
          return contains(id, x, y, coord);
        });
    o.registerMethod("GetAccessibleAtPoint")
        .onInterface(kComponent)
        .implementedAs([this, id](std::int32_t x, std::int32_t y, std::uint32_t coord) {
          return at_point(id, x, y, coord);
        });
    o.registerMethod("GetExtents")
        .onInterface(kComponent)
        .implementedAs([this, id](std::uint32_t coord) { return extents(id, coord); });
    o.registerMethod("GetPosition")
        .onInterface(kComponent)
        .implementedAs([this, id](std::uint32_t coord) {
          Extents e = extents(id, coord);
          return std::tuple<std::int32_t, std::int32_t>{e.get<0>(), e.get<1>()};
        });
    o.registerMethod("GetSize").onInterface(kComponent).implementedAs([this, id] {
      Extents e = extents(id, 1);
      return std::tuple<std::int32_t, std::int32_t>{e.get<2>(), e.get<3>()};
    });
    o.registerMethod("GetLayer").onInterface(kComponent).implementedAs([this, id] {
      A11yRole r = node(id).role;
      return std::uint32_t{r == A11yRole::Window ? 7u : r == A11yRole::Dialog ? 5u : 3u};
    });
    o.registerMethod("GetMDIZOrder").onInterface(kComponent).implementedAs([] {
      return std::int16_t{-1};
    });
    o.registerMethod("GrabFocus").onInterface(kComponent).implementedAs([this, id] {
      const auto& actions = node(id).actions;
      if (std::find(actions.begin(), actions.end(), A11yAction::Focus) == actions.end())
        return false;
      request(A11yAction::Focus, id);
      return true;
    });
    o.registerMethod("GetAlpha").onInterface(kComponent).implementedAs([] { return 1.0; });
    o.registerMethod("SetExtents")
        .onInterface(kComponent)
        .implementedAs([](std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t) {
          return false;
        });
    o.registerMethod("SetPosition")
        .onInterface(kComponent)
        .implementedAs([](std::int32_t, std::int32_t, std::uint32_t) { return false; });
    o.registerMethod("SetSize")
        .onInterface(kComponent)
        .implementedAs([](std::int32_t, std::int32_t) { return false; });
    o.registerMethod("ScrollTo").onInterface(kComponent).implementedAs([this, id](std::uint32_t) {
      request(A11yAction::ScrollIntoView, id);
      return true;
    });
    o.registerMethod("ScrollToPoint")
        .onInterface(kComponent)
        .implementedAs([this, id](std::uint32_t, std::int32_t, std::int32_t) {
          request(A11yAction::ScrollIntoView, id);
          return true;
        });
  }

  void register_action(sdbus::IObject& o, std::uint64_t id) {
    o.registerProperty("NActions").onInterface(kAction).withGetter([this, id] {
      return static_cast<std::int32_t>(atspi_actions(node(id)).size());
    });
    auto name_of = [this, id](std::int32_t i) {
      return std::string(a11y_action_name(action_at(id, i)));
    };
    o.registerMethod("GetName").onInterface(kAction).implementedAs(name_of);
    o.registerMethod("GetLocalizedName").onInterface(kAction).implementedAs(name_of);
    o.registerMethod("GetDescription")
        .onInterface(kAction)
        .implementedAs([this, id](std::int32_t i) {
          (void)action_at(id, i);
          return std::string{};
        });
    o.registerMethod("GetKeyBinding")
        .onInterface(kAction)
        .implementedAs([this, id](std::int32_t i) {
          (void)action_at(id, i);
          return std::string{};
        });
    o.registerMethod("GetActions").onInterface(kAction).implementedAs([this, id] {
      std::vector<sdbus::Struct<std::string, std::string, std::string>> out;
      for (auto a : atspi_actions(node(id)))
        out.emplace_back(std::string(a11y_action_name(a)), std::string{}, std::string{});
      return out;
    });
    // Accepted at once; the loop carries it out on its next turn.
    o.registerMethod("DoAction").onInterface(kAction).implementedAs([this, id](std::int32_t i) {
      request(action_at(id, i), id);
      return true;
    });
  }

  void register_value(sdbus::IObject& o, std::uint64_t id) {
    o.registerProperty("MinimumValue").onInterface(kValue).withGetter([this, id] {
      return node(id).min_numeric_value.value_or(0.0);
    });
    o.registerProperty("MaximumValue").onInterface(kValue).withGetter([this, id] {
      return node(id).max_numeric_value.value_or(1.0);
    });
    o.registerProperty("MinimumIncrement").onInterface(kValue).withGetter([this, id] {
      return node(id).numeric_value_step.value_or(0.0);
    });
    o.registerProperty("CurrentValue")
        .onInterface(kValue)
        .withGetter([this, id] { return node(id).numeric_value.value_or(0.0); })
        .withSetter([this, id](const double& v) {
          const auto& actions = node(id).actions;
          if (std::find(actions.begin(), actions.end(), A11yAction::SetValue) == actions.end())
            throw sdbus::Error("org.freedesktop.DBus.Error.PropertyReadOnly",
                               "this value cannot be set");
          if (!std::isfinite(v))
            throw sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs", "not a finite number");
          request(A11yAction::SetValue, id, v);
        });
  }

  void register_text(sdbus::IObject& o, std::uint64_t id) {
    using I = std::int32_t;
    using U = std::uint32_t;
    o.registerProperty("CharacterCount").onInterface(kText).withGetter([this, id] {
      return static_cast<I>(utf8_length(text(id)));
    });
    o.registerProperty("CaretOffset").onInterface(kText).withGetter([this, id] {
      return atspi_caret(node(id));
    });
    o.registerMethod("GetText").onInterface(kText).implementedAs(
        [this, id](I start, I end) { return slice(id, start, end); });
    auto at = [this, id](I offset, U boundary) { return text_at(id, offset, boundary); };
    o.registerMethod("GetStringAtOffset").onInterface(kText).implementedAs(at);
    o.registerMethod("GetTextAtOffset").onInterface(kText).implementedAs(at);
    o.registerMethod("GetTextBeforeOffset")
        .onInterface(kText)
        .implementedAs(
            [this, id](I offset, U boundary) { return text_at(id, offset - 1, boundary); });
    o.registerMethod("GetTextAfterOffset")
        .onInterface(kText)
        .implementedAs(
            [this, id](I offset, U boundary) { return text_at(id, offset + 1, boundary); });
    o.registerMethod("GetCharacterAtOffset").onInterface(kText).implementedAs([this, id](I offset) {
      std::string c = slice(id, offset, offset + 1);
      if (c.empty()) return I{0};
      // Decode the one code point.
      auto b = [&](std::size_t i) { return static_cast<unsigned char>(c[i]); };
      I cp = b(0);
      if (c.size() == 2) cp = ((b(0) & 0x1f) << 6) | (b(1) & 0x3f);
      if (c.size() == 3) cp = ((b(0) & 0x0f) << 12) | ((b(1) & 0x3f) << 6) | (b(2) & 0x3f);
      if (c.size() == 4)
        cp = ((b(0) & 0x07) << 18) | ((b(1) & 0x3f) << 12) | ((b(2) & 0x3f) << 6) | (b(3) & 0x3f);
      return cp;
    });
    o.registerMethod("SetCaretOffset").onInterface(kText).implementedAs([](I) { return false; });
    o.registerMethod("GetAttributeValue")
        .onInterface(kText)
        .implementedAs([](I, const std::string&) { return std::string{}; });
    o.registerMethod("GetAttributes").onInterface(kText).implementedAs([this, id](I) {
      return std::tuple<Attributes, I, I>{{}, 0, static_cast<I>(utf8_length(text(id)))};
    });
    o.registerMethod("GetAttributeRun").onInterface(kText).implementedAs([this, id](I, bool) {
      return std::tuple<Attributes, I, I>{{}, 0, static_cast<I>(utf8_length(text(id)))};
    });
    o.registerMethod("GetDefaultAttributes").onInterface(kText).implementedAs([] {
      return Attributes{};
    });
    o.registerMethod("GetDefaultAttributeSet").onInterface(kText).implementedAs([] {
      return Attributes{};
    });
    o.registerMethod("GetCharacterExtents")
        .onInterface(kText)
        .implementedAs([this, id](I, U coord) {
          Extents e = extents(id, coord);
          return std::tuple<I, I, I, I>{e.get<0>(), e.get<1>(), e.get<2>(), e.get<3>()};
        });
    o.registerMethod("GetRangeExtents").onInterface(kText).implementedAs([this, id](I, I, U coord) {
      Extents e = extents(id, coord);
      return std::tuple<I, I, I, I>{e.get<0>(), e.get<1>(), e.get<2>(), e.get<3>()};
    });
    o.registerMethod("GetOffsetAtPoint").onInterface(kText).implementedAs([](I, I, U) {
      return I{-1};
    });
    o.registerMethod("GetNSelections").onInterface(kText).implementedAs([] { return I{0}; });
    o.registerMethod("GetSelection").onInterface(kText).implementedAs([this, id](I) {
      I caret = atspi_caret(node(id));
      return std::tuple<I, I>{caret, caret};
    });
    o.registerMethod("AddSelection").onInterface(kText).implementedAs([](I, I) { return false; });
    o.registerMethod("RemoveSelection").onInterface(kText).implementedAs([](I) { return false; });
    o.registerMethod("SetSelection").onInterface(kText).implementedAs([](I, I, I) {
      return false;
    });
    o.registerMethod("GetBoundedRanges").onInterface(kText).implementedAs([](I, I, I, I, U, U, U) {
      return std::vector<sdbus::Struct<I, I, std::string, sdbus::Variant>>{};
    });
    // The text shows whole in its field: showing the field shows any part of it.
    o.registerMethod("ScrollSubstringTo").onInterface(kText).implementedAs([this, id](I, I, U) {
      return scroll_text_into_view(id);
    });
    o.registerMethod("ScrollSubstringToPoint")
        .onInterface(kText)
        .implementedAs([this, id](I, I, U, I, I) { return scroll_text_into_view(id); });
  }

  // Edits go to the loop as requests, carried out there against the text the field holds
  // then; the reply only says the request was taken. A password field's content never leaves
  // it: copying and cutting are refused, while replacing, inserting, deleting and pasting
  // (which reveal nothing) are allowed, as for a user at the keyboard.
  void register_editable_text(sdbus::IObject& o, std::uint64_t id) {
    using I = std::int32_t;
    constexpr const char* kEditable = "org.a11y.atspi.EditableText";
    // A position before the text means its end, as for a range's end.
    auto at_or_end = [](I position) {
      return position < 0 ? std::numeric_limits<I>::max() : position;
    };
    o.registerMethod("SetTextContents")
        .onInterface(kEditable)
        .implementedAs([this, id](const std::string& text) {
          (void)node(id);
          request(A11yAction::SetValue, id, text);
          return true;
        });
    o.registerMethod("InsertText")
        .onInterface(kEditable)
        .implementedAs([this, id, at_or_end](I position, const std::string& text, I length) {
          (void)node(id);
          std::string inserted = text;
          // The length caps the text, in characters.
          if (length >= 0 && static_cast<std::size_t>(length) < utf8_length(text))
            inserted.resize(utf8_offset(text, static_cast<std::size_t>(length)));
          const I at = at_or_end(position);
          request(A11yAction::ReplaceText, id, A11yTextRange{at, at, inserted});
          return true;
        });
    o.registerMethod("DeleteText").onInterface(kEditable).implementedAs([this, id](I start, I end) {
      (void)node(id);
      request(A11yAction::ReplaceText, id, A11yTextRange{start, end, {}});
      return true;
    });
    o.registerMethod("CopyText").onInterface(kEditable).implementedAs([this, id](I start, I end) {
      if (!node(id).password) request(A11yAction::CopyText, id, A11yTextRange{start, end, {}});
    });
    o.registerMethod("CutText").onInterface(kEditable).implementedAs([this, id](I start, I end) {
      if (node(id).password) return false;
      request(A11yAction::CutText, id, A11yTextRange{start, end, {}});
      return true;
    });
    o.registerMethod("PasteText")
        .onInterface(kEditable)
        .implementedAs([this, id, at_or_end](I position) {
          (void)node(id);
          const I at = at_or_end(position);
          request(A11yAction::PasteText, id, A11yTextRange{at, at, {}});
          return true;
        });
  }

  struct Exported {
    std::uint64_t serial = 0;
    std::uint32_t interfaces = 0;
    std::unique_ptr<sdbus::IObject> object;  // none until a client is handed the reference
  };

  AtspiBridgeConfig config_;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<sdbus::IConnection> session_;  // where the switches are followed
  sdbus::Slot status_match_;
  bool is_enabled_ = false;
  bool screen_reader_enabled_ = false;
  enum class StatusAction { None, Join, Leave } status_action_ = StatusAction::None;
  std::unique_ptr<sdbus::IConnection> bus_;  // the accessibility bus, while on it
  std::string unique_name_;
  sdbus::Slot calls_match_;
  std::set<std::string> clients_;  // peers that called us and are still on the bus
  std::unique_ptr<sdbus::IObject> root_;
  std::unique_ptr<sdbus::IObject> cache_;
  std::unique_ptr<sdbus::IProxy> socket_proxy_;
  std::unique_ptr<sdbus::IProxy> registry_proxy_;
  std::unique_ptr<sdbus::IProxy> bus_proxy_;
  std::string seen_registry_;      // the registry's owner as the bus last told us
  std::string embedded_registry_;  // the registry we embedded with (or last tried)
  bool embedding_ = false;
  std::unordered_map<std::uint64_t, Exported> exported_;
  std::uint64_t next_serial_ = 1;
  A11yPublishedTree tree_;
  std::int32_t app_id_ = 0;
  Ref desktop_{std::string{}, sdbus::ObjectPath(kNullPath)};
  std::vector<std::pair<std::string, std::string>> listeners_;  // (bus name, event)
};

class AtspiAdapter : public A11yAdapter {
 public:
  AtspiAdapter(AtspiBridgeConfig config, bool window_focused)
      : shared_(std::make_shared<Shared>()) {
    thread_ = std::thread([config = std::move(config), shared = shared_, window_focused]() mutable {
      {
        Bridge bridge(std::move(config), shared, window_focused);
        bridge.run();
      }
      std::lock_guard<std::mutex> lock(shared->mu);
      shared->finished = true;
      shared->finished_cv.notify_all();
    });
  }

  ~AtspiAdapter() override {
    std::unique_lock<std::mutex> lock(shared_->mu);
    shared_->stop = true;
    shared_->tree_cv.notify_all();
    shared_->poke();
    // The bridge may be inside a call to a bus that does not answer: the loop does not wait
    // for it longer than a moment, and the thread owns what it still uses.
    if (shared_->finished_cv.wait_for(lock, std::chrono::milliseconds(200),
                                      [&] { return shared_->finished; })) {
      lock.unlock();
      thread_.join();
    } else {
      lock.unlock();
      thread_.detach();
    }
  }

  void update_if_active(const std::function<A11yTreeUpdate()>& build) override {
    if (!shared_->active) return;
    A11yTreeUpdate tree = build();
    {
      std::lock_guard<std::mutex> lock(shared_->mu);
      shared_->tree = std::move(tree);
    }
    shared_->tree_cv.notify_all();
    shared_->poke();
  }

  void set_window_focus(bool focused) override {
    {
      std::lock_guard<std::mutex> lock(shared_->mu);
      shared_->window_focus = focused;
    }
    shared_->poke();
  }

 private:
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<A11yAdapter> start_atspi_bridge(AtspiBridgeConfig config, bool window_focused) {
  return std::make_unique<AtspiAdapter>(std::move(config), window_focused);
}

}  // namespace fenra
