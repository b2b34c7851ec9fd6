// The toolkit's role-event handlers against a compositor the test scripts: what each configure,
// close and scale event does to the surface records, and the requests the toolkit answers with;
// then the requests it makes for popups, layer surfaces, text input, drag-and-drop and seats
// plugged in later, in the order the compositor receives them; and input that the compositor
// sends in the same batch as an overlay's closing.
#include <gtest/gtest.h>
#include <wayland-client.h>
#include <wayland-server-protocol.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cursor-shape-v1-client-protocol.h"
#include "canvas/canvas.h"
#include "app_state/app_data.h"
#include "surfaces/configure.h"
#include "surfaces/handlers.h"
#include "input/seat/listeners.h"
#include "surfaces/layer_shell_protocol.h"
#include "surfaces/overlay_surfaces.h"
#include "run/run_loop.h"
#include "run/release_objects.h"
#include "clipboard/clipboard.h"
#include "input/seat/listeners.h"
#include "surfaces/render_frame.h"
#include "input/seat/seats.h"
#include "input/text_input/text_input.h"
#include "scripted_compositor.h"
#include "text-input-unstable-v3-client-protocol.h"
#include "support/quiet_app.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace fenra {
namespace {

using test_support::ScriptedCompositor;
using test_support::Version6Interfaces;

// Event opcodes, in the order the protocol files list the events.
constexpr std::uint32_t kConfigure = 0;  // xdg_surface, xdg_toplevel, xdg_popup, layer surface
// Same value as kLayerClosed; each is posted only on a resource of its own interface.
constexpr std::uint32_t kToplevelClose = 1;
constexpr std::uint32_t kLayerClosed = 1;
constexpr std::uint32_t kPreferredScale = 2;  // wl_surface, version 6
// The wl_seat capabilities event and the wl_pointer enter, motion and frame events.
constexpr std::uint32_t kSeatCapabilities = 0;
constexpr std::uint32_t kPointerEnter = 0;
constexpr std::uint32_t kPointerMotion = 2;
constexpr std::uint32_t kPointerFrame = 5;

// A scripted compositor and an AppData wired to it as the program would be. The constructor
// advertises and binds the globals, then attaches listeners; the destructor releases them.
struct Rig {
  // c is given pointers into v6, and v6 is declared first, so it is destroyed after c.
  Version6Interfaces v6;
  ScriptedCompositor c;
  // Held by pointer so the destructor can drop it explicitly while c still lives. `app` refers to
  // it.
  std::unique_ptr<AppData> data = std::make_unique<AppData>();
  AppData& app = *data;

  // The version-6 rig advertises the compositor at version 6 and swaps in v6's wl_surface, so that
  // kPreferredScale can be posted on surfaces. Otherwise the compositor is version 4.
  explicit Rig(bool version6 = false) {
    if (version6) {
      c.advertise(&v6.compositor, 6);
      c.override_interface(&v6.surface);
    } else {
      c.advertise(&wl_compositor_interface, 4);
    }
    c.advertise(&wl_shm_interface, 1);
    c.advertise(&xdg_wm_base_interface, 1);
    c.advertise(&zxdg_decoration_manager_v1_interface, 1);
    c.advertise(&zwlr_layer_shell_v1_interface, 1);
    c.advertise(&wl_output_interface, 2);
    c.advertise(&wl_seat_interface, 5);
    c.advertise(&wp_cursor_shape_manager_v1_interface, 1);
    app.app = std::make_unique<test_support::QuietApp>("fenra-configure-test");
    app.app_id = "fenra-configure-test";
    app.globals.display = c.client();
    app.globals.compositor = static_cast<wl_compositor*>(
        c.bind(version6 ? &v6.compositor : &wl_compositor_interface, version6 ? 6 : 4));
    app.globals.shm = static_cast<wl_shm*>(c.bind(&wl_shm_interface, 1));
    app.globals.wm_base = static_cast<xdg_wm_base*>(c.bind(&xdg_wm_base_interface, 1));
    app.globals.decoration_manager =
        static_cast<zxdg_decoration_manager_v1*>(c.bind(&zxdg_decoration_manager_v1_interface, 1));
    app.globals.layer_shell =
        static_cast<zwlr_layer_shell_v1*>(c.bind(&zwlr_layer_shell_v1_interface, 1));
    app.globals.cursor_shape_manager =
        static_cast<wp_cursor_shape_manager_v1*>(c.bind(&wp_cursor_shape_manager_v1_interface, 1));
    app.globals.outputs.push_back(
        OutputState{static_cast<wl_output*>(c.bind(&wl_output_interface, 2)), 0, 1});
    app.input.seats.push_back(SeatState{
        static_cast<wl_seat*>(c.bind(&wl_seat_interface, 5)), 0, false, false, false, {}});
    // Listeners are attached only after every global above is bound.
    attach_wm_base(app.globals);
    attach_seats_and_outputs(app.input_context);
  }
  // The toolkit's Wayland objects are released while the compositor is still alive. Member
  // destruction, c included, runs only after this body. The display belongs to c, so the pointer
  // to it is cleared before AppData goes.
  ~Rig() {
    release_wayland_objects(app);
    app.globals.display = nullptr;
    data.reset();
  }

  // A main window whose title bar is 36 logical pixels high unless the compositor draws one.
  void main_window() {
    // 36.0f is the title-bar height the client draws; create_main_window then issues the requests,
    // and pump carries them to the compositor and the answers back.
    app.surfaces.main = SurfaceState(SurfaceRole{}, "configure test", 36.0f);
    create_main_window(app.surfaces, "configure test", app.app_id);
    c.pump();
  }
  // A toplevel configure of w x h followed by the xdg_surface configure that applies it.
  void configure_toplevel(wl_resource* toplevel, wl_resource* xdg_surface, std::int32_t w,
                          std::int32_t h) {
    // An empty states array means the toplevel is configured with no state flags.
    wl_array states;
    wl_array_init(&states);
    c.post(toplevel, kConfigure, w, h, &states);
    wl_array_release(&states);
    // A toplevel configure takes effect only with the xdg_surface configure that follows it, which
    // carries a fresh serial.
    c.post(xdg_surface, kConfigure, c.next_serial());
    c.pump();
  }
  void configure_main(std::int32_t w, std::int32_t h) {
    configure_toplevel(c.newest("xdg_toplevel"), c.newest("xdg_surface"), w, h);
  }
  // The arguments of the newest set_window_geometry request, or an empty vector if none was made.
  std::vector<std::int64_t> last_geometry() {
    auto g = c.requests("xdg_surface", "set_window_geometry");
    return g.empty() ? std::vector<std::int64_t>{} : g.back().ints;
  }
};

// A 0x0 configure leaves the size to the client, which picks 800x600. The pool then holds
// 800*600*4 = 1,920,000 bytes, four bytes per pixel.
TEST(ConfigureHandlers, MainWindowLeftToTheClientIs800By600WithThatGeometry) {
  Rig r;
  r.main_window();
  r.configure_main(0, 0);
  EXPECT_TRUE(r.app.surfaces.main.configured);
  EXPECT_EQ(r.app.surfaces.main.width, 800u);
  EXPECT_EQ(r.app.surfaces.main.height, 600u);
  EXPECT_EQ(r.last_geometry(), (std::vector<std::int64_t>{0, 0, 800, 600}));
  ASSERT_TRUE(r.app.surfaces.main.pool);
  EXPECT_EQ(r.app.surfaces.main.pool->len(), 800u * 600u * 4u);

  // A size the compositor chooses is taken as it is, geometry included.
  r.configure_main(1024, 700);
  EXPECT_EQ(r.app.surfaces.main.width, 1024u);
  EXPECT_EQ(r.app.surfaces.main.height, 700u);
  EXPECT_EQ(r.last_geometry(), (std::vector<std::int64_t>{0, 0, 1024, 700}));
}

// Server-side mode drops the 36 px top inset. Going back to client-side restores it and marks the
// whole window for redraw.
TEST(ConfigureHandlers, ServerSideDecorationsDropTheTitleBarAndClientSideBringsItBack) {
  Rig r;
  r.main_window();
  wl_resource* decoration = r.c.newest("zxdg_toplevel_decoration_v1");
  ASSERT_TRUE(decoration);
  r.configure_main(640, 480);
  EXPECT_EQ(r.app.surfaces.main.top_inset, 36.0f);

  // The decoration mode takes effect with the toplevel configure that follows it.
  r.c.post(decoration, kConfigure, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  r.configure_main(640, 480);
  EXPECT_EQ(r.app.surfaces.main.top_inset, 0.0f);

  // The flags are cleared first, so the checks below show that the switch back to client-side set
  // them.
  r.app.surfaces.main.full_damage = false;
  r.app.surfaces.main_dirty = false;
  r.c.post(decoration, kConfigure, ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE);
  r.configure_main(640, 480);
  EXPECT_EQ(r.app.surfaces.main.top_inset, 36.0f);
  EXPECT_TRUE(r.app.surfaces.main.full_damage);
  EXPECT_TRUE(r.app.surfaces.main_dirty);
}

// The main window drawn with two buttons side by side; the popup and layer cases anchor on the
// first.
Element two_buttons() {
  Element::Row row;
  Element::Button first;
  first.content = std::string("First");
  first.id = WidgetId("first");
  first.message = Message::of(std::string("first"));
  Element::Button second;
  second.content = std::string("Second");
  second.id = WidgetId("second");
  second.message = Message::of(std::string("second"));
  // The cursor test later expects this value on the wire, as shape 9.
  second.cursor = 8;  // the text cursor
  row.children.push_back(Element(first));
  row.children.push_back(Element(second));
  return Element(row);
}

// Lays out the two buttons and draws them. The frame pass fills main.hit_regions, where later
// tests look up the buttons' rectangles. An empty wanted-overlay list is made if none exists.
void draw_main(Rig& r) {
  r.app.root = two_buttons();
  if (!r.app.own_overlays.wanted) r.app.own_overlays.wanted.emplace();
  r.app.surfaces.main.needs_redraw = true;
  r.app.surfaces.main.frame_pending = false;
  render_frame(r.app.surfaces, r.app.root, r.app.own_overlays.wanted);
  r.c.pump();
}

// Each overlay is 120x40 px. As the tests below show, on OverlayLayer::Top an anchor widget gives
// an xdg_popup and none gives a layer surface, while OverlayLayer::Window gives a toplevel.
Overlay overlay(std::int32_t id, OverlayLayer layer, std::optional<WidgetId> anchor = {}) {
  Overlay o;
  o.id = OverlayId{id};
  o.layer = layer;
  o.anchor_widget = std::move(anchor);
  o.width = Length::px(120);
  o.height = Length::px(40);
  return o;
}

TEST(ConfigureHandlers, PopupAndLayerConfiguredAtZeroByZeroAreOneByOne) {
  Rig r;
  r.main_window();
  r.configure_main(800, 600);
  draw_main(r);
  reconcile_overlays(
      r.app, {overlay(1, OverlayLayer::Top, WidgetId("first")), overlay(2, OverlayLayer::Top)});
  r.c.pump();
  ASSERT_EQ(r.app.surfaces.overlays.size(), 2u);
  wl_resource* popup = r.c.newest("xdg_popup");
  wl_resource* layer = r.c.newest("zwlr_layer_surface_v1");
  ASSERT_TRUE(popup && layer);

  // The popup is configured at 10,20 with size 0x0, and the layer surface at 0x0. Both records end
  // up 1x1, so a zero size is raised to one pixel.
  r.c.post(popup, kConfigure, 10, 20, 0, 0);
  r.c.post(r.c.newest("xdg_surface"), kConfigure, r.c.next_serial());
  r.c.post(layer, kConfigure, r.c.next_serial(), 0u, 0u);
  r.c.pump();
  for (std::int32_t id : {1, 2}) {
    const SurfaceState& s = r.app.surfaces.overlays.at(OverlayId{id});
    EXPECT_TRUE(s.configured) << id;
    EXPECT_EQ(s.width, 1u) << id;
    EXPECT_EQ(s.height, 1u) << id;
  }
  // The main window is not touched by its overlays' configures.
  EXPECT_EQ(r.app.surfaces.main.width, 800u);
}

// A compositor that tells a popup nothing of its output before it is shown (as the protocol
// allows): opened on a window at scale 2, the popup still draws its first frame at scale 2.
TEST(ConfigureHandlers, APopupOnAScaledWindowDrawsItsFirstFrameAtTheWindowScale) {
  // The version-6 rig is needed to post a preferred scale of 2 on the main surface before it is
  // configured.
  Rig r(true);
  r.main_window();
  wl_resource* main_surface = r.c.newest("wl_surface");
  r.c.post(main_surface, kPreferredScale, 2);
  r.configure_main(800, 600);
  ASSERT_EQ(r.app.surfaces.main.scale(), 2);
  draw_main(r);
  // The main window's own requests are cleared, so the single set_buffer_scale checked below must
  // be the popup's.
  r.c.clear_requests();
  r.app.own_overlays.wanted =
      std::vector<Overlay>{overlay(4, OverlayLayer::Top, WidgetId("first"))};
  reconcile_overlays(r.app, *r.app.own_overlays.wanted);
  r.c.pump();
  ASSERT_EQ(r.app.surfaces.overlays.count(OverlayId{4}), 1u);
  // No output enter is sent for the popup, so its scale can only come from the window it opens on.
  r.c.post(r.c.newest("xdg_popup"), kConfigure, 0, 40, 60, 20);
  r.c.post(r.c.newest("xdg_surface"), kConfigure, r.c.next_serial());
  r.c.pump();
  render_frame(r.app.surfaces, r.app.root, r.app.own_overlays.wanted);
  r.c.pump();
  const SurfaceState& popup = r.app.surfaces.overlays.at(OverlayId{4});
  EXPECT_EQ(popup.scale(), 2);
  ASSERT_TRUE(popup.canvas);
  EXPECT_EQ(popup.canvas->width(), 120u);
  EXPECT_EQ(popup.canvas->height(), 40u);
  auto sent = r.c.requests("wl_surface", "set_buffer_scale");
  ASSERT_EQ(sent.size(), 1u) << "the popup's buffers are not marked as scale 2";
  EXPECT_EQ(sent[0].ints, std::vector<std::int64_t>{2});
  EXPECT_FALSE(r.c.requests("wl_surface", "attach").empty()) << "the popup never drew";
}

// The frame pass draws the overlays in the order of the wanted list, and only those the list
// has: an overlay surface that is no longer wanted is not drawn, however due it is.
TEST(FramePass, OverlaysAreDrawnInTheWantedOrderAndOnlyWithAnEntry) {
  // The overlays are given ids 3, 1 and 2 with widths 130, 70 and 90. Drawn in id order, the
  // widths would come out 70, 90, 130.
  Rig r;
  r.main_window();
  r.configure_main(800, 600);
  draw_main(r);
  // Told apart by their widths; the ids run against the wanted order.
  auto sized = [](std::int32_t id, float width) {
    Overlay o = overlay(id, OverlayLayer::Top);
    o.width = Length::px(width);
    return o;
  };
  const std::vector<Overlay> all = {sized(3, 130), sized(1, 70), sized(2, 90)};
  reconcile_overlays(r.app, all);
  r.c.pump();
  ASSERT_EQ(r.app.surfaces.overlays.size(), 3u);
  // Each layer surface is configured at the size it asked for.
  for (const auto& asked : r.c.requests("zwlr_layer_surface_v1", "set_size"))
    r.c.post(asked.target, kConfigure, r.c.next_serial(), std::uint32_t(asked.ints[0]),
             std::uint32_t(asked.ints[1]));
  r.c.pump();
  for (const auto& [id, s] : r.app.surfaces.overlays) ASSERT_TRUE(s.ready()) << id.value;
  r.c.clear_requests();

  // Overlay 2 is dropped from the wanted list while its surface still exists and is ready.
  r.app.own_overlays.wanted = std::vector<Overlay>{all[0], all[1]};
  render_frame(r.app.surfaces, r.app.root, r.app.own_overlays.wanted);
  r.c.pump();
  std::vector<std::int64_t> widths;
  // ints[1] of create_buffer is the width, after the offset.
  for (const auto& made : r.c.requests("wl_shm_pool", "create_buffer"))
    widths.push_back(made.ints[1]);
  // The buffers follow the wanted order, 130 then 70, and none is made at 90.
  EXPECT_EQ(widths, (std::vector<std::int64_t>{130, 70}));
  const SurfaceState& unwanted = r.app.surfaces.overlays.at(OverlayId{2});
  // The unwanted overlay gets no canvas and keeps needs_redraw, so it stays due without being
  // drawn.
  EXPECT_FALSE(unwanted.canvas);
  EXPECT_TRUE(unwanted.needs_redraw);
}

TEST(ConfigureHandlers, CloseOnAWindowOverlayKeepsTheProgramAndTheOverlay) {
  Rig r;
  r.main_window();
  r.configure_main(800, 600);
  reconcile_overlays(r.app, {overlay(7, OverlayLayer::Window)});
  r.c.pump();
  ASSERT_EQ(r.app.surfaces.overlays.count(OverlayId{7}), 1u);
  // The newest toplevel is the window overlay's, not the main window's.
  wl_resource* window = r.c.newest("xdg_toplevel");
  r.c.post(window, kToplevelClose);
  r.c.pump();
  EXPECT_FALSE(r.app.surfaces.closed);
  EXPECT_EQ(r.app.surfaces.overlays.count(OverlayId{7}), 1u);

  // Close on the main window ends the program.
  wl_resource* main_toplevel = nullptr;
  // The main window's toplevel is the first one given a title, as it was made first.
  for (const auto& q : r.c.requests("xdg_toplevel", "set_title"))
    if (!main_toplevel) main_toplevel = q.target;
  ASSERT_TRUE(main_toplevel);
  r.c.post(main_toplevel, kToplevelClose);
  r.c.pump();
  EXPECT_TRUE(r.app.surfaces.closed);
}

// The main surface is built by hand as a layer surface, so its listeners are attached directly
// rather than through create_main_window.
TEST(ConfigureHandlers, ClosedLayerSurfaceRemovesItsOverlayOrEndsTheProgramForTheMainSurface) {
  Rig r;
  // The main surface itself a layer surface, as a panel would be.
  SurfaceRole role;
  // A null output is passed, leaving the choice of output to the compositor.
  role.surface = wl_compositor_create_surface(r.app.globals.compositor);
  role.layer = zwlr_layer_shell_v1_get_layer_surface(r.app.globals.layer_shell, role.surface,
                                                     nullptr, 2, "panel");
  role.kind = SurfaceRole::Kind::Layer;
  r.app.surfaces.main = SurfaceState(std::move(role), "panel", 0.0f);
  attach_role_listeners(r.app.surfaces, r.app.surfaces.main.role);
  // In the layer-shell protocol, the first commit without a buffer is what the compositor answers
  // with a configure.
  wl_surface_commit(r.app.surfaces.main.role.surface);
  r.c.pump();
  wl_resource* main_layer = r.c.newest("zwlr_layer_surface_v1");
  r.c.post(main_layer, kConfigure, r.c.next_serial(), 0u, 0u);
  r.c.pump();
  // The 0x0 configure is raised to 1x1, as for overlays.
  EXPECT_EQ(r.app.surfaces.main.width, 1u);
  EXPECT_EQ(r.app.surfaces.main.height, 1u);

  reconcile_overlays(r.app, {overlay(3, OverlayLayer::Top)});
  r.c.pump();
  ASSERT_EQ(r.app.surfaces.overlays.count(OverlayId{3}), 1u);
  // The newest layer surface is the overlay's. Its closed event removes that overlay only and
  // leaves the program running.
  r.c.post(r.c.newest("zwlr_layer_surface_v1"), kLayerClosed);
  r.c.pump();
  EXPECT_EQ(r.app.surfaces.overlays.count(OverlayId{3}), 0u);
  EXPECT_FALSE(r.app.surfaces.closed);

  r.c.post(main_layer, kLayerClosed);
  r.c.pump();
  EXPECT_TRUE(r.app.surfaces.closed);
}

// The factors 0 and -1 leave the buffer scale at 1, keep the same pool object and send no
// set_buffer_scale.
TEST(ConfigureHandlers, ScaleFactorsOfZeroOrBelowAreIgnored) {
  Rig r(true);
  r.main_window();
  r.configure_main(300, 200);
  wl_resource* surface = r.c.newest("wl_surface");
  ASSERT_TRUE(surface);
  // The pool's address is kept to show that ignored factors do not rebuild it.
  const SlotPool* pool = r.app.surfaces.main.pool.get();
  r.c.clear_requests();
  for (std::int32_t factor : {0, -1}) {
    r.c.post(surface, kPreferredScale, factor);
    r.c.pump();
    EXPECT_EQ(r.app.surfaces.main.buffer_scale, 1) << factor;
    EXPECT_EQ(r.app.surfaces.main.pool.get(), pool) << factor;
  }
  EXPECT_TRUE(r.c.requests("wl_surface", "set_buffer_scale").empty());

  r.c.post(surface, kPreferredScale, 2);
  r.c.pump();
  EXPECT_EQ(r.app.surfaces.main.buffer_scale, 2);
  ASSERT_TRUE(r.app.surfaces.main.pool);
  // At scale 2, a 300x200 window needs 600x400 pixels, or 960,000 bytes at four bytes each.
  EXPECT_EQ(r.app.surfaces.main.pool->len(), 600u * 400u * 4u);
  auto sent = r.c.requests("wl_surface", "set_buffer_scale");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].ints, std::vector<std::int64_t>{2});
}

TEST(CursorShape, OneSetShapePerChangeOfShape) {
  Rig r;
  r.main_window();
  r.configure_main(800, 600);
  // Announcing a pointer makes the toolkit bind one and get a cursor-shape device for it.
  r.c.post(r.c.newest("wl_seat"), kSeatCapabilities, WL_SEAT_CAPABILITY_POINTER);
  r.c.pump();
  ASSERT_TRUE(r.app.input.devices.cursor_shape_device);
  draw_main(r);
  const HitRegion* first = nullptr;
  const HitRegion* second = nullptr;
  for (const auto& h : r.app.surfaces.main.hit_regions) {
    if (h.id == WidgetId("first")) first = &h;
    if (h.id == WidgetId("second")) second = &h;
  }
  ASSERT_TRUE(first && second);
  const Rect a = first->rect, b = second->rect;

  wl_resource* pointer = r.c.newest("wl_pointer");
  wl_resource* surface = nullptr;
  // The first surface to have a buffer attached is the main window's.
  for (const auto& q : r.c.requests("wl_surface", "attach"))
    if (!surface) surface = q.target;
  ASSERT_TRUE(pointer && surface);
  auto fixed = [](float v) { return wl_fixed_from_double(v); };
  r.c.clear_requests();
  // The pointer enters 2 px inside the first button's corner, which sends one set_shape.
  r.c.post(pointer, kPointerEnter, r.c.next_serial(), surface, fixed(a.x + 2), fixed(a.y + 2));
  r.c.post(pointer, kPointerFrame);
  r.c.pump();
  const auto after_enter = r.c.requests("wp_cursor_shape_device_v1", "set_shape").size();
  EXPECT_EQ(after_enter, 1u);

  // Moving about within the first button: its shape once, however many motions.
  for (int i = 0; i < 6; ++i) {
    r.c.post(pointer, kPointerMotion, 0u, fixed(a.x + 3 + static_cast<float>(i)),
             fixed(a.y + a.height / 2));
    r.c.post(pointer, kPointerFrame);
    r.c.pump();
  }
  auto shapes = r.c.requests("wp_cursor_shape_device_v1", "set_shape");
  // Motions within one button may add at most one set_shape, not one per motion.
  ASSERT_LE(shapes.size(), after_enter + 1);
  const auto within_first = shapes.size();

  // Onto the second button, which asks for the text cursor: exactly one more.
  for (int i = 0; i < 4; ++i) {
    r.c.post(pointer, kPointerMotion, 0u, fixed(b.x + b.width / 2 + static_cast<float>(i)),
             fixed(b.y + b.height / 2));
    r.c.post(pointer, kPointerFrame);
    r.c.pump();
  }
  shapes = r.c.requests("wp_cursor_shape_device_v1", "set_shape");
  ASSERT_EQ(shapes.size(), within_first + 1);
  // The shape is the second argument, after the serial. The second button's cursor value 8 arrives
  // as 9.
  EXPECT_EQ(shapes.back().ints.at(1), 8 + 1);
  // No two consecutive set_shape requests carry the same shape.
  for (std::size_t i = 1; i < shapes.size(); ++i)
    EXPECT_NE(shapes[i].ints.at(1), shapes[i - 1].ints.at(1)) << i;
}

// --- What the toolkit asks of the compositor, request by request as they reach it ---------

// The recorded requests on `interfaces`, oldest first, as "interface.request".
std::vector<std::string> sequence(const ScriptedCompositor& c,
                                  const std::vector<std::string>& interfaces) {
  std::vector<std::string> out;
  for (const auto& q : c.requests())
    if (std::find(interfaces.begin(), interfaces.end(), q.interface) != interfaces.end())
      out.push_back(q.interface + "." + q.name);
  return out;
}

// Binds the global of that interface the compositor announced last (bind() takes the first).
template <class T>
T* bind_newest(ScriptedCompositor& c, const wl_interface* iface, std::uint32_t version) {
  // global_name gives the name of the global announced last for that interface, so this binds the
  // newest global rather than the first.
  auto* p = wl_registry_bind(c.registry(), c.global_name(iface), iface, version);
  c.pump();
  return static_cast<T*>(p);
}

TEST(WireRequests, APopupIsPlacedMadeGrabbedAndCommittedInThatOrder) {
  Rig r;
  r.main_window();
  r.configure_main(800, 600);
  draw_main(r);
  r.c.clear_requests();
  reconcile_overlays(r.app, {overlay(1, OverlayLayer::Top, WidgetId("first"))});
  r.c.pump();
  // The positioner is fully described before the popup is made and grabbed. The surface is
  // committed before the positioner is destroyed.
  EXPECT_EQ(
      sequence(r.c, {"xdg_wm_base", "xdg_positioner", "wl_compositor", "xdg_surface", "xdg_popup",
                     "wl_surface"}),
      (std::vector<std::string>{
          "xdg_wm_base.create_positioner", "xdg_positioner.set_size",
          "xdg_positioner.set_anchor_rect", "xdg_positioner.set_anchor",
          "xdg_positioner.set_gravity", "xdg_positioner.set_constraint_adjustment",
          "wl_compositor.create_surface", "xdg_wm_base.get_xdg_surface", "xdg_surface.get_popup",
          "xdg_popup.grab", "wl_surface.commit", "xdg_positioner.destroy"}));
  // Anchor and gravity both point to the bottom, so the popup opens below its widget.
  EXPECT_EQ(r.c.requests("xdg_positioner", "set_anchor").at(0).ints,
            std::vector<std::int64_t>{XDG_POSITIONER_ANCHOR_BOTTOM});
  EXPECT_EQ(r.c.requests("xdg_positioner", "set_gravity").at(0).ints,
            std::vector<std::int64_t>{XDG_POSITIONER_GRAVITY_BOTTOM});
  EXPECT_EQ(r.c.requests("xdg_positioner", "set_constraint_adjustment").at(0).ints,
            std::vector<std::int64_t>{9});
}

// A layer overlay waiting for an output is made on the one it is given, here the second of
// two, and described before its first commit.
TEST(WireRequests, ALayerSurfaceIsMadeOnTheOutputItIsGivenAndDescribedBeforeItsCommit) {
  Rig r;
  // A second output is announced and bound from the client side, then added to the toolkit's
  // output list.
  r.c.advertise(&wl_output_interface, 2);
  r.c.pump();
  auto* second = bind_newest<wl_output>(r.c, &wl_output_interface, 2);
  ASSERT_TRUE(second);
  wl_resource* second_on_server = r.c.newest("wl_output");
  r.app.globals.outputs.push_back(OutputState{second, r.c.global_name(&wl_output_interface), 1});
  Overlay o = overlay(3, OverlayLayer::Top);
  // In order, each true flag gives bits 1, 2, 4 and 8. So {true, false, true, true} is sent as
  // 1|4|8 = 13.
  o.anchor = {true, false, true, true};
  o.keyboard = false;
  SurfaceState record(SurfaceRole{}, std::string(), 0.0f);
  record.requested_width = 120;
  record.requested_height = 40;
  r.c.clear_requests();
  ASSERT_TRUE(ensure_layer_surface(r.app.surfaces, record, o, 1, second));
  r.c.pump();
  EXPECT_EQ(sequence(r.c, {"wl_compositor", "zwlr_layer_shell_v1", "zwlr_layer_surface_v1",
                           "wl_surface"}),
            (std::vector<std::string>{
                "wl_compositor.create_surface", "zwlr_layer_shell_v1.get_layer_surface",
                "zwlr_layer_surface_v1.set_exclusive_zone", "zwlr_layer_surface_v1.set_anchor",
                "zwlr_layer_surface_v1.set_keyboard_interactivity",
                "zwlr_layer_surface_v1.set_size", "wl_surface.commit"}));
  const auto made = r.c.requests("zwlr_layer_shell_v1", "get_layer_surface");
  ASSERT_EQ(made.size(), 1u);
  // The output argument of get_layer_surface must be the server's resource for the second output.
  ASSERT_EQ(made[0].objects.size(), 2u);  // the surface, then the output
  EXPECT_EQ(made[0].objects[1], second_on_server);
  EXPECT_EQ(record.output, second);
  EXPECT_EQ(r.c.requests("zwlr_layer_surface_v1", "set_anchor").at(0).ints,
            std::vector<std::int64_t>{1 | 4 | 8});
  EXPECT_EQ(r.c.requests("zwlr_layer_surface_v1", "set_keyboard_interactivity").at(0).ints,
            std::vector<std::int64_t>{2});
  // The record holds live objects, so it is handed to the overlay map, where the rig's destructor
  // releases it.
  r.app.surfaces.overlays.emplace(OverlayId{3}, std::move(record));  // released with the rig
}

// Focus on a text field turns text input on; leaving the text fields turns it off and gives it
// up, in the order the input method is to see.
TEST(WireRequests, TextInputIsEnabledForAFieldThenDisabledCommittedAndDestroyed) {
  Rig r;
  r.c.advertise(&zwp_text_input_manager_v3_interface, 1);
  r.c.pump();
  r.app.globals.text_input_manager =
      bind_newest<zwp_text_input_manager_v3>(r.c, &zwp_text_input_manager_v3_interface, 1);
  ASSERT_TRUE(r.app.globals.text_input_manager);
  HitRegion field;
  // A secret field asks for hidden, sensitive text with a password purpose, as the content-type
  // check below expects.
  field.interaction.kind = Interaction::TextEdit{.secret = true};
  field.widget_index = 1;
  HitRegion button;
  button.interaction.kind = Interaction::Press{Message::of(std::string("go"))};
  button.widget_index = 2;
  r.app.surfaces.main.hit_regions = {field, button};
  r.c.clear_requests();
  // Focus goes first to widget 1, the text field, which creates and enables text input. It then
  // moves to the button, which is not a text field, so text input is disabled, committed and
  // destroyed.
  move_keyboard_focus(r.app.input_context, SurfaceId::main(), 1);
  r.c.pump();
  move_keyboard_focus(r.app.input_context, SurfaceId::main(), 2);
  r.c.pump();
  EXPECT_EQ(
      sequence(r.c, {"zwp_text_input_manager_v3", "zwp_text_input_v3"}),
      (std::vector<std::string>{"zwp_text_input_manager_v3.get_text_input",
                                "zwp_text_input_v3.enable", "zwp_text_input_v3.set_content_type",
                                "zwp_text_input_v3.commit", "zwp_text_input_v3.disable",
                                "zwp_text_input_v3.commit", "zwp_text_input_v3.destroy"}));
  EXPECT_EQ(r.c.requests("zwp_text_input_v3", "set_content_type").at(0).ints,
            (std::vector<std::int64_t>{ZWP_TEXT_INPUT_V3_CONTENT_HINT_HIDDEN_TEXT |
                                           ZWP_TEXT_INPUT_V3_CONTENT_HINT_SENSITIVE_DATA,
                                       ZWP_TEXT_INPUT_V3_CONTENT_PURPOSE_PASSWORD}));
  // After the destroy, the keyboard no longer holds a text-input object.
  EXPECT_FALSE(r.app.input.keyboard.text_input);
}

// Text dragged onto the window: the offer is accepted in the type preferred, with copy as the
// only action, and a drop receives it and finishes; an offer of no text type is refused and
// its drop asks for nothing.
TEST(WireRequests, ADragIsAcceptedAsCopyAndItsDropReceivedThenFinished) {
  struct Case {
    const char* name;
    std::vector<const char*> types;
    std::vector<std::string> requests;
    std::string accepted;
  };
  // text/uri-list is chosen over text/plain when both are offered. An offer with only image/png is
  // accepted with no type, and its drop is neither received nor finished.
  const Case cases[] = {
      {"uri list and text",
       {"text/plain", "text/uri-list"},
       {"accept", "set_actions", "receive", "finish"},
       "text/uri-list"},
      {"plain text only",
       {"text/plain"},
       {"accept", "set_actions", "receive", "finish"},
       "text/plain"},
      {"an image", {"image/png"}, {"accept", "set_actions"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.main_window();
    r.configure_main(800, 600);
    draw_main(r);
    r.c.advertise(&wl_data_device_manager_interface, 3);
    r.c.pump();
    r.app.globals.data_device_manager =
        bind_newest<wl_data_device_manager>(r.c, &wl_data_device_manager_interface, 3);
    create_data_device(r.app.input_context);
    r.c.pump();
    wl_resource* device = r.c.newest("wl_data_device");
    ASSERT_TRUE(device);
    // The offer is made on the compositor's side, announced on the device, and its types are
    // listed before the enter event that refers to it.
    wl_resource* offer = r.c.create(&wl_data_offer_interface, 3);
    r.c.with_lock([&] {
      wl_data_device_send_data_offer(device, offer);
      for (const char* type : c.types) wl_data_offer_send_offer(offer, type);
    });
    wl_resource* surface = nullptr;
    for (const auto& q : r.c.requests("wl_surface", "attach"))
      if (!surface) surface = q.target;
    ASSERT_TRUE(surface);
    const std::uint32_t serial = r.c.next_serial();
    r.c.with_lock([&] {
      wl_data_device_send_enter(device, serial, surface, wl_fixed_from_int(10),
                                wl_fixed_from_int(10), offer);
    });
    r.c.pump();
    r.c.with_lock([&] { wl_data_device_send_drop(device); });
    r.c.pump();
    std::vector<std::string> asked;
    for (const auto& q : r.c.requests())
      if (q.interface == "wl_data_offer") asked.push_back(q.name);
    EXPECT_EQ(asked, c.requests);
    const auto accept = r.c.requests("wl_data_offer", "accept");
    ASSERT_EQ(accept.size(), 1u);
    // An empty expected type stands for an accept with a null MIME type.
    const std::optional<std::string> accepted =
        c.accepted.empty() ? std::nullopt : std::optional<std::string>(c.accepted);
    EXPECT_EQ(accept[0].strings, std::vector<std::optional<std::string>>{accepted});
    // The accept answers the enter event: it carries that event's serial.
    EXPECT_EQ(accept[0].ints, std::vector<std::int64_t>{serial});
    // The first value is the set of supported actions and the second is the preferred one, both
    // copy.
    EXPECT_EQ(r.c.requests("wl_data_offer", "set_actions").at(0).ints,
              (std::vector<std::int64_t>{WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY,
                                         WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY}));
    if (!c.accepted.empty()) {
      EXPECT_EQ(r.c.requests("wl_data_offer", "receive").at(0).strings,
                std::vector<std::optional<std::string>>{accepted});
    }
  }
}

// A seat plugged in while the program runs is bound at the version a seat present at start
// would have been.
TEST(WireRequests, ASeatPluggedInLaterIsBoundAtTheVersionOfOnePresentAtStart) {
  Rig r;
  // The newest seat version the linked libwayland knows is announced, so the toolkit's own limit
  // decides the bound version.
  const auto newest = static_cast<std::uint32_t>(wl_seat_interface.version);
  r.c.advertise(&wl_seat_interface, static_cast<int>(newest));
  r.c.pump();
  bind_announced_seat(r.app.input_context, r.c.registry(), r.c.global_name(&wl_seat_interface),
                      newest);
  r.c.pump();
  ASSERT_EQ(r.app.input.seats.size(), 2u);
  // The client proxy is at seat_version_limit(), and the compositor's resource is at the smaller
  // of the two versions.
  EXPECT_EQ(wl_proxy_get_version(reinterpret_cast<wl_proxy*>(r.app.input.seats.back().seat)),
            seat_version_limit());
  EXPECT_EQ(static_cast<std::uint32_t>(wl_resource_get_version(r.c.newest("wl_seat"))),
            std::min(newest, seat_version_limit()));
}

// --- Input in the batch that closes an overlay ----------------------------------------------

constexpr std::uint32_t kPopupDone = 1;
// Event opcodes of zwp_text_input_v3; kPopupDone is xdg_popup's.
constexpr std::uint32_t kCommitString = 3;  // zwp_text_input_v3
constexpr std::uint32_t kDeleteSurroundingText = 4;
constexpr std::uint32_t kTextInputDone = 5;

// The texts of the messages queued for the application, oldest first.
std::vector<std::string> queued_texts(const AppData& app) {
  // Only messages carrying a std::string are listed; all others are skipped.
  std::vector<std::string> out;
  for (const auto& m : app.pending)
    if (const auto* text = m.get<std::string>()) out.push_back(*text);
  return out;
}

// The main window's wl_surface, the first one the toolkit made.
wl_resource* main_surface_of(const ScriptedCompositor& c) {
  const auto made = c.requests("wl_compositor", "create_surface");
  // created.at(0) is the new wl_surface returned by the first create_surface request.
  return made.empty() ? nullptr : made.front().created.at(0);
}

// The compositor dismisses a popup and, before the toolkit's loop turns again, the finger on it
// moves and lifts: the touch ends there, and the next tap on the window presses its button.
TEST(OverlayClosedMidBatch, ATouchOnAPopupThatClosesEndsAndTheNextTapPressesTheButton) {
  struct Case {
    const char* name;
    bool down_in_the_closing_batch;
  };
  // In one case the finger was already down on the popup, dragging. In the other, it goes down in
  // the same batch that closes the popup.
  const Case cases[] = {{"the finger was dragging on the popup", false},
                        {"the finger goes down on the popup as it closes", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.main_window();
    r.configure_main(800, 600);
    r.c.post(r.c.newest("wl_seat"), kSeatCapabilities, WL_SEAT_CAPABILITY_TOUCH);
    r.c.pump();
    draw_main(r);
    wl_resource* touch = r.c.newest("wl_touch");
    wl_resource* main_surface = main_surface_of(r.c);
    ASSERT_TRUE(touch && main_surface);
    reconcile_overlays(r.app, {overlay(1, OverlayLayer::Top, WidgetId("first"))});
    r.c.pump();
    ASSERT_EQ(r.app.surfaces.overlays.count(OverlayId{1}), 1u);
    wl_resource* popup = r.c.newest("xdg_popup");
    wl_resource* popup_surface = r.c.newest("wl_surface");
    // The popup is configured at 0,40, its size 120x40, so a touch at 20,10 lands inside it.
    r.c.post(popup, kConfigure, 0, 40, 120, 40);
    r.c.post(r.c.newest("xdg_surface"), kConfigure, r.c.next_serial());
    r.c.pump();
    // Each touch down carries a fresh serial and time 0.
    auto down = [&](wl_resource* surface, std::int32_t id, double x, double y) {
      wl_touch_send_down(touch, r.c.next_serial(), 0, surface, id, wl_fixed_from_double(x),
                         wl_fixed_from_double(y));
    };
    if (!c.down_in_the_closing_batch) {
      r.c.with_lock([&] {
        down(popup_surface, 0, 20, 10);
        wl_touch_send_frame(touch);
      });
      r.c.pump();
      SurfaceState& on_popup = r.app.surfaces.overlays.at(OverlayId{1});
      ASSERT_EQ(on_popup.primary_touch, 0);
      // A drag is marked active by hand, so the test can show that it does not survive the
      // closing.
      on_popup.press.drag_active = true;  // as a long press there starts one
    }
    r.c.with_lock([&] {
      // The popup_done event and the finger's down, motion and up all arrive in one pump, before
      // the toolkit runs any later step.
      if (c.down_in_the_closing_batch) down(popup_surface, 0, 20, 10);
      wl_resource_post_event(popup, kPopupDone);
      wl_touch_send_frame(touch);
      wl_touch_send_motion(touch, 0, 0, wl_fixed_from_int(60), wl_fixed_from_int(30));
      wl_touch_send_frame(touch);
      wl_touch_send_up(touch, r.c.next_serial(), 0, 0);
      wl_touch_send_frame(touch);
    });
    r.c.pump();
    EXPECT_EQ(r.app.surfaces.overlays.count(OverlayId{1}), 0u);
    // The stray motion and up leave no touch point, primary touch or drag on the main window.
    EXPECT_TRUE(r.app.input.touch_points.empty());
    EXPECT_FALSE(r.app.surfaces.main.primary_touch);
    EXPECT_FALSE(r.app.surfaces.main.press.drag_active);

    const HitRegion* first = nullptr;
    for (const auto& h : r.app.surfaces.main.hit_regions)
      if (h.id == WidgetId("first")) first = &h;
    ASSERT_TRUE(first);
    const double x = first->rect.x + first->rect.width / 2;
    const double y = first->rect.y + first->rect.height / 2;
    // Pending messages are cleared, so only the tap's message is counted.
    r.app.pending.clear();
    r.c.with_lock([&] {
      // A new touch id, 1, taps the centre of the first button. It must queue exactly "first".
      down(main_surface, 1, x, y);
      wl_touch_send_frame(touch);
      wl_touch_send_up(touch, r.c.next_serial(), 0, 1);
      wl_touch_send_frame(touch);
    });
    r.c.pump();
    EXPECT_EQ(queued_texts(r.app), std::vector<std::string>{"first"});
  }
}

// Keyboard focus is on a layer overlay when the compositor closes it, and in the same batch the
// input method commits text or deletes around the caret: the edit reaches the main window's
// focused field, as the main window has the keyboard again.
TEST(OverlayClosedMidBatch, TheInputMethodsEditAfterAnOverlayClosedReachesTheMainWindowsField) {
  struct Case {
    const char* name;
    std::function<void(wl_resource*)> send;
    std::string text;
  };
  // Deleting one byte before the caret and none after it turns "abc" into "ab". Committed text is
  // appended to "abc".
  const Case cases[] = {
      {"committed text",
       [](wl_resource* ti) { wl_resource_post_event(ti, kCommitString, "\xc3\xa9"); },
       "abc\xc3\xa9"},
      {"text deleted before the caret",
       [](wl_resource* ti) { wl_resource_post_event(ti, kDeleteSurroundingText, 1u, 0u); }, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.c.advertise(&zwp_text_input_manager_v3_interface, 1);
    r.c.pump();
    r.app.globals.text_input_manager =
        bind_newest<zwp_text_input_manager_v3>(r.c, &zwp_text_input_manager_v3_interface, 1);
    ASSERT_TRUE(r.app.globals.text_input_manager);
    r.main_window();
    r.configure_main(800, 600);
    r.c.post(r.c.newest("wl_seat"), kSeatCapabilities, WL_SEAT_CAPABILITY_KEYBOARD);
    r.c.pump();
    wl_resource* keyboard = r.c.newest("wl_keyboard");
    ASSERT_TRUE(keyboard);
    HitRegion field;
    // The field starts as "abc". Each change queues the new text as a string message, which
    // queued_texts reads back.
    field.interaction.kind = Interaction::TextEdit{
        .text = "abc",
        .on_change = make_text_callback([](std::string t) { return Message::of(std::move(t)); })};
    field.widget_index = 1;
    r.app.surfaces.main.hit_regions = {field};
    move_keyboard_focus(r.app.input_context, SurfaceId::main(), 1);
    r.c.pump();
    wl_resource* text_input = r.c.newest("zwp_text_input_v3");
    ASSERT_TRUE(text_input);

    reconcile_overlays(r.app, {overlay(2, OverlayLayer::Top)});
    r.c.pump();
    ASSERT_EQ(r.app.surfaces.overlays.count(OverlayId{2}), 1u);
    wl_resource* layer = r.c.newest("zwlr_layer_surface_v1");
    wl_resource* layer_surface = r.c.newest("wl_surface");
    // The layer overlay is configured and then takes the keyboard, so focus moves away from the
    // main window's field.
    r.c.post(layer, kConfigure, r.c.next_serial(), 120u, 40u);
    r.c.with_lock([&] {
      wl_array keys;
      wl_array_init(&keys);
      wl_keyboard_send_enter(keyboard, r.c.next_serial(), layer_surface, &keys);
      wl_array_release(&keys);
    });
    r.c.pump();
    ASSERT_EQ(r.app.input.keyboard_focus, SurfaceId::overlay(OverlayId{2}));

    r.app.pending.clear();
    // Under text-input-v3, the commit or delete is applied on the done event that follows. Here
    // that event comes after the layer surface closed in the same batch.
    r.c.with_lock([&] {
      wl_resource_post_event(layer, kLayerClosed);
      c.send(text_input);
      wl_resource_post_event(text_input, kTextInputDone, 1u);
    });
    r.c.pump();
    EXPECT_EQ(r.app.surfaces.overlays.count(OverlayId{2}), 0u);
    EXPECT_EQ(r.app.input.keyboard_focus, SurfaceId::main());
    // Exactly one message is queued, carrying the field's edited text.
    EXPECT_EQ(queued_texts(r.app), std::vector<std::string>{c.text});
  }
}

}  // namespace
}  // namespace fenra
