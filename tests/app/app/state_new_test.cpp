/*
 * Checks that state_new turns a fixture root's files, the environment and the settings file into
 * the first State, and that its start-fact parsers handle odd input. The parser tests run tables
 * of cases, with the case name streamed into each failure. The state tests build a State, call
 * first_frame_presented to release the held startup jobs, and take the first snapshot and update
 * count from their channels. They then settle, so every call on the lanes has ended and been
 * applied before the State goes.
 */
#include "app/state_new.h"

#include <gtest/gtest.h>

#include <optional>

#include "fenra/translations.h"
#include "state_fixture.h"
#include "support/fake_tools.h"
#include "support/socket_server.h"
#include "support/temp_env.h"

namespace talvio {
namespace {

using test::FixtureRoot;

// In these cases a key counts only at the start of a line, and the first model line wins with its
// spaces and CR trimmed. Cores are the number of processor lines, and a file with none counts as
// one core.
TEST(StartFacts, ProcessorFromCpuinfo) {
  struct Case {
    const char* what;
    std::string text;
    std::string model;
    std::uint64_t cores;
  };
  std::string eight;
  // Eight processor lines and no model line give a model of "Unknown CPU" and a core count of 8.
  for (int i = 0; i < 8; ++i) eight += "processor\t: " + std::to_string(i) + "\n";
  const Case cases[] = {
      {"tab before the colon", "processor\t: 0\nmodel name\t: ARM Cortex-A53\n", "ARM Cortex-A53",
       1},
      {"no model line", "processor : 0\nHardware : x\n", "Unknown CPU", 1},
      {"eight processors", eight, "Unknown CPU", 8},
      {"no processor lines count as one", "model name: X\n", "X", 1},
      {"first model line wins, CRLF", "model name : A \r\nmodel name : B\r\n", "A", 1},
      {"model line without colon", "model nameFoo Bar \n", "Foo Bar", 1},
      {"indented key does not count", " model name : X\n", "Unknown CPU", 1},
      {"empty file", "", "Unknown CPU", 1},
  };
  for (const auto& c : cases) {
    CpuFacts facts = parse_cpuinfo(c.text);
    EXPECT_EQ(facts.model, c.model) << c.what;
    EXPECT_EQ(facts.cores, c.cores) << c.what;
  }
}

// The PRETTY_NAME value loses its quotes only when it starts with one, so " \"spaced\" " stays as
// written. An empty value stays empty, while a missing key or a missing file (nullopt) gives
// "Talvio OS".
TEST(StartFacts, OperatingSystemNameFromOsRelease) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {"NAME=x\nPRETTY_NAME=\"Talvio Linux 1.0\"\n", "Talvio Linux 1.0"},
      {"PRETTY_NAME=Plain Name\n", "Plain Name"},
      {"PRETTY_NAME= \"spaced\" \n", " \"spaced\" "},
      {"NAME=Other\nID=other\n", "Talvio OS"},
      {"PRETTY_NAME=\n", ""},
      {std::nullopt, "Talvio OS"},
  };
  for (const auto& [text, name] : cases) EXPECT_EQ(parse_os_release(text), name);
}

// A missing hostname file reads as "talvio", but an empty one reads as "". A missing kernel
// release reads as "", and trailing newlines are dropped.
TEST(StartFacts, HostnameAndKernel) {
  FixtureRoot f;
  SystemRoot root{f.root()};
  EXPECT_EQ(read_hostname(root), "talvio");
  EXPECT_EQ(read_kernel_release(root), "");
  f.write("etc/hostname", "phone\n");
  f.write("proc/sys/kernel/osrelease", "6.1.0-talvio\n");
  EXPECT_EQ(read_hostname(root), "phone");
  EXPECT_EQ(read_kernel_release(root), "6.1.0-talvio");
  f.write("etc/hostname", "");
  EXPECT_EQ(read_hostname(root), "");
  // Files that are not text read like missing ones.
  f.write("etc/hostname", "ph\xffone\n");
  f.write("proc/sys/kernel/osrelease", "6.1\xc0\x80\n");
  EXPECT_EQ(read_hostname(root), "talvio");
  EXPECT_EQ(read_kernel_release(root), "");
}

// The USB mode is "Charging only" with no entry under sys/class/udc and "USB active" with any
// entry. A non-blank gadget configuration string, trimmed, takes its place. NFC is present only
// when sys/class/nfc has an entry, so an empty folder counts as none.
TEST(StartFacts, UsbModeAndNfc) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> dirs;
    std::string usb_mode;
    bool nfc;
  };
  const std::string conf =
      "sys/kernel/config/usb_gadget/g1/configs/c.1/strings/0x409/configuration";
  const Case cases[] = {
      {"nothing at all", {}, {}, "Charging only", false},
      {"empty udc folder", {}, {"sys/class/udc", "sys/class/nfc"}, "Charging only", false},
      {"a controller", {}, {"sys/class/udc/musb-hdrc.0"}, "USB active", false},
      {"a gadget configuration",
       {{conf, " RNDIS+ADB \n"}},
       {"sys/class/udc/x"},
       "RNDIS+ADB",
       false},
      {"blank configuration skipped", {{conf, "  \n"}}, {"sys/class/udc/x"}, "USB active", false},
      {"nfc device listed", {}, {"sys/class/nfc/nfc0"}, "Charging only", true},
  };
  for (const auto& c : cases) {
    FixtureRoot f;
    for (const auto& [path, content] : c.files) f.write(path, content);
    for (const auto& d : c.dirs) f.mkdir(d);
    SystemRoot root{f.root()};
    EXPECT_EQ(read_usb_mode(root), c.usb_mode) << c.what;
    EXPECT_EQ(read_nfc_present(root), c.nfc) << c.what;
  }
}

// The settings file sets the theme and wallpaper, and the locale set here ("fi") becomes
// state.language. It is set back to "en" at the end.
TEST(StateNew, BuildsTheInitialStateFromFixturesAndQueuesTheFirstJobsForTheFirstFrame) {
  test::TempHome home;
  test::FakeTools tools;  // no package tools: the update check cannot count anything
  auto path = tools.only_on_path();
  test::ScopedEnv lang("LANG", std::nullopt);
  test::ScopedEnv user("USER", "tester");
  std::filesystem::create_directories(home.config_home() / "talvio");
  test::write_file(home.config_home() / "talvio/settings.toml",
                   "theme_mode=dark\nwallpaper_variant=Dark\n");
  fenra::set_current_locale("fi");

  FixtureRoot f;
  f.write("proc/cpuinfo", "processor : 0\nprocessor : 1\nmodel name\t: ARM Cortex-A53\n");
  // The used memory is MemTotal minus MemAvailable: 2000 - 500 = 1500 kB.
  f.write("proc/meminfo", "MemTotal: 2000 kB\nMemAvailable: 500 kB\n");
  // The uptime keeps only whole seconds, so 77.5 becomes 77.
  f.write("proc/uptime", "77.5 1.0\n");
  f.write("etc/hostname", "pocket\n");
  f.write("etc/os-release", "PRETTY_NAME=\"Talvio 2\"\n");
  // With a max_brightness of 0 the state reads a brightness of 0.5.
  f.write("sys/class/backlight/p/max_brightness", "0\n");

  State state = state_new(SystemRoot{f.root()});
  EXPECT_EQ(state.page, Page::Home);
  EXPECT_EQ(state.cpu_model, "ARM Cortex-A53");
  EXPECT_EQ(state.cpu_cores, 2u);
  EXPECT_EQ(state.mem_total_kb, 2000u);
  EXPECT_EQ(state.mem_used_kb, 1500u);
  EXPECT_EQ(state.uptime_s, 77u);
  EXPECT_EQ(state.hostname, "pocket");
  EXPECT_EQ(state.os_name, "Talvio 2");
  EXPECT_EQ(state.kernel_release, "");
  EXPECT_EQ(state.user_name, "tester");
  EXPECT_FLOAT_EQ(state.brightness, 0.5f);
  EXPECT_EQ(state.usb_mode, "Charging only");
  EXPECT_FALSE(state.nfc_present);
  EXPECT_EQ(state.battery_design_capacity, std::nullopt);
  EXPECT_FALSE(state.ac_online);
  EXPECT_EQ(state.battery_warn_percent, 0u);
  EXPECT_EQ(state.battery_suspend_percent, 0u);
  EXPECT_EQ(state.power_profile, "balanced");
  EXPECT_FLOAT_EQ(state.display_scale, 0.0f);
  EXPECT_EQ(state.theme_preference, ThemePreference::Dark);
  EXPECT_FALSE(state.wallpaper_dark);
  EXPECT_EQ(state.language, "fi");
  // With LANG unset, the system locale falls back to en_US.UTF-8.
  EXPECT_EQ(state.system_locale, "en_US.UTF-8");
  EXPECT_EQ(state.rotation_combo.selected, (std::vector<std::uint64_t>{0}));
  EXPECT_TRUE(state.mode_combo.selected.empty());
  // The first sweep already counts as running and as started at started_at, although it is held
  // until the first frame.
  EXPECT_TRUE(state.snapshot_running);
  EXPECT_EQ(state.last_snapshot_start, state.started_at);
  {
    // open_requests is shared behind its mutex, so it is read only under the lock.
    std::lock_guard lock(state.open_requests->mutex);
    EXPECT_FALSE(state.open_requests->sender.has_value());
    EXPECT_TRUE(state.open_requests->waiting.empty());
  }

  // The first snapshot, the update check and the questions to the power manager and the
  // compositor wait for the first frame, then report over their channels.
  EXPECT_EQ(state.startup_jobs.pending(), 3u);
  // No call has been posted to a lane yet. The power manager and compositor questions are held
  // with the other startup jobs.
  EXPECT_TRUE(state.system_calls.idle());
  EXPECT_FALSE(state.startup_jobs.released());
  // Releasing the jobs empties pending(). The receives below block until each job has sent its
  // value.
  state.first_frame_presented();
  EXPECT_EQ(state.startup_jobs.pending(), 0u);
  auto snapshot = state.snapshot_rx.recv();
  ASSERT_TRUE(snapshot.has_value());
  auto count = state.update_rx.recv();
  ASSERT_TRUE(count.has_value());
  // The count arrives but holds nullopt, because with no package tools nothing could be counted.
  EXPECT_EQ(*count, std::nullopt);
  // The check holds the only sender; once it has ended the channel is closed.
  EXPECT_FALSE(state.update_rx.recv().has_value());
  EXPECT_TRUE(state.update_rx.closed());

  // The power manager's levels and the compositor's scale arrive as results (no peers here).
  test::settle(state);
  // With no power manager to answer, the levels keep their zero defaults.
  EXPECT_EQ(state.battery_warn_percent, 0u);
  EXPECT_FLOAT_EQ(state.display_scale, 0.0f);

  // The worker-result channel takes four results without waiting.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(state.result_tx.send(WorkerResult::Connectivity{1}));
  EXPECT_EQ(state.result_rx.pending(), 4u);
  fenra::set_current_locale("en");
}

TEST(StateNew, ACompositorIsAskedForItsScaleAfterTheFirstFrameAndASilentOneHoldsNothingBack) {
  test::TempHome home;
  test::FakeTools tools;
  auto path = tools.only_on_path();
  const std::string display = "wayland-quiet";
  test::ScopedEnv wayland("WAYLAND_DISPLAY", display);
  // The answer is shared with the server's handler, so the handler reads it at request time. Left
  // empty, the server sends nothing back.
  auto answer = std::make_shared<std::optional<std::string>>();
  auto server = std::make_unique<test::SocketServer>(
      test::compositor_socket_path(home.runtime_dir().string(), display),
      [answer](const std::string&) { return *answer; });
  FixtureRoot f;
  State state = state_new(SystemRoot{f.root()});
  // Nothing is asked before the first frame is up.
  EXPECT_TRUE(state.system_calls.idle());
  state.first_frame_presented();
  // Presented while the compositor still has not answered.
  EXPECT_FALSE(state.system_calls.idle());
  // The scale stays 0 until the compositor call has reported and the results have been applied.
  EXPECT_FLOAT_EQ(state.display_scale, 0.0f);
  // Once the silent connection closes, the call ends with the absent peer's value (as do the
  // first sweep and the update check, released with it).
  server.reset();
  // Both channels are drained before settling, so the released sweep and update check have ended.
  state.snapshot_rx.recv();
  state.update_rx.recv();
  test::settle(state);
  EXPECT_FLOAT_EQ(state.display_scale, 0.0f);

  // A compositor that answers gives its configured scale as a result.
  *answer = std::string(R"({"scale":1.5,"automatic":1.0})") + "\n";
  server = std::make_unique<test::SocketServer>(
      test::compositor_socket_path(home.runtime_dir().string(), display),
      [answer](const std::string&) { return *answer; });
  // This second state meets a server that answers, and its scale arrives through the same release,
  // drain and settle path.
  State second = state_new(SystemRoot{f.root()});
  second.first_frame_presented();
  second.snapshot_rx.recv();
  second.update_rx.recv();
  test::settle(second);
  // The scale is taken from the reply's "scale" field, not its "automatic" one.
  EXPECT_FLOAT_EQ(second.display_scale, 1.5f);
}

// Besides LANG, an empty fixture and no settings file give the fallback values checked below.
TEST(StateNew, SystemLocaleIsLangWhenSet) {
  test::TempHome home;
  test::FakeTools tools;
  auto path = tools.only_on_path();
  test::ScopedEnv lang("LANG", "pt_BR.UTF-8");
  FixtureRoot f;
  State state = state_new(SystemRoot{f.root()});
  EXPECT_EQ(state.system_locale, "pt_BR.UTF-8");
  EXPECT_EQ(state.theme_preference, ThemePreference::Auto);
  EXPECT_EQ(state.os_name, "Talvio OS");
  EXPECT_EQ(state.hostname, "talvio");
  EXPECT_EQ(state.cpu_model, "Unknown CPU");
  EXPECT_EQ(state.cpu_cores, 1u);
  // Releasing and draining the startup jobs, then settling, leaves no call running on the lanes
  // when the state is destroyed.
  state.first_frame_presented();
  state.snapshot_rx.recv();
  state.update_rx.recv();
  test::settle(state);
}

}  // namespace
}  // namespace talvio
