// Buffer-scale changes against real compositors: the size guard on the scale path, and
// surfaces of a version-6 compositor receiving their preferred scale.
#include <gtest/gtest.h>
#include <wayland-client.h>

#include "surfaces/configure.h"
#include "surfaces/surface_v6.h"
#include "scripted_compositor.h"
#include "window_fixture.h"

namespace fenra {
namespace {

// A plain client on the real compositor: it binds wl_shm at version 1 and wl_compositor at the
// announced version, capped at 6.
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
  // Returns false when the display cannot be reached or the registry round trip fails, since
  // wl_display_roundtrip returns -1 on error.
  bool connect(const char* name) {
    display = wl_display_connect(name);
    if (!display) return false;
    // Static, because the listener must outlive the registry proxy.
    static const wl_registry_listener l = {global, global_remove};
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &l, this);
    return wl_display_roundtrip(display) >= 0;
  }
  // Frees the proxies first, then the registry, then the connection, skipping each one that was
  // never bound.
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
  // 4097 doubled is 8194 on each side, past the limit on the scale path, as the expected message
  // shows.
  s.width = 4097;
  s.height = 4097;
  s.configured = true;
  // 4097 × 4097 × 4 = 67,141,636 bytes, a pool that already covers the scale-1 buffer.
  auto pool = SlotPool::create(c.shm, 4097ull * 4097 * 4);
  ASSERT_TRUE(pool.ok());
  s.pool = std::move(pool.value());
  // Kept so the test can check that a refused scale leaves the pool in place.
  SlotPool* before = s.pool.get();

  testing::internal::CaptureStderr();
  auto r = apply_buffer_scale(s, c.shm, 2);
  std::string err = testing::internal::GetCapturedStderr();
  // A refusal returns nullopt and changes neither the scale nor the pool.
  EXPECT_EQ(r, std::nullopt);
  EXPECT_EQ(s.buffer_scale, 1);
  EXPECT_EQ(s.pool.get(), before);
  EXPECT_EQ(err,
            "[fenra] on_configure: size 4097×4097 (physical 8194×8194) out of range — ignoring\n");

  s.width = 100;
  s.height = 50;
  // 100×50 at scale 2 gives 200×100 physical pixels, so the new pool holds 200 × 100 × 4 = 80,000
  // bytes.
  auto ok = apply_buffer_scale(s, c.shm, 2);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, std::make_pair(200u, 100u));
  EXPECT_EQ(s.buffer_scale, 2);
  EXPECT_NE(s.pool.get(), before);
  EXPECT_EQ(s.pool->len(), 200u * 100u * 4u);
  EXPECT_TRUE(s.needs_redraw);
  // An unchanged factor also returns nullopt, so only the surface's state tells it apart from a
  // refusal.
  EXPECT_EQ(apply_buffer_scale(s, c.shm, 2), std::nullopt);  // unchanged factor: nothing
}

TEST(ScaleChange, VersionSixSurfaceReceivesItsPreferredScaleWithoutLosingTheConnection) {
  // A compositor of wl_compositor version 6 that tells each new surface its preferred scale.
  test_support::Version6Interfaces v6;
  test_support::ScriptedCompositor server;
  // The override makes created surfaces use the version-6 description, which knows event 2; the
  // system's version-5 description does not.
  server.advertise(&v6.compositor, 6);
  server.override_interface(&v6.surface);
  server.on_request([](test_support::ScriptedCompositor&, const auto& request) {
    // The exact line matches because create_surface has no number or text arguments.
    if (request.line == "wl_compositor.create_surface")
      wl_resource_post_event(request.created.at(0), 2, 2);  // preferred_buffer_scale(2)
  });
  auto* compositor = static_cast<wl_compositor*>(server.bind(&wl_compositor_interface, 6));
  ASSERT_TRUE(compositor);
  // Confirms the bind was not capped below 6, which the preferred-scale event needs.
  EXPECT_EQ(wl_proxy_get_version(reinterpret_cast<wl_proxy*>(compositor)), 6u);

  std::int32_t got = 0;
  // The four slots are enter, leave, preferred_buffer_scale and preferred_buffer_transform. Only
  // the scale slot stores anything, writing it into got. The listener is static so it outlives the
  // surface.
  static const SurfaceListenerV6 listener = {
      [](void*, wl_surface*, wl_output*) {}, [](void*, wl_surface*, wl_output*) {},
      [](void* d, wl_surface*, std::int32_t f) { *static_cast<std::int32_t*>(d) = f; },
      [](void*, wl_surface*, std::uint32_t) {}};
  wl_surface* s = create_surface_v6(compositor);
  add_surface_listener_v6(s, &listener, &got);
  // One round trip is enough: the hook posts the event while handling create_surface, before the
  // reply to the round trip's sync.
  EXPECT_GE(wl_display_roundtrip(server.client()), 0);
  EXPECT_EQ(got, 2);
  // No protocol error means the client understood the version-6 event.
  EXPECT_EQ(wl_display_get_error(server.client()), 0);
  wl_surface_destroy(s);
  wl_compositor_destroy(compositor);
  // Lets the compositor see both destroy requests before it is torn down.
  server.pump();
}

}  // namespace
}  // namespace fenra
