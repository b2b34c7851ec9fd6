#include "scripted_compositor.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace test_support {

namespace {

const wl_registry_listener kRegistry = {
    [](void* data, wl_registry*, std::uint32_t name, const char* iface, std::uint32_t) {
      static_cast<std::vector<std::pair<std::string, std::uint32_t>>*>(data)->emplace_back(iface,
                                                                                           name);
    },
    [](void*, wl_registry*, std::uint32_t) {}};

}  // namespace

ScriptedCompositor::ScriptedCompositor() {
  server_ = wl_display_create();
  int fds[2];
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
  server_client_ = wl_client_create(server_, fds[0]);
  client_ = wl_display_connect_to_fd(fds[1]);
}

ScriptedCompositor::~ScriptedCompositor() {
  if (registry_) wl_registry_destroy(registry_);
  if (client_) wl_display_disconnect(client_);
  wl_display_destroy_clients(server_);
  wl_display_destroy(server_);
  for (auto* g : globals_) delete g;
}

void ScriptedCompositor::advertise(const wl_interface* iface, int version) {
  auto* g = new Global{this, iface};
  globals_.push_back(g);
  wl_global_create(server_, iface, version, g, bind_global);
}

void ScriptedCompositor::bind_global(wl_client* client, void* data, std::uint32_t version,
                                     std::uint32_t id) {
  auto* g = static_cast<Global*>(data);
  g->self->make(client, g->iface, static_cast<int>(version), id);
}

wl_resource* ScriptedCompositor::make(wl_client* client, const wl_interface* iface, int version,
                                      std::uint32_t id) {
  for (const auto* o : overrides_)
    if (std::strcmp(o->name, iface->name) == 0) iface = o;
  wl_resource* r = wl_resource_create(client, iface, version, id);
  wl_resource_set_dispatcher(r, dispatch, this, this, resource_gone);
  live_.push_back(r);
  return r;
}

void ScriptedCompositor::resource_gone(wl_resource* r) {
  auto* self = static_cast<ScriptedCompositor*>(wl_resource_get_user_data(r));
  self->live_.erase(std::remove(self->live_.begin(), self->live_.end(), r), self->live_.end());
  for (auto& req : self->requests_)
    if (req.target == r) req.target = nullptr;
}

int ScriptedCompositor::dispatch(const void* impl, void* target, std::uint32_t,
                                 const wl_message* msg, wl_argument* args) {
  auto* self = const_cast<ScriptedCompositor*>(static_cast<const ScriptedCompositor*>(impl));
  auto* res = static_cast<wl_resource*>(target);
  Request req;
  req.interface = wl_resource_get_class(res);
  req.name = msg->name;
  req.target = res;
  int i = 0;
  for (const char* c = msg->signature; *c; ++c) {
    if ((*c >= '0' && *c <= '9') || *c == '?') continue;
    switch (*c) {
      case 'i':
        req.ints.push_back(args[i].i);
        break;
      case 'u':
        req.ints.push_back(args[i].u);
        break;
      case 'f':
        req.ints.push_back(static_cast<std::int64_t>(wl_fixed_to_double(args[i].f)));
        break;
      case 's':
        req.strings.emplace_back(args[i].s ? args[i].s : "");
        break;
      case 'o':
        req.objects.push_back(reinterpret_cast<wl_resource*>(args[i].o));
        break;
      case 'h':
        close(args[i].h);
        break;
      case 'n':
        if (msg->types[i])
          self->make(wl_resource_get_client(res), msg->types[i], wl_resource_get_version(res),
                     args[i].n);
        break;
      default:
        break;
    }
    ++i;
  }
  self->requests_.push_back(std::move(req));
  if (std::strcmp(msg->name, "destroy") == 0 || std::strcmp(msg->name, "release") == 0)
    wl_resource_destroy(res);
  return 0;
}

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

void ScriptedCompositor::pump() {
  wl_event_loop* loop = wl_display_get_event_loop(server_);
  for (int round = 0; round < 8; ++round) {
    wl_display_flush(client_);
    wl_event_loop_dispatch(loop, 0);
    wl_display_flush_clients(server_);
    while (wl_display_prepare_read(client_) != 0) wl_display_dispatch_pending(client_);
    pollfd p{wl_display_get_fd(client_), POLLIN, 0};
    if (poll(&p, 1, 0) > 0)
      wl_display_read_events(client_);
    else
      wl_display_cancel_read(client_);
    wl_display_dispatch_pending(client_);
  }
}

std::vector<ScriptedCompositor::Request> ScriptedCompositor::requests(
    const std::string& interface, const std::string& name) const {
  std::vector<Request> out;
  for (const auto& r : requests_)
    if (r.interface == interface && r.name == name) out.push_back(r);
  return out;
}

std::uint32_t ScriptedCompositor::global_name(const wl_interface* iface) const {
  std::uint32_t name = 0;
  for (const auto& [interface, id] : advertised_)
    if (interface == iface->name) name = id;
  return name;
}

wl_resource* ScriptedCompositor::create(const wl_interface* iface, int version) {
  return make(server_client_, iface, version, 0);
}

wl_resource* ScriptedCompositor::newest(const std::string& interface) const {
  for (auto it = live_.rbegin(); it != live_.rend(); ++it)
    if (interface == wl_resource_get_class(*it)) return *it;
  return nullptr;
}

}  // namespace test_support
