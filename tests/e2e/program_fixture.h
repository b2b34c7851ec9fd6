#pragma once
// What the end-to-end tests share: a private desktop for the built program. A headless sway with
// one output, the synthetic pointer and keyboard a test asks for (connected before any window
// maps, so the seat already has them when the window appears), a private session bus and, when
// asked, a private system bus, a temporary home with its XDG folders, and fake tools first on
// PATH. The program is started into it with one environment, so every test sees the same
// machine apart from what it changes on purpose.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/bus_rig.h"
#include "support/fake_tools.h"
#include "support/sway_rig.h"
#include "support/temp_env.h"
#include "support/virtual_keyboard.h"
#include "support/virtual_pointer.h"

namespace e2e {

inline constexpr std::uint32_t kOutputWidth = 1280, kOutputHeight = 800;

struct DesktopOptions {
  // Without one, the program runs as it runs outside a desktop: no Wayland display at all.
  bool compositor = true;
  // Without one, DBUS_SYSTEM_BUS_ADDRESS names a socket nobody serves.
  bool system_bus = true;
  bool pointer = false;
  bool keyboard = false;
  std::uint32_t width = kOutputWidth, height = kOutputHeight;
};

// An environment entry that gives every tool run of the program at least a minute, whatever
// its limit: for a test whose stand-in tools, run at the tools' lowered priority, may take
// longer on a busy machine than a limit that the test does not judge.
inline const std::string kStandInToolTime = "TALVIO_TEST_TIMES=tool-least=60000";

// How long a screen may take to settle. The program's start, which settles within 2 s on an
// idle machine, takes up to 15 s at a load of 50 on 8 cores; a settled screen ends the wait at
// once, so only a screen that never settles costs the whole limit.
inline constexpr std::chrono::milliseconds kSettleLimit{60000};

// One start of the program.
struct Launch {
  std::vector<std::string> args{};  // after the program's name and --light
  // NAME=VALUE entries; each replaces the desktop's entry of the same name.
  std::vector<std::string> env{};
  // The whole command line instead of the program's name, --light and `args`, when not empty.
  std::vector<std::string> argv{};
  bool software = true;  // FENRA_FORCE_SOFTWARE=1; false: OpenGL ES where the machine has it
  std::chrono::milliseconds limit{60000};  // for the window to map (seconds on a busy machine)
};

class Desktop {
 public:
  // The home, the buses and the fake tools, there from the start.
  explicit Desktop(const DesktopOptions& options = {});
  // The compositor and the devices the options ask for; a failure names what is missing.
  ::testing::AssertionResult start();
  // Ends a program still running, then everything the desktop started.
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  test_support::SwayRig& rig() { return *rig_; }
  talvio::test::BusRig& bus() { return *bus_; }
  talvio::test::FakeTools& tools() { return *tools_; }
  test_support::VirtualPointer& pointer() { return *pointer_; }
  test_support::VirtualKeyboard& keyboard() { return *keyboard_; }
  // The folder for the programs' output, screenshots and anything else of one test.
  const std::string& dir() const;
  std::filesystem::path home() const { return home_; }
  std::filesystem::path state_home() const { return home_ / ".local/state"; }

  // The environment a program starts with: the compositor's display and runtime folder, the
  // home and its XDG folders, the buses, LANG=C.UTF-8 and kStandInToolTime; `extra` entries
  // replace those of the same name.
  std::vector<std::string> env(const std::vector<std::string>& extra = {}) const;
  // The same as a whole environment for talvio::test::run_process (PATH included).
  std::map<std::string, std::string> env_map(const std::vector<std::string>& extra = {}) const;

  // Starts the program and waits until sway maps its window.
  ::testing::AssertionResult launch(const Launch& how = {});
  test_support::Child& program() { return program_; }
  bool running() const { return program_.pid > 0; }
  // Ends the program with SIGTERM; its exit status (-1 when it did not end within `limit`).
  int stop(std::chrono::milliseconds limit = std::chrono::milliseconds(60000));

  // Whether sway's tree holds a window of the process now.
  bool shows_window_of(pid_t pid) const;
  // Waits until sway's tree holds a window of the process (`shown` true) or none; false when
  // it did not within `limit`.
  bool window_of(pid_t pid, bool shown, std::chrono::milliseconds limit) const;

  // A screenshot of the whole output; none when it could not be taken.
  std::optional<test_support::RgbaImage> shot();
  // A screenshot once two in a row, 150 ms apart, agree in their top `rows` (all when
  // negative): drawing there has settled, an animation below may go on. None after `limit`.
  // Two shots that agree show only that nothing was drawn between them: a test that needs a
  // given frame (the first one after a change of scale, a page's rows after its tools
  // answered) waits for its cause first.
  std::optional<test_support::RgbaImage> settled_shot(
      int rows = -1, std::chrono::milliseconds limit = kSettleLimit);
  // What another application gets when it pastes now; none when nobody serves the selection
  // within 5 s.
  std::optional<std::string> paste();

 private:
  DesktopOptions options_;
  std::unique_ptr<talvio::test::TempDir> root_;
  std::filesystem::path home_;
  std::unique_ptr<talvio::test::BusRig> bus_;
  std::unique_ptr<talvio::test::FakeTools> tools_;
  std::unique_ptr<talvio::test::ScopedEnv> path_;
  std::unique_ptr<test_support::SwayRig> rig_;
  std::unique_ptr<test_support::VirtualPointer> pointer_;
  std::unique_ptr<test_support::VirtualKeyboard> keyboard_;
  test_support::Child program_;
  int runs_ = 0, shots_ = 0, pastes_ = 0;
};

// A memory figure of a running process from /proc/PID/status, in kB ("VmHWM" the peak resident
// set, "VmRSS" the resident set now); none when the process or the line is not there.
std::optional<std::uint64_t> process_status_kb(pid_t pid, const std::string& field);

// Whether two screenshots agree in their top `rows` (all when negative).
bool same_top_rows(const test_support::RgbaImage& a, const test_support::RgbaImage& b,
                   int rows = -1);

}  // namespace e2e
