/*
 * A libwayland server and an in-process client, joined by a socket pair, with the server
 * dispatched on its own thread; each request a client sends to a resource, plus each global bind,
 * is recorded as a Request with its arguments and a text line for tests to inspect. Tests
 * advertise globals, and binds and typed new_id arguments become resources whose shared dispatcher
 * records the call and destroys the resource when the request is named like a destructor. The
 * mutex guards server state between the serving thread and test calls. Hooks run inside record on
 * the serving thread, holding the lock, so they can post events in answer.
 */
#include "scripted_compositor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "xdg-shell-client-protocol.h"

namespace test_support {

namespace {

// Collects every advertised interface name with its global name; removals are ignored, so
// withdrawn globals stay listed.
const wl_registry_listener kRegistry = {
    [](void* data, wl_registry*, std::uint32_t name, const char* iface, std::uint32_t) {
      static_cast<std::vector<std::pair<std::string, std::uint32_t>>*>(data)->emplace_back(iface,
                                                                                           name);
    },
    [](void*, wl_registry*, std::uint32_t) {}};

// A request with one of these names is treated as a destructor: dispatch destroys its resource
// after recording it.
bool is_destructor(const char* name) {
  for (const char* d : {"destroy", "release", "remove"})
    if (std::strcmp(name, d) == 0) return true;
  return false;
}

}  // namespace

ScriptedCompositor::ScriptedCompositor() {
  server_ = wl_display_create();
  int fds[2];
  // fds[0] becomes a server-side client and fds[1] the in-process client display that bind and
  // pump drive.
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
  server_client_ = wl_client_create(server_, fds[0]);
  client_ = wl_display_connect_to_fd(fds[1]);
  // A write to wake_[1] makes serve return. If the pipe fails, -1 marks it absent, and that is
  // checked before each write and close.
  if (pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  thread_ = std::thread([this] { serve(); });
}

ScriptedCompositor::~ScriptedCompositor() {
  // The serving thread has to be woken and joined before server_ is torn down, because it
  // dispatches on it.
  if (wake_[1] >= 0) (void)::write(wake_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
  if (registry_) wl_registry_destroy(registry_);
  if (client_) wl_display_disconnect(client_);
  // Clients still connected (their hang-up not yet read) go with their resources.
  wl_display_destroy_clients(server_);
  wl_display_destroy(server_);
  // Global records are freed only after the display is gone, since each wl_global's data points at
  // its record.
  for (auto* g : globals_) delete g;
}

void ScriptedCompositor::serve() {
  wl_event_loop* loop = wl_display_get_event_loop(server_);
  for (;;) {
    pollfd fds[2] = {{wl_event_loop_get_fd(loop), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // A wake takes priority: it ends serving even if client events are pending. EINTR falls
    // through to a non-blocking dispatch.
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
    std::lock_guard lock(mutex_);
    // Dispatch, and with it every hook, runs holding mutex_; the events it posts are then flushed.
    wl_event_loop_dispatch(loop, 0);
    wl_display_flush_clients(server_);
  }
}

void ScriptedCompositor::advertise(const wl_interface* iface, int version) {
  std::lock_guard lock(mutex_);
  auto* g = new Global{this, iface};
  globals_.push_back(g);
  g->global = wl_global_create(server_, iface, version, g, bind_global);
  wl_display_flush_clients(server_);
}

void ScriptedCompositor::withdraw(const wl_interface* iface) {
  std::lock_guard lock(mutex_);
  // Only the newest still-live global of that interface name is destroyed. Its record stays with a
  // null global, so the destructor still frees it.
  for (auto it = globals_.rbegin(); it != globals_.rend(); ++it) {
    Global* g = *it;
    if (!g->global || std::strcmp(g->iface->name, iface->name) != 0) continue;
    wl_global_destroy(g->global);
    g->global = nullptr;
    break;
  }
  wl_display_flush_clients(server_);
}

// Resources made later for an interface with this name use this definition, for example a
// Version6Interfaces member. When several match, the last one added wins.
void ScriptedCompositor::override_interface(const wl_interface* iface) {
  std::lock_guard lock(mutex_);
  overrides_.push_back(iface);
}

void ScriptedCompositor::on_request(Hook hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

bool ScriptedCompositor::listen(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must leave room for the terminating NUL that the zeroed address supplies.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return false;
  }
  std::lock_guard lock(mutex_);
  return wl_display_add_socket_fd(server_, fd) == 0;
}

// Runs on the serving thread during dispatch, so the lock is already held. It records a synthetic
// request such as "wl_registry.bind 4 wl_compositor".
void ScriptedCompositor::bind_global(wl_client* client, void* data, std::uint32_t version,
                                     std::uint32_t id) {
  auto* g = static_cast<Global*>(data);
  wl_resource* r = g->self->make(client, g->iface, static_cast<int>(version), id);
  Request req;
  req.interface = "wl_registry";
  req.name = "bind";
  req.ints = {version};
  req.strings = {std::string(g->iface->name)};
  req.created = {r};
  req.line = "wl_registry.bind " + std::to_string(version) + " " + g->iface->name;
  g->self->record(std::move(req));
}

// Every resource shares dispatch, with this as both implementation and user data, which is how
// dispatch and resource_gone find the compositor. live_ keeps creation order for newest.
wl_resource* ScriptedCompositor::make(wl_client* client, const wl_interface* iface, int version,
                                      std::uint32_t id) {
  for (const auto* o : overrides_)
    if (std::strcmp(o->name, iface->name) == 0) iface = o;
  wl_resource* r = wl_resource_create(client, iface, version, id);
  wl_resource_set_dispatcher(r, dispatch, this, this, resource_gone);
  live_.push_back(r);
  return r;
}

// The caller holds the lock. The hook sees the request after it is stored in requests_.
void ScriptedCompositor::record(Request request) {
  requests_.push_back(request);
  if (hook_) hook_(*this, request);
}

// Pointers to the dead resource are nulled in every recorded request, so tests never hold dangling
// pointers, for example a buffer destroyed after its attach.
void ScriptedCompositor::resource_gone(wl_resource* r) {
  auto* self = static_cast<ScriptedCompositor*>(wl_resource_get_user_data(r));
  self->live_.erase(std::remove(self->live_.begin(), self->live_.end(), r), self->live_.end());
  for (auto& req : self->requests_) {
    if (req.target == r) req.target = nullptr;
    std::replace(req.created.begin(), req.created.end(), r, static_cast<wl_resource*>(nullptr));
    std::replace(req.objects.begin(), req.objects.end(), r, static_cast<wl_resource*>(nullptr));
  }
}

int ScriptedCompositor::dispatch(const void* impl, void* target, std::uint32_t,
                                 const wl_message* msg, wl_argument* args) {
  auto* self = const_cast<ScriptedCompositor*>(static_cast<const ScriptedCompositor*>(impl));
  auto* res = static_cast<wl_resource*>(target);
  Request req;
  req.interface = wl_resource_get_class(res);
  req.name = msg->name;
  req.target = res;
  req.line = req.interface + "." + req.name;
  int i = 0;
  // Version digits and '?' mark the next type and consume no argument; every other character takes
  // one args entry. For example, "2?os" reads args[0] as an object and args[1] as a string. Arrays
  // fall to default and are not recorded.
  for (const char* c = msg->signature; *c; ++c) {
    if ((*c >= '0' && *c <= '9') || *c == '?') continue;
    switch (*c) {
      case 'i':
        req.ints.push_back(args[i].i);
        req.line += " " + std::to_string(args[i].i);
        break;
      case 'u':
        req.ints.push_back(args[i].u);
        req.line += " " + std::to_string(args[i].u);
        break;
      case 'f':
        // Fixed-point values are truncated to whole numbers, so 12.75 becomes 12.
        req.ints.push_back(static_cast<std::int64_t>(wl_fixed_to_double(args[i].f)));
        req.line += " " + std::to_string(req.ints.back());
        break;
      case 's':
        req.strings.push_back(args[i].s ? std::optional<std::string>(args[i].s) : std::nullopt);
        req.line += std::string(" ") + (args[i].s ? args[i].s : "null");
        break;
      case 'o':
        req.objects.push_back(reinterpret_cast<wl_resource*>(args[i].o));
        break;
      case 'h':
        ::close(args[i].h);
        break;
      case 'n':
        // A typed new_id gets a resource at its parent's version; a new_id with no type in the
        // message creates nothing.
        if (msg->types[i])
          req.created.push_back(self->make(wl_resource_get_client(res), msg->types[i],
                                           wl_resource_get_version(res), args[i].n));
        break;
      default:
        break;
    }
    ++i;
  }
  self->record(std::move(req));
  // Destruction comes after recording so the hook sees a valid target; resource_gone then nulls it
  // in the stored request.
  if (is_destructor(msg->name)) wl_resource_destroy(res);
  return 0;
}

// Runs on the caller's thread as the in-process client. The first call fetches the registry and
// pumps so advertised_ is filled. The oldest matching global is bound, and nullptr means the
// interface was never advertised.
void* ScriptedCompositor::bind(const wl_interface* iface, std::uint32_t version) {
  if (!registry_) {
    registry_ = wl_display_get_registry(client_);
    wl_registry_add_listener(registry_, &kRegistry, &advertised_);
    pump();
  }
  for (const auto& [name, id] : advertised_)
    if (name == iface->name) {
      void* p = wl_registry_bind(registry_, id, iface, version);
      pump();
      return p;
    }
  return nullptr;
}

// Returns the most recently advertised global of that interface, or 0 if there is none.
std::uint32_t ScriptedCompositor::global_name(const wl_interface* iface) const {
  std::uint32_t name = 0;
  for (const auto& [interface, id] : advertised_)
    if (interface == iface->name) name = id;
  return name;
}

wl_resource* ScriptedCompositor::create(const wl_interface* iface, int version) {
  std::lock_guard lock(mutex_);
  // Id 0 lets libwayland allocate a server-side id, giving a resource on the in-process client
  // that no request created.
  return make(server_client_, iface, version, 0);
}

void ScriptedCompositor::pump() {
  // At least two roundtrips run unless the connection fails, stopping once a whole roundtrip
  // brings no new request. There are at most 16, and the lock is released during each so the
  // serving thread can dispatch.
  for (int round = 0; round < 16; ++round) {
    std::size_t before = 0;
    {
      std::lock_guard lock(mutex_);
      before = requests_.size();
    }
    if (wl_display_roundtrip(client_) < 0) return;
    std::lock_guard lock(mutex_);
    // Nothing new reached the compositor: nothing the last events answered with is on its way.
    if (round > 0 && requests_.size() == before) return;
  }
}

void ScriptedCompositor::with_lock(const std::function<void()>& fn) {
  std::lock_guard lock(mutex_);
  fn();
  // Events that fn posted are flushed before the lock is released.
  wl_display_flush_clients(server_);
}

std::vector<ScriptedCompositor::Request> ScriptedCompositor::requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller can iterate while serving goes on.
  return requests_;
}

std::vector<ScriptedCompositor::Request> ScriptedCompositor::requests(
    const std::string& interface, const std::string& name) const {
  std::lock_guard lock(mutex_);
  std::vector<Request> out;
  for (const auto& r : requests_)
    if (r.interface == interface && r.name == name) out.push_back(r);
  return out;
}

void ScriptedCompositor::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

wl_resource* ScriptedCompositor::newest(const std::string& interface) const {
  std::lock_guard lock(mutex_);
  for (auto it = live_.rbegin(); it != live_.rend(); ++it)
    if (interface == wl_resource_get_class(*it)) return *it;
  return nullptr;
}

std::uint32_t ScriptedCompositor::next_serial() {
  std::lock_guard lock(mutex_);
  // Serials start at 1.
  return ++serial_;
}

void offer_window_globals(ScriptedCompositor& server) {
  // xdg_toplevel.configure and xdg_surface.configure are each their interface's first event.
  constexpr std::uint32_t kToplevelConfigure = 0, kSurfaceConfigure = 0;
  server.advertise(&wl_compositor_interface, 4);
  server.advertise(&wl_shm_interface, 1);
  server.advertise(&xdg_wm_base_interface, 1);
  // Replaces any earlier hook. Each get_toplevel is answered with a 640 by 480 toplevel configure
  // with no states, then a surface configure carrying kWindowConfigureSerial; created.at(0) is the
  // new toplevel.
  server.on_request([](ScriptedCompositor&, const ScriptedCompositor::Request& r) {
    if (r.interface != "xdg_surface" || r.name != "get_toplevel") return;
    wl_array states;
    wl_array_init(&states);
    wl_resource_post_event(r.created.at(0), kToplevelConfigure, 640, 480, &states);
    wl_array_release(&states);
    wl_resource_post_event(r.target, kSurfaceConfigure, kWindowConfigureSerial);
  });
}

// Only the order of requests counts: first the ack of that serial, then an attach of a buffer
// still alive, then a commit. An attach before the ack is ignored.
bool window_drawn(const ScriptedCompositor& server) {
  const std::string acked = "xdg_surface.ack_configure " + std::to_string(kWindowConfigureSerial);
  bool configured = false, attached = false;
  for (const auto& r : server.requests()) {
    if (r.line == acked) configured = true;
    if (configured && r.interface == "wl_surface" && r.name == "attach" && r.objects.at(0))
      attached = true;
    if (attached && r.interface == "wl_surface" && r.name == "commit") return true;
  }
  return false;
}

// Copies of the wl_surface and wl_compositor definitions raised to version 6, for use with
// override_interface. Only the surface's events are extended, with the two version 6 events; its
// requests stay the stock ones.
Version6Interfaces::Version6Interfaces() {
  surface_events[0] = wl_surface_interface.events[0];
  surface_events[1] = wl_surface_interface.events[1];
  // "6i" marks an event available from version 6 with one int argument.
  surface_events[2] = {"preferred_buffer_scale", "6i", nullptr};
  surface_events[3] = {"preferred_buffer_transform", "6u", nullptr};
  surface = wl_surface_interface;
  surface.version = 6;
  surface.event_count = 4;
  surface.events = surface_events;
  compositor = wl_compositor_interface;
  compositor.version = 6;
}

}  // namespace test_support
