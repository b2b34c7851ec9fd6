#pragma once
// A compositor the test scripts by hand, served on a thread of its own: it advertises the
// globals a case asks for, records every request a client makes (with its integer and text
// arguments), creates the objects the client asks for, answers requests through the case's
// hook and sends whatever events the case posts. One client is this process's own wl_display
// over a socket pair (client()); other processes connect to the socket listen() opens.
//
// The server side is only touched with the compositor's lock held: by its thread, by the
// case's hook (called on that thread) and through post()/with_lock() from the test's thread.

#include <wayland-client.h>
#include <wayland-server-core.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class ScriptedCompositor {
 public:
  struct Request {
    std::string interface;           // of the object the request was made on
    std::string name;                // the request's name
    std::vector<std::int64_t> ints;  // its integer, unsigned and fixed (truncated) arguments
    std::vector<std::optional<std::string>> strings;  // its text arguments (none: null)
    std::vector<wl_resource*> created;                // the objects it made, in argument order
    std::vector<wl_resource*> objects;  // the objects it names, in argument order (null: nullptr)
    std::string line;                   // "interface.name arg ...": numbers and texts in order
    wl_resource* target = nullptr;      // the object (none once destroyed)
  };
  // Called on the compositor's thread after each request is recorded, before a destructor
  // takes its object: the place to answer with events.
  using Hook = std::function<void(ScriptedCompositor&, const Request&)>;

  ScriptedCompositor();
  ~ScriptedCompositor();
  ScriptedCompositor(const ScriptedCompositor&) = delete;
  ScriptedCompositor& operator=(const ScriptedCompositor&) = delete;

  // Advertises a global (to clients already connected too). Objects whose interface name
  // matches `overrides` are created with that description instead of the one the request names
  // (a wl_surface of version 6); overrides come before the first client binds.
  void advertise(const wl_interface* iface, int version);
  void override_interface(const wl_interface* iface);
  // Removes the newest advertised global of that interface, as a compositor does when a monitor
  // is unplugged: clients are told, and the objects they bound stay until they give them back.
  // Like advertise(), it may come while clients are connected; those are told at once.
  void withdraw(const wl_interface* iface);
  void on_request(Hook hook);

  // This process's connection.
  wl_display* client() const { return client_; }
  // Accepts other clients on a new socket at `path`; false when it cannot be made.
  bool listen(const std::string& path);

  // Binds the advertised global of that interface on this process's connection, at `version`.
  void* bind(const wl_interface* iface, std::uint32_t version);
  // This process's registry (made by the first bind) and the registry name it was told for the
  // newest global of that interface (0 when none).
  wl_registry* registry() const { return registry_; }
  std::uint32_t global_name(const wl_interface* iface) const;
  // An object the compositor makes and hands this process's connection in an event (a data
  // offer); its requests are recorded like the others.
  wl_resource* create(const wl_interface* iface, int version);
  // Round trips on this process's connection until the compositor has seen every request it
  // sent and it has handled every event that came back (handlers may answer with requests).
  void pump();

  // Posts an event on a server-side object, from the test's thread.
  template <typename... Args>
  void post(wl_resource* target, std::uint32_t opcode, Args... args) {
    with_lock([&] { wl_resource_post_event(target, opcode, args...); });
  }
  // Runs `fn` with the server side locked and flushes what it sent.
  void with_lock(const std::function<void()>& fn);

  // Every recorded request, oldest first (a bind on the registry among them, as
  // "wl_registry.bind VERSION INTERFACE").
  std::vector<Request> requests() const;
  // The recorded requests of one name on one interface, oldest first.
  std::vector<Request> requests(const std::string& interface, const std::string& name) const;
  void clear_requests();
  // The newest live object of an interface on the server side; nullptr when none.
  wl_resource* newest(const std::string& interface) const;
  std::uint32_t next_serial();

 private:
  struct Global {
    ScriptedCompositor* self;
    const wl_interface* iface;
    wl_global* global = nullptr;  // none once withdrawn
  };
  static void bind_global(wl_client* client, void* data, std::uint32_t version, std::uint32_t id);
  static int dispatch(const void* impl, void* target, std::uint32_t opcode, const wl_message* msg,
                      wl_argument* args);
  static void resource_gone(wl_resource* r);
  wl_resource* make(wl_client* client, const wl_interface* iface, int version, std::uint32_t id);
  void record(Request request);
  void serve();

  mutable std::recursive_mutex mutex_;
  wl_display* server_ = nullptr;
  wl_client* server_client_ = nullptr;
  wl_display* client_ = nullptr;
  wl_registry* registry_ = nullptr;
  std::vector<std::pair<std::string, std::uint32_t>> advertised_;  // interface, registry name
  std::vector<Global*> globals_;
  std::vector<const wl_interface*> overrides_;
  Hook hook_;
  std::vector<Request> requests_;
  std::vector<wl_resource*> live_;
  std::uint32_t serial_ = 100;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

// A compositor of wl_compositor 4, wl_shm 1 and xdg_wm_base 1 alone, configuring each new
// toplevel at once (640 × 480, serial kWindowConfigureSerial): enough for a window to draw. It
// takes the compositor's request hook.
inline constexpr std::uint32_t kWindowConfigureSerial = 7;
void offer_window_globals(ScriptedCompositor& server);
// Whether a window of that compositor has drawn: after the configure was acknowledged, a buffer
// attached and committed.
bool window_drawn(const ScriptedCompositor& server);

// wl_compositor and wl_surface as a version-6 compositor speaks them (the system's libwayland
// describes them only up to version 5): advertise `compositor` and override with `surface`.
struct Version6Interfaces {
  wl_message surface_events[4];
  wl_interface surface;
  wl_interface compositor;
  Version6Interfaces();
};

}  // namespace test_support
