/*
 * Implements the shared window fixtures. Compositor starts a private sway rig, connects the
 * virtual devices asked for, then launches a client and waits for sway to map its window; its
 * destructor ends a client still running. ToolkitWindow connects to the same compositor in this
 * process, binds globals through a Registry into a fresh AppData, attaches listeners, creates the
 * main window and round-trips until it is configured. start must come before launch and before
 * rig(), since both read rig_. Teardown releases the toolkit's objects first, then the registry,
 * then the display.
 */
#include "window_fixture.h"

#include <signal.h>
#include <wayland-client.h>

#include <chrono>
#include <thread>

#include "clipboard/clipboard.h"
#include "input/field_geometry.h"
#include "input/seat/listeners.h"
#include "surfaces/handlers.h"
#include "input/seat/listeners.h"
#include "surfaces/layer_shell_protocol.h"
#include "run/release_objects.h"
#include "support/quiet_app.h"
#include "xdg-shell-client-protocol.h"

namespace window_test {

using namespace std::chrono_literals;

::testing::AssertionResult Compositor::start(Devices devices) {
  rig_ = test_support::SwayRig::start();
  if (!rig_) return ::testing::AssertionFailure() << "sway did not start";
  if (devices.keyboard) {
    keyboard_ = test_support::VirtualKeyboard::connect(rig_->wayland_display());
    if (!keyboard_) return ::testing::AssertionFailure() << "no virtual keyboard";
  }
  if (devices.pointer) {
    // The pointer is given the output's 1280×800 size from the header's constants.
    pointer_ =
        test_support::VirtualPointer::connect(rig_->wayland_display(), kOutputWidth, kOutputHeight);
    if (!pointer_) return ::testing::AssertionFailure() << "no virtual pointer";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Compositor::launch(const std::vector<std::string>& argv,
                                              const Launch& how) {
  // Subscribing before the spawn lets next_new_window see a window that maps right after the
  // program starts.
  rig_->subscribe_windows();
  auto env = rig_->client_env();
  if (how.software) env.push_back("FENRA_FORCE_SOFTWARE=1");
  // The caller's entries go after the rig's environment and the software flag.
  env.insert(env.end(), how.env.begin(), how.env.end());
  program_ = test_support::spawn(argv, env, rig_->dir(), "window");
  // A non-positive pid means the spawn itself failed; the next step would otherwise wait the full
  // 60 s for nothing.
  if (program_.pid <= 0) return ::testing::AssertionFailure() << "cannot start " << argv.front();
  if (!rig_->next_new_window(60000ms))
    return ::testing::AssertionFailure()
           << "no window appeared: " << program_.err().substr(0, 3000);
  return ::testing::AssertionSuccess();
}

Compositor::~Compositor() {
  // wait(0ms) returning a negative value means the program is still running, so a program the test
  // already ended or reaped is left alone.
  if (program_.pid > 0 && program_.wait(0ms) < 0) {
    program_.signal(SIGTERM);
    // It gets at most 5 s to exit after SIGTERM; no stronger signal follows.
    program_.wait(5000ms);
  }
}

bool wait_for_output(const test_support::Child& program, const std::string& needle,
                     std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (program.out().find(needle) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  // One last check after the deadline catches output that arrived during the final sleep, and with
  // a zero limit this is the only check.
  return program.out().find(needle) != std::string::npos;
}

::testing::AssertionResult ToolkitWindow::open(const test_support::SwayRig& rig,
                                               const WindowOptions& options) {
  using namespace fenra;
  display_ = wl_display_connect(rig.wayland_display().c_str());
  if (!display_) return ::testing::AssertionFailure() << "cannot connect to the compositor";
  auto registry = Registry::create(display_);
  if (!registry.ok()) return ::testing::AssertionFailure() << registry.error();
  registry_ = std::move(registry.value());
  auto& reg = *registry_;
  data_ = std::make_unique<AppData>();
  AppData& app = *data_;
  // QuietApp stands in for the application behind the window.
  app.app = std::make_unique<test_support::QuietApp>(options.app_id);
  app.app_id = options.app_id;
  app.globals.display = display_;
  // Presses on text fields place the caret with the drawing's geometry, as in a run.
  app.input.field_hit_test = drawing_field_hit_test();
  if (options.clipboard) {
    // Without a clipboard no loop is made, and app.timers.loop keeps its default.
    auto loop = EventLoop::create();
    if (!loop.ok()) return ::testing::AssertionFailure() << loop.error();
    loop_ = std::move(loop.value());
    app.timers.loop = loop_.get();
  }
  app.globals.compositor =
      static_cast<wl_compositor*>(reg.bind(&wl_compositor_interface, 1, 4).value());
  app.globals.shm = static_cast<wl_shm*>(reg.bind(&wl_shm_interface, 1, 1).value());
  app.globals.wm_base = static_cast<xdg_wm_base*>(reg.bind(&xdg_wm_base_interface, 1, 1).value());
  if (options.layer_shell) {
    auto layer_shell = reg.bind(&zwlr_layer_shell_v1_interface, 1, 4);
    if (!layer_shell.ok())
      return ::testing::AssertionFailure() << "the compositor offers no layer shell";
    app.globals.layer_shell = static_cast<zwlr_layer_shell_v1*>(layer_shell.value());
  }
  if (options.clipboard)
    app.globals.data_device_manager = static_cast<wl_data_device_manager*>(
        reg.bind(&wl_data_device_manager_interface, 1, 3).value());
  // Every seat and output the compositor offers is bound; each seat starts with its three flags
  // false.
  for (auto [p, name] : reg.bind_all(&wl_seat_interface, 1, 7))
    app.input.seats.push_back(SeatState{static_cast<wl_seat*>(p), name, false, false, false, {}});
  for (auto [p, name] : reg.bind_all(&wl_output_interface, 1, 4))
    app.globals.outputs.push_back(OutputState{static_cast<wl_output*>(p), name, 1});
  if (app.globals.outputs.empty())
    return ::testing::AssertionFailure() << "the compositor has no output";
  // The formats the compositor offers pick the buffers' pixel format, as in a run.
  attach_shm_listener(app.globals);
  attach_wm_base(app.globals);
  attach_seats_and_outputs(app.input_context);
  if (options.clipboard) create_data_device(app.input_context);
  // As before a run's first frame: no overlay is wanted yet.
  app.own_overlays.wanted.emplace();
  create_main_window(app.surfaces, options.title, app.app_id);
  // At most 50 round trips are made before giving up on the configure.
  for (int i = 0; i < 50 && !app.surfaces.main.configured; ++i) wl_display_roundtrip(display_);
  if (!app.surfaces.main.configured)
    return ::testing::AssertionFailure() << "the window was never configured";
  return ::testing::AssertionSuccess();
}

ToolkitWindow::~ToolkitWindow() {
  // The toolkit's state goes first, freeing what it bound as the end of a run does, without
  // touching a display it no longer owns.
  if (data_) {
    fenra::release_wayland_objects(*data_);
    data_->globals.display = nullptr;
  }
  data_.reset();
  // The registry goes before the display is disconnected, because its objects were made on that
  // display.
  registry_.reset();
  if (display_) wl_display_disconnect(display_);
}

}  // namespace window_test
