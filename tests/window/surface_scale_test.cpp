// Buffer-scale changes against real compositors: the size guard on the scale path, and
// surfaces of a version-6 compositor receiving their preferred scale.
#include <gtest/gtest.h>
#include <wayland-client.h>
#include <wayland-server-core.h>

#include <atomic>
#include <thread>

#include "event_loop/configure.h"
#include "event_loop/surface_v6.h"
#include "window_fixture.h"

namespace fenra {
namespace {

struct Client {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  wl_compositor* compositor = nullptr;
  static void global(void* data, wl_registry* reg, std::uint32_t name, const char* iface,
                     std::uint32_t version) {
    auto* c = static_cast<Client*>(data);
    if (std::string(iface) == "wl_shm")
      c->shm = static_cast<wl_shm*>(wl_registry_bind(reg, name, &wl_shm_interface, 1));
    if (std::string(iface) == "wl_compositor")
      c->compositor = static_cast<wl_compositor*>(
          wl_registry_bind(reg, name, &wl_compositor_interface, std::min(version, 6u)));
  }
  static void global_remove(void*, wl_registry*, std::uint32_t) {}
  bool connect(const char* name) {
    display = wl_display_connect(name);
    if (!display) return false;
    static const wl_registry_listener l = {global, global_remove};
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &l, this);
    return wl_display_roundtrip(display) >= 0;
  }
  ~Client() {
    if (shm) wl_shm_destroy(shm);
    if (compositor) wl_compositor_destroy(compositor);
    if (registry) wl_registry_destroy(registry);
    if (display) wl_display_disconnect(display);
  }
};

TEST(ScaleChange, RefusesAnOversizedScaleAndKeepsScaleAndPool) {
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start());
  auto* rig = &compositor.rig();
  Client c;
  ASSERT_TRUE(c.connect(rig->wayland_display().c_str()));
  ASSERT_TRUE(c.shm);

  SurfaceState s;
  s.width = 4097;
  s.height = 4097;
  s.configured = true;
  auto pool = SlotPool::create(c.shm, 4097ull * 4097 * 4);
  ASSERT_TRUE(pool.ok());
  s.pool = std::move(pool.value());
  SlotPool* before = s.pool.get();

  testing::internal::CaptureStderr();
  auto r = apply_buffer_scale(s, c.shm, 2);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, std::nullopt);
  EXPECT_EQ(s.buffer_scale, 1);
  EXPECT_EQ(s.pool.get(), before);
  EXPECT_EQ(err,
            "[fenra] on_configure: size 4097×4097 (physical 8194×8194) out of range — ignoring\n");

  s.width = 100;
  s.height = 50;
  auto ok = apply_buffer_scale(s, c.shm, 2);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, std::make_pair(200u, 100u));
  EXPECT_EQ(s.buffer_scale, 2);
  EXPECT_NE(s.pool.get(), before);
  EXPECT_EQ(s.pool->len(), 200u * 100u * 4u);
  EXPECT_TRUE(s.needs_redraw);
  EXPECT_EQ(apply_buffer_scale(s, c.shm, 2), std::nullopt);  // unchanged factor: nothing
}

// A compositor of wl_compositor version 6 that tells each new surface its preferred scale.
struct Version6Compositor {
  wl_display* display = nullptr;
  std::thread thread;
  std::atomic<bool> stop{false};
  wl_message events[4] = {};
  wl_interface surface_iface{};
  wl_interface compositor_iface{};

  static void create_surface(wl_client* client, wl_resource* res, std::uint32_t id) {
    auto* self = static_cast<Version6Compositor*>(wl_resource_get_user_data(res));
    wl_resource* s =
        wl_resource_create(client, &self->surface_iface, wl_resource_get_version(res), id);
    wl_resource_post_event(s, 2, 2);  // preferred_buffer_scale(2)
  }
  static void create_region(wl_client*, wl_resource*, std::uint32_t) {}
  static void bind(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    auto* self = static_cast<Version6Compositor*>(data);
    static const struct {
      void (*create_surface)(wl_client*, wl_resource*, std::uint32_t);
      void (*create_region)(wl_client*, wl_resource*, std::uint32_t);
    } impl = {create_surface, create_region};
    wl_resource* r =
        wl_resource_create(client, &self->compositor_iface, static_cast<int>(version), id);
    wl_resource_set_implementation(r, &impl, self, nullptr);
  }

  void start(const std::string& socket) {
    events[0] = wl_surface_interface.events[0];
    events[1] = wl_surface_interface.events[1];
    events[2] = {"preferred_buffer_scale", "6i", nullptr};
    events[3] = {"preferred_buffer_transform", "6u", nullptr};
    surface_iface = wl_surface_interface;
    surface_iface.version = 6;
    surface_iface.event_count = 4;
    surface_iface.events = events;
    compositor_iface = wl_compositor_interface;
    compositor_iface.version = 6;
    display = wl_display_create();
    wl_global_create(display, &compositor_iface, 6, this, bind);
    wl_display_add_socket(display, socket.c_str());
    thread = std::thread([this] {
      wl_event_loop* loop = wl_display_get_event_loop(display);
      while (!stop) {
        wl_event_loop_dispatch(loop, 20);
        wl_display_flush_clients(display);
      }
    });
  }
  ~Version6Compositor() {
    stop = true;
    if (thread.joinable()) thread.join();
    // Clients still connected (their hang-up not yet read) go with their resources.
    if (display) wl_display_destroy_clients(display);
    if (display) wl_display_destroy(display);
  }
};

TEST(ScaleChange, VersionSixSurfaceReceivesItsPreferredScaleWithoutLosingTheConnection) {
  std::string runtime = test_support::make_temp_dir("wl6");
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  Version6Compositor server;
  server.start("wayland-v6");
  Client c;
  ASSERT_TRUE(c.connect("wayland-v6"));
  ASSERT_TRUE(c.compositor);
  EXPECT_EQ(wl_proxy_get_version(reinterpret_cast<wl_proxy*>(c.compositor)), 6u);

  std::int32_t got = 0;
  static const SurfaceListenerV6 listener = {
      [](void*, wl_surface*, wl_output*) {}, [](void*, wl_surface*, wl_output*) {},
      [](void* d, wl_surface*, std::int32_t f) { *static_cast<std::int32_t*>(d) = f; },
      [](void*, wl_surface*, std::uint32_t) {}};
  wl_surface* s = create_surface_v6(c.compositor);
  add_surface_listener_v6(s, &listener, &got);
  EXPECT_GE(wl_display_roundtrip(c.display), 0);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(wl_display_get_error(c.display), 0);
  // Freed on our side only: this compositor's surfaces take no requests.
  wl_proxy_destroy(reinterpret_cast<wl_proxy*>(s));
}

}  // namespace
}  // namespace fenra
