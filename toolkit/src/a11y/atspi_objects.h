#pragma once
// The published tree and its objects on the accessibility bus: the bridge keeps the last tree it
// was handed, gives each node a path, puts a node's object on the bus only once a client is
// handed a reference to it, and sends the events that lead from one published tree to the
// next. Used on the bridge thread only, between joining the bus (attach) and leaving it
// (detach).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "a11y/actions.h"
#include "a11y/atspi_model.h"
#include "a11y/atspi_wire.h"

namespace fenra {

// The events the registry's listeners asked for: (bus name, event).
using AtspiListeners = std::vector<std::pair<std::string, std::string>>;

class AtspiObjects {
 public:
  // `listeners` belongs to the caller and outlives these objects.
  AtspiObjects(std::string app_name, std::shared_ptr<A11yActionSink> actions,
               const AtspiListeners& listeners, bool window_focused);
  AtspiObjects(const AtspiObjects&) = delete;
  AtspiObjects& operator=(const AtspiObjects&) = delete;

  // Puts the application object and the cache on `bus`, known there as `unique_name`.
  void attach(sdbus::IConnection& bus, std::string unique_name);
  // Takes every object off the bus and forgets what was published, so joining again starts
  // from nothing; the window's focus is kept.
  void detach();

  void publish(A11yTreeUpdate update);
  void window_focus(bool active);
  // The desktop the registry embedded the application in: the application object's parent.
  void set_desktop(atspi::Ref desktop) { desktop_ = std::move(desktop); }
  const atspi::Ref& desktop() const { return desktop_; }

  // The reference handed to a client: the node's object is on the bus from then on.
  atspi::Ref ref(std::uint64_t id);
  // The reference without putting the object on the bus (for a node on its way out).
  atspi::Ref path_ref(std::uint64_t id) const;

  // What the interfaces answer from the published tree. `node` throws an UnknownObject error
  // for a node that is no longer there.
  const A11yPublishedTree& tree() const { return tree_; }
  const A11yNode& node(std::uint64_t id) const;
  std::vector<std::uint64_t> children(std::uint64_t id) const;
  std::uint64_t parent(std::uint64_t id) const;
  std::string name(std::uint64_t id) const;
  std::uint32_t role(std::uint64_t id) const;
  std::string role_name(std::uint64_t id) const;
  std::uint32_t interfaces(std::uint64_t id) const;
  std::vector<std::string> interface_names(std::uint64_t id) const;
  std::vector<std::uint32_t> states(std::uint64_t id) const;
  std::int32_t index_in_parent(std::uint64_t id) const;

  // Passes a client's request to the loop.
  void request(A11yAction action, std::uint64_t id,
               std::variant<std::monostate, std::string, double, A11yTextRange> data = {}) const;

 private:
  struct Exported {
    std::uint64_t serial = 0;
    std::uint32_t interfaces = 0;
    std::unique_ptr<sdbus::IObject> object;  // none until a client is handed the reference
  };

  void send(const AtspiEvent& e, const atspi::Ref& removed);
  bool wanted(const std::string& event_class, const std::string& member,
              const std::string& detail) const;
  void emit(std::uint64_t id, const std::string& event_class, const std::string& member,
            const std::string& detail, std::int32_t d1, std::int32_t d2, const sdbus::Variant& any);
  void export_root();
  atspi::CacheItem cache_item(std::uint64_t id);
  sdbus::IObject* exported_object(std::uint64_t id);

  std::string app_name_;
  std::shared_ptr<A11yActionSink> actions_;
  const AtspiListeners& listeners_;
  sdbus::IConnection* bus_ = nullptr;  // while attached
  std::string unique_name_;
  std::unique_ptr<sdbus::IObject> root_;
  std::unique_ptr<sdbus::IObject> cache_;
  std::unordered_map<std::uint64_t, Exported> exported_;
  std::uint64_t next_serial_ = 1;
  A11yPublishedTree tree_;
  std::int32_t app_id_ = 0;
  atspi::Ref desktop_{std::string{}, sdbus::ObjectPath(atspi::kNullPath)};
};

}  // namespace fenra
