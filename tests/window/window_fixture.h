#pragma once
// What the window tests share: a private headless sway with one 1280×800 output, the synthetic
// pointer and keyboard a test asks for (connected before any window maps, so the seat already
// has them when the window appears), and a window in it: either a small program started under
// the compositor, or the toolkit's main window driven by the test's own thread.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app_state/app_data.h"
#include "event_loop/loop.h"
#include "surfaces/globals.h"
#include "support/sway_rig.h"
#include "support/virtual_keyboard.h"
#include "support/virtual_pointer.h"

namespace window_test {

inline constexpr std::uint32_t kOutputWidth = 1280, kOutputHeight = 800;

struct Devices {
  bool pointer = false;
  bool keyboard = false;
};

struct Launch {
  bool software = true;               // FENRA_FORCE_SOFTWARE=1; false: EGL where the machine has it
  std::vector<std::string> env = {};  // more NAME=VALUE entries
};

class Compositor {
 public:
  // Starts sway and connects the devices asked for; a failure names what is missing.
  ::testing::AssertionResult start(Devices devices = {});
  ~Compositor();

  test_support::SwayRig& rig() { return *rig_; }
  test_support::VirtualPointer& pointer() { return *pointer_; }
  test_support::VirtualKeyboard& keyboard() { return *keyboard_; }

  // Starts `argv` as a client of the compositor and waits until sway maps its window. The
  // program is ended when the compositor goes, unless the test has ended it.
  ::testing::AssertionResult launch(const std::vector<std::string>& argv, const Launch& how = {});
  test_support::Child& program() { return program_; }

 private:
  std::unique_ptr<test_support::SwayRig> rig_;
  std::unique_ptr<test_support::VirtualPointer> pointer_;
  std::unique_ptr<test_support::VirtualKeyboard> keyboard_;
  test_support::Child program_;
};

// Waits (at most `limit`) until the program's standard output holds `needle`.
bool wait_for_output(const test_support::Child& program, const std::string& needle,
                     std::chrono::milliseconds limit);

struct WindowOptions {
  std::string app_id;
  std::string title;
  bool layer_shell = false;  // overlays: the compositor must offer the layer shell
  bool clipboard = false;    // a data device, and an event loop for its transfers
};

// The toolkit's main window on the compositor, driven in this process: the globals bound,
// the seats and outputs attached, the window shown and configured. The test's thread serves the
// display (wl_display_roundtrip) and calls the event loop's functions itself; with a clipboard,
// it also turns the loop that carries the transfers (`loop()`).
class ToolkitWindow {
 public:
  ::testing::AssertionResult open(const test_support::SwayRig& rig, const WindowOptions& options);
  ~ToolkitWindow();

  fenra::AppData& app() { return *data_; }
  wl_display* display() { return display_; }
  fenra::EventLoop* loop() { return loop_.get(); }

 private:
  wl_display* display_ = nullptr;
  std::unique_ptr<fenra::Registry> registry_;
  // Outlives the record: reads and writes still under way leave the loop when the record goes.
  std::unique_ptr<fenra::EventLoop> loop_;
  std::unique_ptr<fenra::AppData> data_;
};

}  // namespace window_test
