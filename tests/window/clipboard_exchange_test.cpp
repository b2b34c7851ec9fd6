// The clipboard through a real compositor (headless sway): text copied in the toolkit is
// pasted by another client (wl-paste), and text copied by another client (wl-copy) becomes the
// toolkit's clipboard text.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <signal.h>
#include <wayland-client.h>

#include <csignal>

#include "event_loop/app_data.h"
#include "event_loop/clipboard.h"
#include "event_loop/globals.h"
#include "event_loop/handlers.h"
#include "event_loop/render_frame.h"
#include "support/sway_rig.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace fenra {
namespace {

using namespace std::chrono_literals;

class QuietApp : public App {
 public:
  std::string app_id() const override { return "fenra-clipboard-test"; }
  std::optional<WindowConfig> window_config() const override { return std::nullopt; }
  void restore_state(const std::vector<std::uint8_t>&) override {}
  std::vector<std::uint8_t> save_state() const override { return {}; }
  void set_sender(MessageSender) override {}
  std::vector<Message> poll() override { return {}; }
  void update(Message) override {}
  Element view() const override { return {}; }
  bool is_animating() const override { return false; }
  std::optional<std::string> take_focus_request() override { return std::nullopt; }
};

struct DeviceSide {
  zwlr_virtual_pointer_manager_v1* manager = nullptr;
  static void global(void* data, wl_registry* reg, std::uint32_t name, const char* iface,
                     std::uint32_t) {
    if (std::string(iface) == "zwlr_virtual_pointer_manager_v1")
      static_cast<DeviceSide*>(data)->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
          wl_registry_bind(reg, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  }
  static void global_remove(void*, wl_registry*, std::uint32_t) {}
};

// Serves the compositor's requests until `child` ends; its exit status (-1 when it never did).
int serve_until_exit(wl_display* display, test_support::Child& child) {
  for (int i = 0; i < 1000; ++i) {
    wl_display_roundtrip(display);
    int status = child.wait(10ms);
    if (status != -1) return status;
  }
  return -1;
}

// Serves events until the selection channel delivers a text.
std::optional<std::string> next_selection_text(AppData& app) {
  for (int i = 0; i < 500; ++i) {
    wl_display_roundtrip(app.display);
    std::optional<std::string> last;
    while (auto t = app.clipboard_rx.try_recv()) last = std::move(t->text);
    if (last) return last;
    ::usleep(5000);
  }
  return std::nullopt;
}

TEST(ClipboardExchange, CopiedTextReachesOtherClientsAndTheirsComesBack) {
  std::signal(SIGPIPE, SIG_IGN);
  auto rig = test_support::SwayRig::start();
  ASSERT_TRUE(rig);

  wl_display* device_display = wl_display_connect(rig->wayland_display().c_str());
  ASSERT_TRUE(device_display);
  DeviceSide device;
  static const wl_registry_listener dl = {DeviceSide::global, DeviceSide::global_remove};
  wl_registry_add_listener(wl_display_get_registry(device_display), &dl, &device);
  wl_display_roundtrip(device_display);
  ASSERT_TRUE(device.manager);
  auto* vp = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(device.manager, nullptr);
  wl_display_roundtrip(device_display);

  wl_display* display = wl_display_connect(rig->wayland_display().c_str());
  ASSERT_TRUE(display);
  {
    auto registry = Registry::create(display);
    ASSERT_TRUE(registry.ok());
    auto& reg = *registry.value();
    auto data = std::make_unique<AppData>();
    AppData& app = *data;
    app.app = std::make_unique<QuietApp>();
    app.app_id = "fenra-clipboard-test";
    app.display = display;
    std::tie(app.clipboard_tx, app.clipboard_rx) = make_channel<SelectionText>();
    app.globals.compositor =
        static_cast<wl_compositor*>(reg.bind(&wl_compositor_interface, 1, 4).value());
    app.globals.shm = static_cast<wl_shm*>(reg.bind(&wl_shm_interface, 1, 1).value());
    app.globals.wm_base = static_cast<xdg_wm_base*>(reg.bind(&xdg_wm_base_interface, 1, 1).value());
    app.globals.data_device_manager = static_cast<wl_data_device_manager*>(
        reg.bind(&wl_data_device_manager_interface, 1, 3).value());
    for (auto [p, name] : reg.bind_all(&wl_seat_interface, 1, 7))
      app.seats.push_back(SeatState{static_cast<wl_seat*>(p), name, false, false, false, {}});
    attach_wm_base(app);
    attach_seats_and_outputs(app);
    create_data_device(app);
    create_main_window(app, "clipboard test");
    for (int i = 0; i < 50 && !app.main.configured; ++i) wl_display_roundtrip(display);
    ASSERT_TRUE(app.main.configured);
    ASSERT_TRUE(app.devices.data_device);

    // Drawn once, the window is shown and can take the pointer.
    app.root = Element(Element::Column{});
    app.main.needs_redraw = true;
    render_frame(app);
    wl_display_roundtrip(display);

    // A press in the window gives the serial the selection is set with.
    auto w = static_cast<std::uint32_t>(app.main.width);
    auto h = static_cast<std::uint32_t>(app.main.height);
    zwlr_virtual_pointer_v1_motion_absolute(vp, 1, w / 2, h / 2, w, h);
    zwlr_virtual_pointer_v1_frame(vp);
    zwlr_virtual_pointer_v1_button(vp, 2, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(vp);
    zwlr_virtual_pointer_v1_button(vp, 3, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(vp);
    wl_display_roundtrip(device_display);
    for (int i = 0; i < 20 && app.press_serial[1] == 0; ++i) wl_display_roundtrip(display);
    ASSERT_NE(app.press_serial[1], 0u);

    const std::string ours = "copied in fenra: grüße ✓";
    app.clipboard_text = ours;
    offer_clipboard(app);
    // The compositor announces our own selection back; its text returns through the reader.
    EXPECT_EQ(next_selection_text(app), ours);

    for (const char* type : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"}) {
      auto paste = test_support::spawn({"wl-paste", "--no-newline", "--type", type},
                                       rig->client_env(), rig->dir(), "paste");
      ASSERT_GT(paste.pid, 0);
      EXPECT_EQ(serve_until_exit(display, paste), 0) << paste.err();
      EXPECT_EQ(paste.out(), ours) << type;
    }

    // Another client's copy replaces the toolkit's clipboard text.
    auto copy = test_support::spawn({"wl-copy", "--foreground", "from another client"},
                                    rig->client_env(), rig->dir(), "copy");
    ASSERT_GT(copy.pid, 0);
    EXPECT_EQ(next_selection_text(app), "from another client");
    copy.signal(SIGTERM);
    copy.wait(5000ms);

    app.display = nullptr;
    data.reset();
  }
  zwlr_virtual_pointer_v1_destroy(vp);
  wl_display_disconnect(device_display);
  wl_display_disconnect(display);
}

}  // namespace
}  // namespace fenra
