// The clipboard through a real compositor (headless sway): text copied in the toolkit is
// pasted by another client (wl-paste), and text copied by another client (wl-copy) becomes the
// toolkit's clipboard text. The test's thread serves the compositor and the loop that carries
// the transfers.
#include <gtest/gtest.h>
#include <signal.h>
#include <wayland-client.h>

#include <csignal>

#include "clipboard/clipboard.h"
#include "input/serials.h"
#include "surfaces/render_frame.h"
#include "window_fixture.h"

namespace fenra {
namespace {

using namespace std::chrono_literals;

// Serves the compositor's events and turns the loop that carries the transfers once.
void serve(window_test::ToolkitWindow& window) {
  wl_display_roundtrip(window.display());
  ASSERT_TRUE(window.loop()->dispatch(10ms));
}

// Serves until `child` ends; its exit status (-1 when it never did).
int serve_until_exit(window_test::ToolkitWindow& window, test_support::Child& child) {
  for (int i = 0; i < 1000; ++i) {
    serve(window);
    int status = child.wait(10ms);
    if (status != -1) return status;
  }
  return -1;
}

// Serves until `done` holds (at most 10 s); whether it came.
template <typename Done>
bool serve_until(window_test::ToolkitWindow& window, Done done) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    serve(window);
  }
  return true;
}

TEST(ClipboardExchange, CopiedTextReachesOtherClientsAndTheirsComesBack) {
  std::signal(SIGPIPE, SIG_IGN);
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start({.pointer = true}));
  auto* rig = &compositor.rig();
  window_test::ToolkitWindow window;
  ASSERT_TRUE(window.open(
      *rig, {.app_id = "fenra-clipboard-test", .title = "clipboard test", .clipboard = true}));
  AppData& app = window.app();
  wl_display* display = window.display();
  ASSERT_TRUE(app.clipboard.device);

  // Drawn once, the window is shown and can take the pointer.
  app.root = Element(Element::Column{});
  app.surfaces.main.needs_redraw = true;
  render_frame(app.surfaces, app.root, app.own_overlays.wanted);
  wl_display_roundtrip(display);

  // A press in the window gives the serial the selection is set with.
  compositor.pointer().move_to(window_test::kOutputWidth / 2, window_test::kOutputHeight / 2);
  compositor.pointer().click();
  for (int i = 0; i < 20 && app.input.press_serials.grab_press == 0; ++i)
    wl_display_roundtrip(display);
  ASSERT_NE(app.input.press_serials.grab_press, 0u);

  const std::string ours = "copied in fenra: grüße ✓";
  app.clipboard.text = ours;
  offer_clipboard(app.clipboard, selection_serial(app.input));
  // The compositor announces our own selection back; its text returns through the reader.
  EXPECT_TRUE(serve_until(window, [&] {
    return app.clipboard.data_device.selection_offer && !app.clipboard.selection_read.reading();
  }));
  EXPECT_EQ(app.clipboard.text, ours);

  for (const char* type : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"}) {
    auto paste = test_support::spawn({"wl-paste", "--no-newline", "--type", type},
                                     rig->client_env(), rig->dir(), "paste");
    ASSERT_GT(paste.pid, 0);
    EXPECT_EQ(serve_until_exit(window, paste), 0) << paste.err();
    EXPECT_EQ(paste.out(), ours) << type;
  }

  // Another client's copy replaces the toolkit's clipboard text.
  auto copy = test_support::spawn({"wl-copy", "--foreground", "from another client"},
                                  rig->client_env(), rig->dir(), "copy");
  ASSERT_GT(copy.pid, 0);
  EXPECT_TRUE(serve_until(window, [&] { return app.clipboard.text == "from another client"; }))
      << app.clipboard.text;
  copy.signal(SIGTERM);
  copy.wait(5000ms);
}

}  // namespace
}  // namespace fenra
