// The published tree on the accessibility bus: paths, objects made on first reference, the
// application object, the cache, and the events between one tree and the next.
#include "a11y/atspi_objects.h"

#include <atspi/atspi-constants.h>

#include "a11y/atspi_interfaces.h"

namespace fenra {

using namespace atspi;

// The listeners are held by reference, so wanted() sees each registration and removal the session
// makes without being told. The window's focus is the only part of the tree known before the first
// publish.
AtspiObjects::AtspiObjects(std::string app_name, std::shared_ptr<A11yActionSink> actions,
                           const AtspiListeners& listeners, bool window_focused)
    : app_name_(std::move(app_name)), actions_(std::move(actions)), listeners_(listeners) {
  tree_.window_active = window_focused;
  tree_.root = 0;  // nothing published yet
}

// The unique name is stored before anything is exported because every reference built by path_ref
// carries it. Attach must precede publish and ref, since export_root and exported_object
// dereference bus_.
void AtspiObjects::attach(sdbus::IConnection& bus, std::string unique_name) {
  bus_ = &bus;
  unique_name_ = std::move(unique_name);
  export_root();
}

void AtspiObjects::detach() {
  // Objects go before the connection they belong to.
  exported_.clear();
  cache_.reset();
  root_.reset();
  bus_ = nullptr;
  // Only the focus survives, because publish_tree is handed tree_.window_active. A later attach
  // and publish then start with the window's real activation.
  const bool focused = tree_.window_active;
  tree_ = A11yPublishedTree{};
  tree_.window_active = focused;
  tree_.root = 0;  // nothing published yet
  // A new registry sets the Id again through the setter registered in export_root.
  app_id_ = 0;
  desktop_ = Ref{std::string{}, sdbus::ObjectPath(kNullPath)};
}

void AtspiObjects::publish(A11yTreeUpdate update) {
  A11yPublishedTree next = publish_tree(std::move(update), tree_.window_active);
  // An empty node map means nothing has been published since construction or detach. The root's
  // arrival under the application object is then announced once, below.
  const bool first = tree_.nodes.empty();
  auto events = atspi_events(tree_, next);

  // References of removed children are taken while their entries still exist.
  std::vector<std::pair<AtspiEvent, Ref>> sent;
  sent.reserve(events.size());
  for (auto& e : events) {
    Ref removed = e.kind == AtspiEvent::Kind::ChildRemoved ? path_ref(e.child) : Ref{};
    sent.emplace_back(std::move(e), std::move(removed));
  }

  // An entry is dropped, and its bus object destroyed, when its node left or its interface mask
  // changed. The loop below re-adds a changed node with a fresh serial. For example, node 42 at
  // serial 7 that gains Text becomes serial 12, so old references to the path ending in 7 stop
  // resolving. Serials only grow, so a path is never reused.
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
  // The new tree is installed before any event goes out, so references and getters answered during
  // the emits describe the tree the events lead to.
  tree_ = std::move(next);

  // Only the first publish reports the root as the application's child, at index 0. Later trees
  // keep the same root under the application.
  if (first && tree_.find(tree_.root) && wanted("Object", "ChildrenChanged", "add"))
    emit(kAppRoot, "Object", "ChildrenChanged", "add", 0, 0, sdbus::Variant(ref(tree_.root)));
  // Events go out in the order atspi_events produced. Removed children carry the references
  // captured before their entries were erased.
  for (auto& [e, child] : sent) send(e, child);
}

void AtspiObjects::window_focus(bool active) {
  // A repeated value sends nothing. The flag is still stored when nothing is published, so the
  // next publish sees it, but events need a root to be sent on.
  if (tree_.window_active == active) return;
  tree_.window_active = active;
  if (!tree_.find(tree_.root)) return;
  send({active ? AtspiEvent::Kind::WindowActivate : AtspiEvent::Kind::WindowDeactivate, tree_.root},
       {});
  send({AtspiEvent::Kind::StateChanged, tree_.root, "active", active ? 1 : 0}, {});
}

atspi::Ref AtspiObjects::ref(std::uint64_t id) {
  // The application object is made in attach, so only nodes get an object created here.
  if (id != kAppRoot) exported_object(id);
  return path_ref(id);
}

atspi::Ref AtspiObjects::path_ref(std::uint64_t id) const {
  if (id == kAppRoot) return Ref{unique_name_, sdbus::ObjectPath(kRootPath)};
  auto it = exported_.find(id);
  // An id with no entry (never published or already removed) yields the null reference with an
  // empty bus name.
  if (it == exported_.end()) return Ref{std::string{}, sdbus::ObjectPath(kNullPath)};
  return Ref{unique_name_, sdbus::ObjectPath(kNodePrefix + std::to_string(it->second.serial))};
}

const A11yNode& AtspiObjects::node(std::uint64_t id) const {
  const auto* p = tree_.find(id);
  // Thrown from a method handler, this reaches the client as a D-Bus error reply instead of a
  // stale answer.
  if (!p) throw sdbus::Error("org.freedesktop.DBus.Error.UnknownObject", "the object has gone");
  return p->node;
}

std::vector<std::uint64_t> AtspiObjects::children(std::uint64_t id) const {
  if (id == kAppRoot) {
    // The application's only child is the tree's root, and only once one is published.
    if (tree_.find(tree_.root)) return {tree_.root};
    return {};
  }
  return node(id).children;
}

std::uint64_t AtspiObjects::parent(std::uint64_t id) const {
  const auto* p = tree_.find(id);
  // An id not in the tree reports the application as its parent.
  return p ? p->parent : kAppRoot;
}

std::string AtspiObjects::name(std::uint64_t id) const {
  if (id == kAppRoot) return app_name_;
  const A11yNode& n = node(id);
  // Text runs report no name even when labelled. Other nodes without a label report an empty one.
  if (n.role == A11yRole::TextRun) return {};
  return n.label.value_or("");
}

std::uint32_t AtspiObjects::role(std::uint64_t id) const {
  return id == kAppRoot ? std::uint32_t{ATSPI_ROLE_APPLICATION} : atspi_role(node(id));
}

std::string AtspiObjects::role_name(std::uint64_t id) const {
  return id == kAppRoot ? "application" : atspi_role_name(node(id));
}

std::uint32_t AtspiObjects::interfaces(std::uint64_t id) const {
  return id == kAppRoot ? kAtspiAccessible : atspi_interfaces(node(id));
}

std::vector<std::string> AtspiObjects::interface_names(std::uint64_t id) const {
  auto names = atspi_interface_names(interfaces(id));
  if (id == kAppRoot) names.emplace_back(kApplication);
  return names;
}

std::vector<std::uint32_t> AtspiObjects::states(std::uint64_t id) const {
  // The application object reports an empty state set in both words.
  if (id == kAppRoot) return {0, 0};
  auto w = atspi_states(tree_, id);
  return {w[0], w[1]};
}

std::int32_t AtspiObjects::index_in_parent(std::uint64_t id) const {
  if (id == kAppRoot) return -1;
  // The root is the application's single child, so it is index 0 whatever its stored index says.
  if (id == tree_.root) return 0;
  const auto* p = tree_.find(id);
  return p ? p->index_in_parent : -1;
}

void AtspiObjects::request(
    A11yAction action, std::uint64_t id,
    std::variant<std::monostate, std::string, double, A11yTextRange> data) const {
  // Without a sink the request is dropped without an error to the client.
  if (actions_) actions_->send({action, id, std::move(data)});
}

void AtspiObjects::send(const AtspiEvent& e, const Ref& removed) {
  using K = AtspiEvent::Kind;
  const sdbus::Variant none(std::string{});
  switch (e.kind) {
    case K::ChildAdded:
      // Checked here, before ref(), because ref puts the child's object on the bus. A removal
      // needs no such guard: its reference was captured without creating anything, and emit checks
      // the listeners.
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
      emit(e.node, "Object", "TextChanged", "insert", e.detail1, e.detail2, sdbus::Variant(e.text));
      break;
    case K::TextDeleted:
      emit(e.node, "Object", "TextChanged", "delete", e.detail1, e.detail2, sdbus::Variant(e.text));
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
bool AtspiObjects::wanted(const std::string& event_class, const std::string& member,
                          const std::string& detail) const {
  // A single matching entry from any listener is enough.
  for (const auto& l : listeners_)
    if (atspi_listener_matches(l.second, event_class, member, detail)) return true;
  return false;
}

// Sends one event when some listener asked for it.
void AtspiObjects::emit(std::uint64_t id, const std::string& event_class, const std::string& member,
                        const std::string& detail, std::int32_t d1, std::int32_t d2,
                        const sdbus::Variant& any) {
  // The check comes first because exported_object creates a node's object. An event nobody listens
  // for must not cost one.
  if (!wanted(event_class, member, detail)) return;
  sdbus::IObject* object = id == kAppRoot ? root_.get() : nullptr;
  if (!object) object = exported_object(id);
  // A node with no exported entry gets no signal.
  if (!object) return;
  auto signal = object->createSignal("org.a11y.atspi.Event." + event_class, member);
  // The body is detail, two integers, a variant and an empty property map, in that order.
  signal << detail << d1 << d2 << any << std::map<std::string, sdbus::Variant>{};
  object->emitSignal(signal);
}

void AtspiObjects::export_root() {
  root_ = sdbus::createObject(*bus_, kRootPath);
  register_accessible(*root_, *this, kAppRoot);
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
  // The registry sets Id while Embed is in progress; detach resets it to 0.
  root_->registerProperty("Id")
      .onInterface(kApplication)
      .withGetter([this] { return app_id_; })
      .withSetter([this](const std::int32_t& id) { app_id_ = id; });
  root_->registerMethod("GetLocale").onInterface(kApplication).implementedAs([](std::uint32_t) {
    return std::string("C.UTF-8");
  });
  root_->finishRegistration();

  cache_ = sdbus::createObject(*bus_, kCachePath);
  // The application comes first, then each node in map order. Each cache_item calls ref, so
  // answering GetItems puts every published node's object on the bus.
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

atspi::CacheItem AtspiObjects::cache_item(std::uint64_t id) {
  // The application's parent is left null here, not the desktop; a node's parent goes through ref
  // and gets its object too.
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
sdbus::IObject* AtspiObjects::exported_object(std::uint64_t id) {
  auto it = exported_.find(id);
  if (it == exported_.end()) return nullptr;
  auto& e = it->second;
  // An object is created once per entry; publish destroys it only by erasing the entry.
  if (e.object) return e.object.get();
  // The mask recorded with the entry still matches the node, since publish replaces entries whose
  // mask changed. For example, mask 13 (Accessible, Action, Value) registers Action and Value
  // besides the two interfaces every node gets.
  const std::uint32_t mask = e.interfaces;
  e.object = sdbus::createObject(*bus_, kNodePrefix + std::to_string(e.serial));
  auto& o = *e.object;
  register_accessible(o, *this, id);
  register_component(o, *this, id);
  if (mask & kAtspiAction) register_action(o, *this, id);
  if (mask & kAtspiValue) register_value(o, *this, id);
  if (mask & kAtspiText) register_text(o, *this, id);
  if (mask & kAtspiEditableText) register_editable_text(o, *this, id);
  o.finishRegistration();
  return &o;
}

}  // namespace fenra
