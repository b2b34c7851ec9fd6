// Seats against a real compositor: a synthetic pointer appearing on the seat gives the toolkit
// its pointer and cursor-shape device, and its removal takes the pointer away again.
#include <gtest/gtest.h>
#include <wayland-client.h>

#include "cursor-shape-v1-client-protocol.h"
#include "app_state/app_data.h"
#include "run/release_objects.h"
#include "input/seat/listeners.h"
#include "window_fixture.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace fenra {
namespace {

// Collects what one connection's registry announces. The test uses two of them: one for the
// connection handed to the toolkit, and one for a second connection that makes the virtual
// pointer.
struct Globals {
  wl_registry* registry = nullptr;
  std::vector<wl_seat*> seats;
  wp_cursor_shape_manager_v1* cursor_shapes = nullptr;
  zwlr_virtual_pointer_manager_v1* virtual_pointers = nullptr;
  // Binds every seat at the announced version, capped at 7, and binds the cursor-shape and
  // virtual-pointer managers at version 1. Other globals are ignored.
  static void global(void* data, wl_registry* reg, std::uint32_t name, const char* iface,
                     std::uint32_t version) {
    auto* g = static_cast<Globals*>(data);
    std::string i = iface;
    if (i == "wl_seat")
      g->seats.push_back(static_cast<wl_seat*>(
          wl_registry_bind(reg, name, &wl_seat_interface, std::min(version, 7u))));
    if (i == "wp_cursor_shape_manager_v1")
      g->cursor_shapes = static_cast<wp_cursor_shape_manager_v1*>(
          wl_registry_bind(reg, name, &wp_cursor_shape_manager_v1_interface, 1));
    if (i == "zwlr_virtual_pointer_manager_v1")
      g->virtual_pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
          wl_registry_bind(reg, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  }
  // Removals are ignored, since the test frees everything itself through release().
  static void global_remove(void*, wl_registry*, std::uint32_t) {}
  // Frees what is still held here (the toolkit frees what it was handed).
  void release() {
    for (auto* s : seats) wl_seat_destroy(s);
    seats.clear();
    if (cursor_shapes) wp_cursor_shape_manager_v1_destroy(cursor_shapes);
    if (virtual_pointers) zwlr_virtual_pointer_manager_v1_destroy(virtual_pointers);
    if (registry) wl_registry_destroy(registry);
    cursor_shapes = nullptr;
    virtual_pointers = nullptr;
    registry = nullptr;
  }
};

// Returns null when the compositor's socket cannot be reached. The single round trip lets the
// registry announce its globals, and lets global() bind them, before the caller reads g.
wl_display* connect(const test_support::SwayRig& rig, Globals& g) {
  wl_display* d = wl_display_connect(rig.wayland_display().c_str());
  if (!d) return nullptr;
  // Static, because the listener must outlive the registry proxy that points at it.
  static const wl_registry_listener l = {Globals::global, Globals::global_remove};
  g.registry = wl_display_get_registry(d);
  wl_registry_add_listener(g.registry, &l, &g);
  wl_display_roundtrip(d);
  return d;
}

TEST(SeatDevices, PointerFollowsTheSeatsCapabilities) {
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start());
  auto* rig = &compositor.rig();

  Globals toolkit_side;
  wl_display* display = connect(*rig, toolkit_side);
  ASSERT_TRUE(display);
  // The toolkit's seat code needs at least one seat to attach to.
  ASSERT_FALSE(toolkit_side.seats.empty());
  {
    AppData app;
    app.globals.display = display;
    app.globals.cursor_shape_manager = toolkit_side.cursor_shapes;
    for (auto* s : toolkit_side.seats)
      app.input.seats.push_back(SeatState{s, 0, false, false, false, {}});
    attach_seat_listeners(app.input_context);
    // Delivers each seat's capabilities. No pointer device exists yet, so the toolkit must not
    // have made a pointer.
    wl_display_roundtrip(display);
    EXPECT_FALSE(app.input.devices.pointer);

    Globals device_side;
    wl_display* other = connect(*rig, device_side);
    ASSERT_TRUE(other);
    ASSERT_TRUE(device_side.virtual_pointers);
    // A null seat lets the compositor pick its default seat, which is the one the toolkit's
    // connection sees.
    auto* vp = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(device_side.virtual_pointers,
                                                                      nullptr);
    // Order matters: the device connection's round trip first makes sure the compositor has made
    // the pointer, and only then can the toolkit's round trip carry the changed capabilities.
    wl_display_roundtrip(other);
    wl_display_roundtrip(display);
    EXPECT_TRUE(app.input.devices.pointer);
    EXPECT_TRUE(app.input.seats.front().has_pointer);
    // Cursor shapes are optional, so the device is only expected when the compositor offers the
    // manager.
    if (toolkit_side.cursor_shapes) {
      EXPECT_TRUE(app.input.devices.cursor_shape_device);
    }
    auto* shape_device = app.input.devices.cursor_shape_device;

    zwlr_virtual_pointer_v1_destroy(vp);
    wl_display_roundtrip(other);
    wl_display_roundtrip(display);
    EXPECT_FALSE(app.input.devices.pointer);
    EXPECT_FALSE(app.input.seats.front().has_pointer);
    // Losing the pointer must leave the cursor-shape device as it was.
    EXPECT_EQ(app.input.devices.cursor_shape_device, shape_device);
    device_side.release();
    wl_display_disconnect(other);
    // The seats and the cursor-shape manager were handed to the toolkit's state.
    release_wayland_objects(app);
    // Those objects were already freed, so they are forgotten here to keep release() below from
    // destroying them twice.
    toolkit_side.seats.clear();
    toolkit_side.cursor_shapes = nullptr;
    app.globals.display = nullptr;
  }
  // Only the registry is still held here by now.
  toolkit_side.release();
  wl_display_disconnect(display);
}

}  // namespace
}  // namespace fenra
