#pragma once
// A compositor the test scripts by hand, in the test's own thread: it advertises the globals a
// case asks for, records every request the client makes (with its integer arguments), creates
// the objects the client asks for, and sends whatever events the case posts. The client side
// is an ordinary wl_display connected over a socket pair; pump() moves requests and events
// both ways until neither side has anything left.

#include <wayland-client.h>
#include <wayland-server-core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

class ScriptedCompositor {
 public:
  struct Request {
    std::string interface;              // of the object the request was made on
    std::string name;                   // the request's name
    std::vector<std::int64_t> ints;     // its integer, unsigned and fixed (truncated) arguments
    std::vector<std::string> strings;   // its string arguments (a null one as "")
    std::vector<wl_resource*> objects;  // its object arguments (a null one as nullptr)
    wl_resource* target = nullptr;      // the object (none once destroyed)
  };

  ScriptedCompositor();
  ~ScriptedCompositor();
  ScriptedCompositor(const ScriptedCompositor&) = delete;
  ScriptedCompositor& operator=(const ScriptedCompositor&) = delete;

  // Advertises a global. Objects whose interface name matches `overrides` are created with
  // that description instead of the one the request names (a wl_surface of version 6).
  void advertise(const wl_interface* iface, int version);
  void override_interface(const wl_interface* iface) { overrides_.push_back(iface); }

  wl_display* client() const { return client_; }
  // Binds the advertised global of that interface on the client side, at `version`.
  void* bind(const wl_interface* iface, std::uint32_t version);
  // The client's registry (made by the first bind) and the registry name it was told for the
  // newest global of that interface (0 when none).
  wl_registry* registry() const { return registry_; }
  std::uint32_t global_name(const wl_interface* iface) const;
  // An object the compositor makes and hands the client in an event (a data offer); its
  // requests are recorded like the others.
  wl_resource* create(const wl_interface* iface, int version);
  // Runs both sides until nothing moves.
  void pump();

  const std::vector<Request>& requests() const { return requests_; }
  // The recorded requests of one name on one interface, oldest first.
  std::vector<Request> requests(const std::string& interface, const std::string& name) const;
  void clear_requests() { requests_.clear(); }
  // The newest live object of an interface on the server side; nullptr when none.
  wl_resource* newest(const std::string& interface) const;
  std::uint32_t next_serial() { return ++serial_; }

 private:
  struct Global {
    ScriptedCompositor* self;
    const wl_interface* iface;
  };
  static void bind_global(wl_client* client, void* data, std::uint32_t version, std::uint32_t id);
  static int dispatch(const void* impl, void* target, std::uint32_t opcode, const wl_message* msg,
                      wl_argument* args);
  static void resource_gone(wl_resource* r);
  wl_resource* make(wl_client* client, const wl_interface* iface, int version, std::uint32_t id);

  wl_display* server_ = nullptr;
  wl_client* server_client_ = nullptr;
  wl_display* client_ = nullptr;
  wl_registry* registry_ = nullptr;
  std::vector<std::pair<std::string, std::uint32_t>> advertised_;  // interface, registry name
  std::vector<Global*> globals_;
  std::vector<const wl_interface*> overrides_;
  std::vector<Request> requests_;
  std::vector<wl_resource*> live_;
  std::uint32_t serial_ = 100;
};

}  // namespace test_support
