// The real program under a private headless sway with fake device tools first on PATH and a
// compositor request socket played by the test: what a tap on a device setting really sends,
// what the page shows when a tool refuses or answers nonsense, a page restored from a crashed
// run, and a window that opens and takes input while its peers stay silent. Where widgets are
// is learnt from the same view and layout code the program draws with, at the output's size.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "app/msg.h"
#include "app/poll.h"
#include "app/state.h"
#include "draw/surface.h"
#include "laid_out_view.h"
#include "fenra/translations.h"
#include "program_fixture.h"
#include "support/compositor_peer.h"
#include "support/socket_server.h"
#include "support/temp_env.h"
#include "support/upower_mock.h"
#include "system/compositor_socket.h"
#include "system/power.h"
#include "ui/view.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using talvio::Msg;
using talvio::Page;
using talvio::State;
using test_support::RgbaImage;
using Calls = std::vector<std::vector<std::string>>;

constexpr std::uint32_t kWidth = 1280, kHeight = 800;
// The top of the window that holds the page's header; page bodies are compared below it.
constexpr int kHeaderRows = 64;

using test_support::DiscardingPresenter;

// The interactive widgets of the state's view, laid out at the output's size; with
// `scrolled_to_end`, as they stand once the page's scroll area has been turned to its end.
std::vector<fenra::HitRegion> hit_regions(const State& state, bool scrolled_to_end = false) {
  fenra::set_current_locale("en");
  fenra::SurfaceFrameInput in;
  in.width = kWidth;
  in.height = kHeight;
  in.force_full = true;
  std::shared_ptr<fenra::Canvas> canvas;
  fenra::FrameRecord record;
  DiscardingPresenter presenter;
  const auto tree = talvio::view(state);
  fenra::draw_surface(in, canvas, record, tree, presenter);
  if (scrolled_to_end && !record.scroll_regions.empty()) {
    // The layout keeps an offset past the end at the end.
    record.caches.scroll_offsets[record.scroll_regions.front().widget_index] = {0.0f, 1e9f};
    fenra::draw_surface(in, canvas, record, tree, presenter);
  }
  return record.hit_regions;
}

// The scroll areas of the state's view, laid out at the output's size.
std::vector<fenra::ScrollRegion> scroll_areas(const State& state) {
  fenra::set_current_locale("en");
  return e2e::laid_out(talvio::view(state), kWidth, kHeight).scroll_regions;
}

// Where two screenshots differ: the bounding box, for failure messages.
std::string difference(const RgbaImage& a, const RgbaImage& b) {
  if (a.width != b.width || a.height != b.height) return "different sizes";
  int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (!std::equal(a.at(x, y), a.at(x, y) + 4, b.at(x, y))) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return "no difference";
  return "differs in " + std::to_string(x0) + "," + std::to_string(y0) + " to " +
         std::to_string(x1) + "," + std::to_string(y1);
}

template <class K>
std::vector<fenra::Rect> regions_of(const std::vector<fenra::HitRegion>& regions) {
  std::vector<fenra::Rect> out;
  for (const auto& r : regions)
    if (std::holds_alternative<K>(r.interaction.kind)) out.push_back(r.rect);
  return out;
}

// The two screenshots agree inside the rectangle shrunk by `inset` on every side.
bool same_area(const RgbaImage& a, const RgbaImage& b, const fenra::Rect& r, float inset = 0) {
  if (a.width != b.width || a.height != b.height) return false;
  const int x0 = std::max(0, static_cast<int>(r.x + inset));
  const int y0 = std::max(0, static_cast<int>(r.y + inset));
  const int x1 = std::min(a.width, static_cast<int>(r.x + r.width - inset));
  const int y1 = std::min(a.height, static_cast<int>(r.y + r.height - inset));
  for (int y = y0; y < y1; ++y)
    if (!std::equal(a.at(x0, y), a.at(x1, y), b.at(x0, y))) return false;
  return true;
}

bool same_rows(const RgbaImage& a, const RgbaImage& b, int from, int to) {
  if (a.width != b.width || a.height < to || b.height < to) return false;
  const auto row = std::size_t(a.width) * 4;
  return std::equal(a.pixels.begin() + std::ptrdiff_t(from * row),
                    a.pixels.begin() + std::ptrdiff_t(to * row),
                    b.pixels.begin() + std::ptrdiff_t(from * row));
}

// Waits until the predicate holds, at most `limit` (which a loaded machine needs: the tools
// run at a lowered priority).
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 60000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

// One enabled external monitor beside a primary panel that is switched off, in extend mode.
const char* kOneLitOutput =
    R"({"mode":"extend","outputs":[)"
    R"({"connector":"eDP-1","primary":true,"enabled":false,"scale":1.0,"scale_applied":1.0,)"
    R"("auto_scale":1.0,"current_mode":"1280x800@60.000","modes":["1280x800@60.000"],)"
    R"("position":null,"logical_size":[1280,800]},)"
    R"({"connector":"HDMI-A-1","primary":false,"enabled":true,"scale":1.0,"scale_applied":1.0,)"
    R"("auto_scale":1.0,"current_mode":"1920x1080@60.000","modes":["1920x1080@60.000"],)"
    R"("position":[1280,0],"logical_size":[1920,1080]}]})";

// The same two monitors, both lit.
const char* kTwoLitOutputs =
    R"({"mode":"extend","outputs":[)"
    R"({"connector":"eDP-1","primary":true,"enabled":true,"scale":1.0,"scale_applied":1.0,)"
    R"("auto_scale":1.0,"current_mode":"1280x800@60.000","modes":["1280x800@60.000"],)"
    R"("position":[0,0],"logical_size":[1280,800]},)"
    R"({"connector":"HDMI-A-1","primary":false,"enabled":true,"scale":1.0,"scale_applied":1.0,)"
    R"("auto_scale":1.0,"current_mode":"1920x1080@60.000","modes":["1920x1080@60.000"],)"
    R"("position":[1280,0],"logical_size":[1920,1080]}]})";

// The panel switched off and two lit external monitors, as the compositor lists them.
std::string three_outputs(bool hdmi_on, bool dp_on) {
  const auto on = [](bool b) { return b ? "true" : "false"; };
  return std::string(R"({"mode":"extend","outputs":[)") +
         R"({"connector":"eDP-1","primary":true,"enabled":false,"scale":1.0,"scale_applied":1.0,)"
         R"("auto_scale":1.0,"current_mode":"1280x800@60.000","modes":["1280x800@60.000"],)"
         R"("position":null,"logical_size":[1280,800]},)"
         R"({"connector":"HDMI-A-1","primary":false,"enabled":)" +
         on(hdmi_on) +
         R"(,"scale":1.0,"scale_applied":1.0,"auto_scale":1.0,"current_mode":"1920x1080@60.000",)"
         R"("modes":["1920x1080@60.000"],"position":[1280,0],"logical_size":[1920,1080]},)"
         R"({"connector":"DP-1","primary":false,"enabled":)" +
         on(dp_on) +
         R"(,"scale":1.0,"scale_applied":1.0,"auto_scale":1.0,"current_mode":"1920x1080@60.000",)"
         R"("modes":["1920x1080@60.000"],"position":[3200,0],"logical_size":[1920,1080]}]})";
}

// The monitors page turned to the end of the external monitor's settings, where the screen's
// own switch is: the screenshot there and the page's widgets as they stand.
struct MonitorSettings {
  std::optional<RgbaImage> shot;
  std::vector<fenra::HitRegion> regions;
};

class DeviceSettingsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop_.start());
    rig_ = &desktop_.rig();
    pointer_ = &desktop_.pointer();
    // The program reaches sway through a name in a runtime folder of the test's own, beside
    // which the compositor's request socket is whatever the test serves there.
    runtime_ = std::make_unique<talvio::test::TempDir>("device-runtime");
    fs::create_symlink(rig_->wayland_display(), runtime_->path() / kDisplay);
  }

  void TearDown() override {
    if (desktop_.running()) stop_program();
    // Fake tools told to hang record their process ids; none may outlive the test.
    std::ifstream pids(tools_.bin_dir() / "hanging.pids");
    for (pid_t pid; pids >> pid;) ::kill(pid, SIGKILL);
  }

  std::string socket_path() const {
    return talvio::test::compositor_socket_path(runtime_->path().string(), kDisplay);
  }

  // Starts the program with extra arguments and environment; true once its window is there.
  bool launch(const std::vector<std::string>& extra, const std::vector<std::string>& extra_env = {},
              std::chrono::milliseconds limit = 60000ms) {
    std::vector<std::string> env = {
        "WAYLAND_DISPLAY=" + std::string(kDisplay),
        "XDG_RUNTIME_DIR=" + runtime_->path().string(),
    };
    env.insert(env.end(), program_env_.begin(), program_env_.end());
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    if (!desktop_.launch({.args = extra, .env = env, .limit = limit})) return false;
    park_pointer();
    return true;
  }

  void stop_program() { EXPECT_EQ(desktop_.stop(), 0) << program_.err(); }

  void park_pointer() { pointer_->move_to(kWidth - 4, kHeight - 4); }

  // A tap at a fraction of the widget's width (0: its left edge), half way down.
  void tap(const fenra::Rect& r, float at_x = 0.5f) {
    const float inside = std::clamp(r.width * at_x, 1.0f, r.width - 2.0f);
    const auto x = static_cast<std::uint32_t>(r.x + inside);
    const auto y = static_cast<std::uint32_t>(r.y + r.height / 2);
    pointer_->move_to(x, y);
    pointer_->click();
    pointer_->sync();
  }

  // A screenshot once two in a row agree; none after `limit`.
  std::optional<RgbaImage> settled_shot(std::chrono::milliseconds limit = e2e::kSettleLimit) {
    return desktop_.settled_shot(-1, limit);
  }

  // Opens the monitors page with `compositor` answering `outputs`, selects the external monitor
  // and turns the page to its end.
  MonitorSettings open_monitor_settings(talvio::test::SocketServer& compositor,
                                        const char* outputs) {
    MonitorSettings out;
    if (!launch({"--screen", "monitors"})) {
      ADD_FAILURE() << program_.err();
      return out;
    }
    auto listed = [&] {
      const auto got = compositor.requests();
      return std::any_of(got.begin(), got.end(), [](const std::string& r) {
        return r.find("list_outputs") != std::string::npos;
      });
    };
    if (!eventually(listed) || !settled_shot()) {
      ADD_FAILURE() << "the outputs were not listed";
      return out;
    }
    State layout;
    layout.page = Page::Monitors;
    auto listing = talvio::parse_outputs_reply(outputs);
    if (!listing) {
      ADD_FAILURE() << "unreadable listing";
      return out;
    }
    layout.outputs = listing->outputs;
    layout.extend_displays = listing->extend;
    const auto row = e2e::region_sending(hit_regions(layout), [](const Msg& m) {
      auto* s = std::get_if<Msg::SelectOutput>(&m.value);
      return s && s->connector == "HDMI-A-1";
    });
    if (!row) {
      ADD_FAILURE() << "no row for the external monitor";
      return out;
    }
    tap(*row);
    park_pointer();
    if (!settled_shot()) return out;
    // The screen's own switch and the placement buttons are at the end of the page.
    pointer_->move_to(kWidth / 2, kHeight / 2);
    pointer_->wheel(40);
    park_pointer();
    out.shot = settled_shot();
    layout.selected_output = "HDMI-A-1";
    out.regions = hit_regions(layout, true);
    return out;
  }

  // Marks the last run as a crash on `page`, so that the next start restores it.
  void crashed_on(const std::string& page) {
    const fs::path dir = desktop_.state_home() / "talvio-settings";
    fs::create_directories(dir);
    talvio::test::write_file(dir / "state.bin", page);
    talvio::test::write_file(dir / "session.json",
                             R"({"version":1,"session_id":null,"clean_exit":false,"pid":0})");
  }

  // The battery page of a run whose power manager tells its levels at once: warning `warn` %,
  // suspend 3 %. Where its level labels are, learnt from the view.
  struct BatteryTold {
    std::optional<RgbaImage> shot;
    std::optional<fenra::Rect> warn_label, suspend_label;
    fenra::Rect warn_slider;
  };
  BatteryTold battery_page_told(std::uint32_t warn) {
    BatteryTold out;
    if (!upower_) {
      upower_ = std::make_unique<talvio::test::UpowerMock>(bus_);
      upower_->setup_display_device({});
    }
    tools_.install_script("powerprofilesctl", "echo balanced");
    tools_.install("fprintd-list");  // the last tool a sweep runs
    State layout = battery_layout();
    layout.battery_warn_percent = warn;
    layout.battery_suspend_percent = 3;
    // The page as it shows the told levels, drawn here as the program draws it: the program
    // runs with the same theme.
    e2e::draw_as_the_program_in_english(1.0f);
    fenra::FrameRecord frame;
    const RgbaImage want = e2e::drawn(talvio::view(layout), kWidth, kHeight, frame);
    auto label = [&](const std::string& text) -> std::optional<fenra::Rect> {
      for (const auto& n : frame.accessible_nodes)
        if (n.text == text && !n.offscreen) return n.rect;
      return std::nullopt;
    };
    out.warn_label = label("Low battery warning: " + std::to_string(warn) + "%");
    out.suspend_label = label("Suspend at: 3%");
    const auto sliders = regions_of<fenra::Interaction::Slider>(frame.hit_regions);
    if (!out.warn_label || !out.suspend_label || sliders.empty()) {
      ADD_FAILURE() << "no level labels or sliders on the battery page";
      return out;
    }
    out.warn_slider = sliders.front();
    start_power_manager(policy(warn, 3), "");
    if (!launch({"--screen", "battery"}, {only_fake_tools(), kRepositoryTheme})) {
      ADD_FAILURE() << program_.err();
      return out;
    }
    // Neither the sweep's battery nor the power manager's answer tells from outside when it is
    // drawn (the sweep's last tool runs before its result is taken in, and the levels come on
    // another thread): the page is taken once it shows both levels as told.
    const bool told = eventually([&] {
      auto shot = desktop_.shot();
      return shot && same_area(*shot, want, *out.warn_label) &&
             same_area(*shot, want, *out.suspend_label);
    });
    if (!told) {
      ADD_FAILURE() << "the page never showed the levels the power manager told";
      return out;
    }
    out.shot = settled_shot();
    stop_program();
    bus_.stop_mock(talvio::kPowerManagerService);
    return out;
  }

  // A run on the battery page whose power manager holds its answer (warning 5 %, suspend 3 %)
  // until the user has set the warning level to 15 % (tapped half way along its slider), and
  // then holds its answer to that change until the page has shown the late answer; it takes the
  // change or refuses it. The run gives each bus call a minute, so that the test, not the
  // machine's load, decides when the answers come; each hold still ends at the latest shortly
  // before that, and a run in which one ended so proves nothing and is made again, a few times
  // at most.
  struct SlowAnswers {
    std::optional<RgbaImage> answered;  // once the late answer has come
    std::optional<RgbaImage> settled;   // once the change has been answered
    std::vector<std::uint32_t> set;     // the warning levels the power manager was asked for
    bool held_too_long = false;
  };
  SlowAnswers set_warning_level_while_slow(const BatteryTold& asked, bool refuses) {
    for (int run = 0; run < 3; ++run) {
      auto out = slow_run(asked, refuses);
      if (!out.held_too_long) return out;
      stop_program();
      bus_.stop_mock(talvio::kPowerManagerService);
      for (const char* name :
           {"asked", "answer", "asked too long", "told", "take", "told too long"})
        fs::remove(tools_.bin_dir() / name);
    }
    ADD_FAILURE() << "in every run the power manager had to answer before the test let it";
    return {};
  }

  SlowAnswers slow_run(const BatteryTold& asked, bool refuses) {
    SlowAnswers out;
    const fs::path dir = tools_.bin_dir();
    const auto at = [&](const char* name) { return "'" + (dir / name).string() + "'"; };
    // Holds the call until `release` exists or `seconds` have passed, then leaves `late` if
    // it had to answer unreleased.
    auto hold = [&](const char* called, const char* release, const char* seconds,
                    const char* late) {
      return std::string("import os, time\n") + "open(" + at(called) + ", 'w').close()\n" +
             "end = time.monotonic() + " + seconds + "\n" + "while not os.path.exists(" +
             at(release) + ") and time.monotonic() < end:\n" + "    time.sleep(0.01)\n" +
             "if not os.path.exists(" + at(release) + "):\n" + "    open(" + at(late) +
             ", 'w').close()\n";
    };
    const std::string refusal =
        "raise dbus.exceptions.DBusException('not allowed', "
        "name='org.freedesktop.DBus.Error.AccessDenied')\n";
    start_power_manager(hold("asked", "answer", "50", "asked too long") + policy(5, 3),
                        hold("told", "take", "50", "told too long") + (refuses ? refusal : ""));
    const auto sweeps = tools_.calls("fprintd-list").size();
    if (!launch({"--screen", "battery"}, {only_fake_tools(), kRepositoryTheme,
                                          "TALVIO_TEST_TIMES=tool-least=60000 bus-least=60000"})) {
      ADD_FAILURE() << program_.err();
      return out;
    }
    // Once the sweep has run, the level is set until the page shows it as the user set it (a
    // tap before the sweep's battery is drawn lands on nothing). Only the label is looked at: a
    // screenshot of the whole output would take much of the time the answer may be held.
    const bool swept = eventually(
        [&] { return tools_.calls("fprintd-list").size() > sweeps && fs::exists(dir / "asked"); },
        60000ms);
    if (!swept) {
      ADD_FAILURE() << "the sweep or the power manager's question never came";
      return out;
    }
    const bool tapped = eventually([&] {
      tap(asked.warn_slider, 0.5f);
      park_pointer();
      auto label = area_shot(*asked.warn_label);
      return label && shows(*label, *asked.shot, *asked.warn_label);
    });
    talvio::test::write_file(dir / "answer", "");
    // The mark is left before the answer goes: without it, the answer came after the tap.
    if (fs::exists(dir / "asked too long")) {
      out.held_too_long = true;
      return out;
    }
    EXPECT_TRUE(tapped) << "the tap did not show";
    // Its late answer shows in the suspend level (never set here).
    const bool answered = eventually([&] {
      auto label = area_shot(*asked.suspend_label);
      return label && shows(*label, *asked.shot, *asked.suspend_label);
    });
    if (!answered) {
      ADD_FAILURE() << "the power manager's answer never showed";
      return out;
    }
    // Compared once the screen has settled: a shot taken while the pointer's leaving is still
    // being drawn differs around the slider for that reason alone.
    out.answered = settled_shot();
    talvio::test::write_file(dir / "take", "");
    if (fs::exists(dir / "told too long")) {
      out.held_too_long = true;
      return out;
    }
    if (!eventually([&] { return fs::exists(dir / "told"); })) {
      ADD_FAILURE() << "the change never reached the power manager";
      return out;
    }
    // Answered once the log says so (a refusal) or the page has settled after the take.
    using Policy = std::map<std::string, sdbus::Variant>;
    std::vector<std::vector<sdbus::Variant>> set;
    if (!eventually(
            [&] {
              set = calls_of("SetPolicy");
              return !set.empty();
            },
            40000ms)) {
      ADD_FAILURE() << "no SetPolicy call was logged";
      return out;
    }
    for (const auto& call : set)
      out.set.push_back(call.at(0).get<Policy>().at("battery_warn_percent").get<std::uint32_t>());
    if (refuses) {
      EXPECT_TRUE(eventually([&] {
        return program_.out().find("did not take the change") != std::string::npos;
      })) << program_.out();
    }
    out.settled = settled_shot();
    return out;
  }

  // Whole pixels covering `r`, as grim and the comparisons take them.
  struct Pixels {
    int x, y, width, height;
  };
  static Pixels pixels_of(const fenra::Rect& r) {
    const int x = static_cast<int>(std::floor(r.x)), y = static_cast<int>(std::floor(r.y));
    return {x, y, static_cast<int>(std::ceil(r.x + r.width)) - x,
            static_cast<int>(std::ceil(r.y + r.height)) - y};
  }

  // The screen inside `r`, taken alone: much quicker than a screenshot of the whole output.
  std::optional<RgbaImage> area_shot(const fenra::Rect& r) {
    const Pixels p = pixels_of(r);
    const std::string png = desktop_.dir() + "/area" + std::to_string(area_shots_++) + ".png";
    const std::string geometry = std::to_string(p.x) + "," + std::to_string(p.y) + " " +
                                 std::to_string(p.width) + "x" + std::to_string(p.height);
    if (!rig_->screenshot(png, geometry)) return std::nullopt;
    return test_support::read_png(png);
  }

  // Whether `area` (an area shot of `r`) shows what `image` shows there.
  static bool shows(const RgbaImage& area, const RgbaImage& image, const fenra::Rect& r) {
    const Pixels p = pixels_of(r);
    if (area.width != p.width || area.height != p.height) return false;
    for (int y = 0; y < p.height; ++y)
      if (!std::equal(area.at(0, y), area.at(0, y) + std::ptrdiff_t(p.width) * 4,
                      image.at(p.x, p.y + y)))
        return false;
    return true;
  }

  // The theme the battery page's pictures are drawn with here and in the program.
  static constexpr const char* kRepositoryTheme = "FENRA_THEMES_DIR=" TALVIO_SOURCE_DIR "/themes";

  // PATH for a program that finds no tool but the fake ones: a sweep that asks nothing slow.
  std::string only_fake_tools() const { return "PATH=" + tools_.bin_dir().string(); }

  void start_power_manager(const std::string& get_policy, const std::string& set_policy) {
    using talvio::test::Bus;
    bus_.start_mock(talvio::kPowerManagerService, talvio::kPowerManagerPath,
                    talvio::kPowerManagerInterface, Bus::System);
    bus_.mock_add_method(Bus::System, talvio::kPowerManagerService, talvio::kPowerManagerPath,
                         talvio::kPowerManagerInterface, "GetPolicy", "", "a{sv}", get_policy);
    bus_.mock_add_method(Bus::System, talvio::kPowerManagerService, talvio::kPowerManagerPath,
                         talvio::kPowerManagerInterface, "SetPolicy", "a{sv}", "", set_policy);
  }

  std::vector<std::vector<sdbus::Variant>> calls_of(const char* method) {
    return bus_.mock_method_calls(talvio::test::Bus::System, talvio::kPowerManagerService,
                                  talvio::kPowerManagerPath, method);
  }

  static std::string policy(std::uint32_t warn, std::uint32_t suspend) {
    return "ret = {'battery_warn_percent': dbus.UInt32(" + std::to_string(warn) +
           "), 'battery_suspend_percent': dbus.UInt32(" + std::to_string(suspend) + ")}";
  }

  // The monitors page's row that selects an output.
  static std::optional<fenra::Rect> output_row(const std::vector<fenra::HitRegion>& regions,
                                               const char* connector) {
    return e2e::region_sending(regions, [connector](const Msg& m) {
      auto* s = std::get_if<Msg::SelectOutput>(&m.value);
      return s && s->connector == connector;
    });
  }
  // The selected output's own switch: the page's last.
  static auto own_switch(const std::vector<fenra::HitRegion>& regions) {
    return regions_of<fenra::Interaction::Switch>(regions).back();
  }
  // The button that places the selected output left of the others.
  static std::optional<fenra::Rect> place_left(const std::vector<fenra::HitRegion>& regions) {
    return e2e::region_sending(regions, [](const Msg& m) {
      auto* p = std::get_if<Msg::PlaceOutput>(&m.value);
      return p && p->side == 0;
    });
  }
  // The monitors page as the program lays it out once the compositor has listed `listing`.
  static State monitors_layout(const std::string& listing) {
    State layout;
    layout.page = Page::Monitors;
    layout.outputs = talvio::parse_outputs_reply(listing)->outputs;
    layout.extend_displays = true;
    return layout;
  }
  // Opens the monitors page, laid out as `layout` once `listed` says the outputs were listed,
  // then the first external monitor's settings, turns the page to their end, where its own
  // switch is, and taps that switch. The second monitor's row then; none when a step did not
  // come about.
  std::optional<fenra::Rect> switch_off_first_external_monitor(
      State& layout, const std::function<bool()>& listed) {
    if (!launch({"--screen", "monitors"})) {
      ADD_FAILURE() << program_.err();
      return std::nullopt;
    }
    if (!eventually(listed)) {
      ADD_FAILURE() << "the outputs were not listed\n" << program_.err();
      return std::nullopt;
    }
    if (!settled_shot()) {
      ADD_FAILURE() << "the monitors page did not settle";
      return std::nullopt;
    }
    const auto hdmi_row = output_row(hit_regions(layout), "HDMI-A-1");
    if (!hdmi_row) return std::nullopt;
    tap(*hdmi_row);
    layout.selected_output = "HDMI-A-1";
    park_pointer();
    if (!settled_shot()) return std::nullopt;
    pointer_->move_to(kWidth / 2, kHeight / 2);
    pointer_->wheel(40);
    park_pointer();
    if (!settled_shot()) return std::nullopt;
    const auto settings = hit_regions(layout, true);
    const auto dp_row = output_row(settings, "DP-1");
    if (!dp_row) return std::nullopt;
    tap(own_switch(settings));
    park_pointer();
    return dp_row;
  }
  // The monitors page turned to the end of the second monitor's settings: both monitors' rows,
  // its own switch and the button that places it left of the others.
  struct SecondMonitorShown {
    std::optional<fenra::Rect> hdmi_row, dp_row;
    fenra::Rect dp_switch;
    std::optional<fenra::Rect> left;
  };
  // Taps the second monitor's row: its settings take the place of the first one's, the page
  // keeping its length and staying turned to its end. None when the page did not change.
  std::optional<SecondMonitorShown> select_second_monitor(State& layout,
                                                          const fenra::Rect& dp_row) {
    const auto before = desktop_.shot();
    if (!before) return std::nullopt;
    tap(dp_row);
    layout.selected_output = "DP-1";
    park_pointer();
    if (!eventually([&] {
          auto shot = desktop_.shot();
          return shot && !same_rows(*shot, *before, kHeaderRows, static_cast<int>(kHeight));
        }))
      return std::nullopt;
    const auto regions = hit_regions(layout, true);
    return SecondMonitorShown{output_row(regions, "HDMI-A-1"), output_row(regions, "DP-1"),
                              own_switch(regions), place_left(regions)};
  }

  // The battery page as the program lays it out with the stand-in's display device.
  static State battery_layout() {
    State layout;
    layout.page = Page::Battery;
    layout.battery_present = true;
    layout.battery_percent = 50;  // as the stand-in's display device reports it
    layout.battery_time_estimate_s = 3600;
    return layout;
  }
  // How often the program has read the power profile.
  std::ptrdiff_t profile_reads() const {
    const auto calls = tools_.calls("powerprofilesctl");
    return std::count(calls.begin(), calls.end(), std::vector<std::string>{"get"});
  }

  // The first of two lit screens is switched off while the compositor falls silent, for longer
  // than the program lists the outputs after it (neither the change nor any listing is
  // answered); it answers again 15 s after the switch-off: with the screen off when it `takes`
  // the change, still lit when it dropped it. The second screen's switch is tapped while it is
  // silent.
  void switch_off_left_in_doubt(bool takes) {
    using SteadyClock = std::chrono::steady_clock;
    // A settle time of a third of the program's, still well past the tap on the second screen's
    // switch 15 s after the switch-off (the program's job ends 10 s after its request at the
    // earliest), so that the test does not wait out the whole minute.
    const std::chrono::milliseconds settle = 20s;
    program_env_ = {"TALVIO_TEST_TIMES=tool-least=60000 switch-off-settle=" +
                    std::to_string(settle.count())};
    std::mutex mutex;
    bool hdmi_on = true, dp_on = true, silent = false;
    std::optional<SteadyClock::time_point> switched_at;
    int listings = 0, hdmi_switch_offs = 0, dp_switch_offs = 0, dp_switch_offs_unanswered = 0;
    // Once it answers again, the compositor answers the listings of one sweep (the sweep's own,
    // the one it starts, and one already on its way) and no more until the test has seen the
    // page change: a page that needed a later sweep never changes.
    constexpr int kOneSweepsListings = 3;
    std::optional<int> listings_since_answer;
    bool held = takes;
    talvio::test::SocketServer compositor(
        socket_path(),
        [&](const std::string& request) -> std::optional<std::string> {
          std::lock_guard lock(mutex);
          if (request.find("\"enabled\":false") != std::string::npos) {
            if (request.find("HDMI-A-1") != std::string::npos) {
              ++hdmi_switch_offs;
              if (!switched_at) switched_at = SteadyClock::now();
              silent = true;
              return std::nullopt;
            }
            ++dp_switch_offs;
            if (silent) {
              ++dp_switch_offs_unanswered;
              return std::nullopt;
            }
            dp_on = false;
            return std::string("{}\n");
          }
          if (silent) return std::nullopt;
          if (request.find("list_outputs") != std::string::npos) {
            if (listings_since_answer) {
              if (held && *listings_since_answer >= kOneSweepsListings) return std::nullopt;
              ++*listings_since_answer;
            }
            ++listings;
            return three_outputs(hdmi_on, dp_on) + "\n";
          }
          return std::string("{}\n");
        },
        true);
    auto locked = [&](auto read) {
      std::lock_guard lock(mutex);
      return read();
    };
    State layout = monitors_layout(three_outputs(true, true));
    const auto dp_row = switch_off_first_external_monitor(
        layout, [&] { return locked([&] { return listings > 0; }); });
    ASSERT_TRUE(dp_row);
    ASSERT_TRUE(eventually([&] { return locked([&] { return switched_at.has_value(); }); }))
        << program_.err();

    // The second monitor's settings take the place of the first one's.
    const auto second = select_second_monitor(layout, *dp_row);
    ASSERT_TRUE(second) << program_.err();
    const auto& [hdmi_at, dp_at, dp_switch, left] = *second;
    ASSERT_TRUE(hdmi_at && dp_at);

    // Long after the program stopped listing for the change, the second screen still counts
    // as the last lit one: its switch takes no tap.
    const auto answers_at = locked([&] { return *switched_at; }) + 15s;
    ASSERT_TRUE(eventually([&] { return SteadyClock::now() >= answers_at; }, 30000ms));
    tap(dp_switch);
    park_pointer();
    const auto before = settled_shot();
    ASSERT_TRUE(before);
    const auto answered_at = locked([&] {
      hdmi_on = !takes;
      silent = false;
      listings_since_answer = 0;
      return SteadyClock::now();
    });

    // Within one sweep (and the listing it starts) the page shows what the compositor holds:
    // the compositor answers no later listing until it does.
    // A screen listed lit after its switch-off counts as dark all the same until listings have
    // shown it lit for the settle time after the program's job ended, and that job lists the
    // outputs for 10 s after its request: only then does the second screen's switch act.
    const auto one_sweep = talvio::SNAPSHOT_INTERVAL + talvio::kCompositorRequestLimit + 2s;
    const talvio::OutputJobLimits job;
    const auto switched = locked([&] { return *switched_at; });
    const auto settles_by = switched + job.relist_for + 2 * job.request + settle + one_sweep;
    const auto changed = takes ? *hdmi_at : dp_switch;
    const bool shown = eventually(
        [&] {
          auto shot = desktop_.shot();
          return shot && !same_area(*shot, *before, changed);
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(
            takes ? 60000ms : settles_by - SteadyClock::now()));
    const auto shown_at = SteadyClock::now();
    locked([&] { return held = false; });
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(shown_at - answered_at);
    ASSERT_TRUE(shown) << (takes ? "the page still shows the screen lit"
                                 : "the other screen's switch still takes no tap")
                       << " " << took.count() << " ms after the compositor answered again; "
                       << locked([&] { return listings; }) << " listings answered, "
                       << locked([&] { return listings_since_answer.value_or(0); })
                       << " since then";
    if (!takes) {
      EXPECT_GE(shown_at - switched, job.relist_for + settle)
          << "the other screen's switch acted " << took.count()
          << " ms after the compositor answered again, listing the first screen lit";
    }
    const auto after = settled_shot();
    ASSERT_TRUE(after);
    if (takes) {
      // The first screen's row says it is off; the second screen, the last lit one now, keeps
      // its row and its insensitive switch.
      EXPECT_TRUE(same_area(*after, *before, *dp_at)) << difference(*after, *before);
      EXPECT_TRUE(same_area(*after, *before, dp_switch)) << difference(*after, *before);
    } else {
      // The first screen's row still shows it lit, and the second screen's switch acts now.
      EXPECT_TRUE(same_area(*after, *before, *hdmi_at)) << difference(*after, *before);
      tap(dp_switch);
      park_pointer();
      EXPECT_TRUE(eventually([&] { return locked([&] { return dp_switch_offs > 0; }); }))
          << "the other screen's switch sent nothing";
    }
    stop_program();
    std::lock_guard lock(mutex);
    EXPECT_EQ(hdmi_switch_offs, 1);
    EXPECT_EQ(dp_switch_offs_unanswered, 0) << "the last lit screen was switched off";
    EXPECT_EQ(dp_switch_offs, takes ? 0 : 1);
  }

  static constexpr const char* kDisplay = "wayland-device";
  // NAME=VALUE entries every start of the program gets, before the start's own.
  std::vector<std::string> program_env_;
  e2e::Desktop desktop_{{.pointer = true}};
  talvio::test::BusRig& bus_ = desktop_.bus();
  talvio::test::FakeTools& tools_ = desktop_.tools();
  test_support::Child& program_ = desktop_.program();
  test_support::SwayRig* rig_ = nullptr;
  test_support::VirtualPointer* pointer_ = nullptr;
  std::unique_ptr<talvio::test::TempDir> runtime_;
  std::unique_ptr<talvio::test::UpowerMock> upower_;
  int area_shots_ = 0;
};

TEST_F(DeviceSettingsWindow, BrightnessSliderLeftEndSetsOnePercentNeverZero) {
  tools_.install("brightnessctl");
  ASSERT_TRUE(launch({"--screen", "display"})) << program_.err();
  State layout;
  layout.page = Page::Display;
  const auto sliders = regions_of<fenra::Interaction::Slider>(hit_regions(layout));
  ASSERT_FALSE(sliders.empty());
  ASSERT_TRUE(settled_shot());
  tap(sliders.front(), 0.0f);
  ASSERT_TRUE(eventually([&] { return !tools_.calls("brightnessctl").empty(); })) << program_.err();
  park_pointer();
  ASSERT_TRUE(settled_shot());
  const auto calls = tools_.calls("brightnessctl");
  ASSERT_FALSE(calls.empty());
  for (const auto& c : calls) EXPECT_EQ(c, (std::vector<std::string>{"set", "1%"}));
}

TEST_F(DeviceSettingsWindow, TheLastLitScreensSwitchSendsNoDisablingRequest) {
  talvio::test::SocketServer compositor(
      socket_path(), [](const std::string& request) -> std::optional<std::string> {
        if (request.find("list_outputs") != std::string::npos)
          return std::string(kOneLitOutput) + "\n";
        return std::string("{}\n");
      });
  const auto opened = open_monitor_settings(compositor, kOneLitOutput);
  ASSERT_TRUE(opened.shot);
  const auto& regions = opened.regions;
  const auto switches = regions_of<fenra::Interaction::Switch>(regions);
  ASSERT_EQ(switches.size(), 2u);  // the automatic scale, then the screen's own switch
  const auto left = place_left(regions);
  ASSERT_TRUE(left);
  tap(switches.back());
  // A placement after it: once its request is in, the switch's tap has long been handled.
  tap(*left);
  auto placed = [&] {
    const auto got = compositor.requests();
    return std::any_of(got.begin(), got.end(), [](const std::string& r) {
      return r.find("\"position\"") != std::string::npos;
    });
  };
  ASSERT_TRUE(eventually(placed)) << program_.err();
  park_pointer();
  ASSERT_TRUE(settled_shot());
  for (const auto& r : compositor.requests())
    EXPECT_EQ(r.find("\"enabled\""), std::string::npos) << r;
}

TEST_F(DeviceSettingsWindow, TheLastLitScreensSwitchIsDrawnInsensitive) {
  // The same switch, on, once beside another lit screen and once as the only lit one.
  std::optional<RgbaImage> shots[2];
  std::optional<fenra::Rect> switch_at[2];
  const char* listings[2] = {kTwoLitOutputs, kOneLitOutput};
  for (int i = 0; i < 2; ++i) {
    const std::string listing = listings[i];
    talvio::test::SocketServer compositor(
        socket_path(), [listing](const std::string& request) -> std::optional<std::string> {
          if (request.find("list_outputs") != std::string::npos) return listing + "\n";
          return std::string("{}\n");
        });
    auto opened = open_monitor_settings(compositor, listings[i]);
    ASSERT_TRUE(opened.shot) << program_.err();
    const auto switches = regions_of<fenra::Interaction::Switch>(opened.regions);
    ASSERT_EQ(switches.size(), 2u);
    shots[i] = std::move(opened.shot);
    switch_at[i] = switches.back();
    // Only the lone lit screen's switch is marked insensitive where it is drawn.
    const auto& own = *std::find_if(
        opened.regions.rbegin(), opened.regions.rend(), [](const fenra::HitRegion& r) {
          return std::holds_alternative<fenra::Interaction::Switch>(r.interaction.kind);
        });
    EXPECT_EQ(own.disabled, i == 1);
    stop_program();
  }
  ASSERT_EQ(switch_at[0]->x, switch_at[1]->x);
  ASSERT_EQ(switch_at[0]->y, switch_at[1]->y);
  // Where the sensitive switch stands out most from the page behind it, the insensitive one is
  // drawn half way to the page: the same switch, faded.
  const auto& lit = *shots[0];
  const auto& faded = *shots[1];
  const fenra::Rect r = *switch_at[0];
  const std::uint8_t* page = lit.at(static_cast<int>(r.x) + 1, static_cast<int>(r.y) + 1);
  int best = -1, bx = 0, by = 0;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
      const std::uint8_t* p = lit.at(x, y);
      int d = 0;
      for (int c = 0; c < 3; ++c) d += std::abs(int(p[c]) - int(page[c]));
      if (d > best) best = d, bx = x, by = y;
    }
  ASSERT_GT(best, 90) << "the sensitive switch is not to be seen";
  const std::uint8_t* on = lit.at(bx, by);
  const std::uint8_t* dim = faded.at(bx, by);
  for (int c = 0; c < 3; ++c) {
    const int half_way = (int(on[c]) + int(page[c])) / 2;
    EXPECT_NEAR(int(dim[c]), half_way, 6)
        << "channel " << c << " at " << bx << "," << by << ": " << difference(lit, faded);
  }
}

TEST_F(DeviceSettingsWindow, ARefusedPowerProfileLeavesTheProfileInForceShown) {
  talvio::test::UpowerMock upower(bus_);
  upower.setup_display_device({});
  tools_.install_script("powerprofilesctl", R"(case "$1" in
  get) echo balanced ;;
  *) echo "Failed to set profile" >&2; exit 1 ;;
esac)");
  ASSERT_TRUE(launch({"--screen", "battery"})) << program_.err();
  const auto regions = hit_regions(battery_layout());
  auto option = [&](const char* profile) {
    return e2e::region_sending(regions, [profile](const Msg& m) {
      auto* p = std::get_if<Msg::SetPowerProfile>(&m.value);
      return p && p->profile == profile;
    });
  };
  const auto performance = option("performance");
  const auto balanced = option("balanced");
  ASSERT_TRUE(performance && balanced);
  // The battery and the profile come with the first snapshot. The next sweep starts only once
  // that snapshot has been taken in (and the page redrawn with it): its profile read says so.
  ASSERT_TRUE(eventually([&] { return profile_reads() >= 2; }, 60000ms));
  const auto before = settled_shot();
  ASSERT_TRUE(before);

  tap(*performance);
  park_pointer();
  auto asked = [&] {
    const auto calls = tools_.calls("powerprofilesctl");
    return std::find(calls.begin(), calls.end(), std::vector<std::string>{"set", "performance"}) !=
           calls.end();
  };
  ASSERT_TRUE(eventually(asked)) << program_.err();
  const auto after = settled_shot();
  ASSERT_TRUE(after);
  // The profile in force keeps its filled button and the refused one stays plain; the tapped
  // button only gains the keyboard focus ring around its edge.
  EXPECT_TRUE(same_area(*before, *after, *balanced))
      << "the profile shown changed although it was refused: " << difference(*before, *after);
  const fenra::Rect middle{performance->x + performance->width / 4,
                           performance->y + performance->height / 2 - 4, performance->width / 2, 8};
  EXPECT_TRUE(same_area(*before, *after, middle))
      << "the refused profile is shown as chosen: " << difference(*before, *after);
}

TEST_F(DeviceSettingsWindow, TheWheelTurnsTheBatteryPageToItsHealthAndPowerSource) {
  talvio::test::UpowerMock upower(bus_);
  upower.setup_display_device({});
  tools_.install("powerprofilesctl", "balanced\n");
  ASSERT_TRUE(launch({"--screen", "battery"})) << program_.err();
  // The battery comes with the first snapshot; the next profile read follows once it is shown.
  ASSERT_TRUE(eventually([&] { return profile_reads() >= 2; }, 60000ms));
  const auto before = settled_shot();
  ASSERT_TRUE(before);
  // The page is taller than the window: where it stands, the wheel turns it.
  ASSERT_FALSE(scroll_areas(battery_layout()).empty()) << "the battery page has no scroll area";
  pointer_->move_to(kWidth / 2, kHeight / 2);
  pointer_->wheel(40);
  park_pointer();
  const auto after = settled_shot();
  ASSERT_TRUE(after);
  EXPECT_FALSE(same_rows(*before, *after, 0, static_cast<int>(kHeight)))
      << "the wheel left the battery page where it was";
}

TEST_F(DeviceSettingsWindow, AStoragePageRestoredAfterACrashShowsItsData) {
  const std::string header = "Filesystem 1-blocks Used Available Capacity Mounted on\n";
  auto run = [&](const std::string& df_out) -> std::optional<RgbaImage> {
    tools_.install("df", df_out);
    crashed_on("storage");
    const auto asked_before = tools_.calls("df").size();
    if (!launch({})) return std::nullopt;
    EXPECT_TRUE(eventually([&] { return tools_.calls("df").size() > asked_before; }))
        << "the restored page did not ask for its data";
    auto shot = settled_shot();
    stop_program();
    return shot;
  };
  const auto with_data = run(header + "/dev/root 64000000000 16000000000 48000000000 25% /\n");
  ASSERT_TRUE(with_data) << program_.err();
  EXPECT_EQ(tools_.calls("df"), (Calls{{"-B1", "-P", "/"}}));
  const auto without = run(header);
  ASSERT_TRUE(without) << program_.err();
  // Both runs show the storage page; only the one with data shows more than its empty notice.
  EXPECT_TRUE(same_rows(*with_data, *without, 0, kHeaderRows));
  EXPECT_FALSE(same_rows(*with_data, *without, kHeaderRows, static_cast<int>(kHeight)));
}

TEST_F(DeviceSettingsWindow, AVolumeOfNanShowsAsAnUnknownVolume) {
  auto run = [&](const std::string& volume_line) -> std::optional<RgbaImage> {
    tools_.install("wpctl", volume_line);
    const auto asked_before = tools_.calls("wpctl").size();
    if (!launch({"--screen", "sound"})) return std::nullopt;
    // The page's own reads: the device list and both volumes.
    EXPECT_TRUE(eventually([&] { return tools_.calls("wpctl").size() >= asked_before + 3; }));
    auto shot = settled_shot();
    stop_program();
    return shot;
  };
  const auto nan = run("Volume: nan\n");
  ASSERT_TRUE(nan) << program_.err();
  const auto unknown = run("Volume: loud\n");
  ASSERT_TRUE(unknown) << program_.err();
  EXPECT_TRUE(same_rows(*nan, *unknown, 0, static_cast<int>(kHeight)));
}

TEST_F(DeviceSettingsWindow, SilentPeersNeitherHoldBackTheWindowNorItsInput) {
  // A compositor socket that takes every request and never answers, and a wpctl that hangs.
  talvio::test::SocketServer compositor(socket_path(),
                                        [](const std::string&) { return std::nullopt; });
  tools_.install_script("wpctl", R"(echo $$ >> "$FAKE_DIR/hanging.pids"; exec sleep 120)");
  ASSERT_TRUE(launch({"--screen", "sound"}, {})) << "no window while the peers were silent\n"
                                                 << program_.err();
  ASSERT_TRUE(eventually([&] { return !compositor.requests().empty(); }));
  ASSERT_TRUE(eventually([&] { return !tools_.calls("wpctl").empty(); }));
  const auto before = settled_shot();
  ASSERT_TRUE(before);

  // The mute switch answers a tap at once, while wpctl and the compositor still say nothing.
  State layout;
  layout.page = Page::Sound;
  const auto switches = regions_of<fenra::Interaction::Switch>(hit_regions(layout));
  ASSERT_FALSE(switches.empty());
  tap(switches.front());
  park_pointer();
  const auto after = settled_shot();
  ASSERT_TRUE(after);
  EXPECT_FALSE(same_rows(*before, *after, kHeaderRows, static_cast<int>(kHeight)))
      << "the tap changed nothing";
  // An orderly end while the peers still hang.
  stop_program();
}

TEST_F(DeviceSettingsWindow, TwoQuickSwitchOffsNeverDarkenTheLastLitScreen) {
  // A compositor that takes 0.7 s over every answer, serves its clients at once and keeps the
  // screens as it is told. Every listing after a switch-off, which would show that screen dark,
  // is held back until the second switch has been tapped, so that the second tap surely comes
  // before it however long the taps take: a listing the program gives up on meanwhile is asked
  // again, and the switch-off counts as dark until one shows it.
  std::mutex mutex;
  std::condition_variable released_cv;
  bool hdmi_on = true, dp_on = true, switched = false, released = false, listed_after = false;
  int listings = 0;
  talvio::test::SocketServer compositor(
      socket_path(),
      [&](const std::string& request) -> std::optional<std::string> {
        const auto came = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(700ms);
        std::unique_lock lock(mutex);
        if (request.find("set_output_config") != std::string::npos &&
            request.find("\"enabled\":false") != std::string::npos) {
          if (request.find("HDMI-A-1") != std::string::npos) hdmi_on = false;
          if (request.find("DP-1") != std::string::npos) dp_on = false;
          switched = true;
        } else if (request.find("list_outputs") != std::string::npos) {
          const bool after_switch = switched;
          if (after_switch) released_cv.wait_until(lock, came + 30s, [&] { return released; });
          listed_after = listed_after || after_switch;
          ++listings;
          return three_outputs(hdmi_on, dp_on) + "\n";
        }
        return std::string("{}\n");
      },
      true);
  auto switch_offs = [&] {
    const auto got = compositor.requests();
    return std::count_if(got.begin(), got.end(), [](const std::string& r) {
      return r.find("\"enabled\":false") != std::string::npos;
    });
  };
  State layout = monitors_layout(three_outputs(true, true));
  const auto dp_row = switch_off_first_external_monitor(layout, [&] {
    std::lock_guard lock(mutex);
    return listings > 0;
  });
  ASSERT_TRUE(dp_row);
  ASSERT_TRUE(eventually([&] { return switch_offs() > 0; })) << program_.err();
  // At once the second monitor, whose settings take the place of the first one's (the page
  // keeps its length and stays turned to its end), and its switch.
  const auto second = select_second_monitor(layout, *dp_row);
  ASSERT_TRUE(second) << program_.err();
  tap(second->dp_switch);
  park_pointer();
  {
    std::lock_guard lock(mutex);
    EXPECT_FALSE(listed_after) << "the compositor's word came before the second tap";
    released = true;
  }
  released_cv.notify_all();
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return listed_after;
  }));
  ASSERT_TRUE(settled_shot());

  EXPECT_EQ(switch_offs(), 1);
  for (const auto& r : compositor.requests()) {
    if (r.find("\"enabled\":false") != std::string::npos) {
      EXPECT_NE(r.find("HDMI-A-1"), std::string::npos) << "the last lit screen was switched off";
    }
  }
  std::lock_guard lock(mutex);
  EXPECT_TRUE(dp_on);
}

TEST_F(DeviceSettingsWindow, ASwitchOffTheCompositorTakesLateKeepsTheLastLitScreenLit) {
  // A compositor that never answers a switch-off, so that the program's request runs out of
  // time, and takes it only once the test lets it: the listing after the request still shows
  // the screen lit, or (second run) is not answered either. A second screen's switch is tapped
  // meanwhile: it is then the last lit screen.
  for (const bool listing_answered : {true, false}) {
    SCOPED_TRACE(listing_answered ? "the listing after it shows the screen lit"
                                  : "the listing after it is not answered");
    std::mutex mutex;
    bool hdmi_on = true, dp_on = true, switch_off_came = false, taken = false;
    std::chrono::steady_clock::time_point switched_at;
    int listings = 0, listings_after = 0, listed_since_taken = 0;
    talvio::test::SocketServer compositor(
        socket_path(),
        [&](const std::string& request) -> std::optional<std::string> {
          std::lock_guard lock(mutex);
          if (request.find("\"enabled\":false") != std::string::npos) {
            if (request.find("DP-1") != std::string::npos) {
              dp_on = false;
              return std::string("{}\n");
            }
            switch_off_came = true;
            switched_at = std::chrono::steady_clock::now();
            return std::nullopt;
          }
          if (request.find("list_outputs") != std::string::npos) {
            ++listings;
            if (switch_off_came && listings_after++ == 0 && !listing_answered) return std::nullopt;
            if (taken) ++listed_since_taken;
            return three_outputs(hdmi_on, dp_on) + "\n";
          }
          return std::string("{}\n");
        },
        true);
    auto locked = [&](auto read) {
      std::lock_guard lock(mutex);
      return read();
    };
    auto asked = [&](const char* what) {
      const auto got = compositor.requests();
      return std::any_of(got.begin(), got.end(), [what](const std::string& r) {
        return r.find(what) != std::string::npos;
      });
    };
    State layout = monitors_layout(three_outputs(true, true));
    const auto dp_row = switch_off_first_external_monitor(
        layout, [&] { return locked([&] { return listings > 0; }); });
    ASSERT_TRUE(dp_row);
    ASSERT_TRUE(eventually([&] { return locked([&] { return switch_off_came; }); }))
        << program_.err();

    // The program has taken in what came after the time-out once its log says so.
    const std::string said = "screen HDMI-A-1 on or off: ";
    const bool logged = eventually([&] { return program_.out().find(said) != std::string::npos; });
    EXPECT_TRUE(logged) << "nothing was logged of the switch-off's time-out";
    const std::string log = program_.out() + program_.err();
    EXPECT_NE(log.find(said + "the compositor did not answer"), std::string::npos) << log;
    EXPECT_EQ(log.find("did not take the change"), std::string::npos) << log;

    // The second monitor, whose settings take the place of the first one's, its switch, and a
    // placement after it: once that request is in, the switch's tap has long been handled.
    const auto second = select_second_monitor(layout, *dp_row);
    ASSERT_TRUE(second) << program_.err();
    const auto& [hdmi_at, dp_at, dp_switch, left] = *second;
    ASSERT_TRUE(left);
    tap(dp_switch);
    tap(*left);
    park_pointer();
    ASSERT_TRUE(eventually([&] { return asked("\"position\""); })) << program_.err();
    EXPECT_FALSE(asked("\"DP-1\",\"enabled\":false")) << "the last lit screen was switched off";
    // Both still lit, as the compositor lists them.
    const auto before = settled_shot();
    ASSERT_TRUE(before);

    // The compositor takes the switch-off; the next listing shows the screen off. The program
    // lists the outputs for 10 s after its request: the test must get here well before that.
    const auto taken_after = locked([&] {
      hdmi_on = false;
      taken = true;
      return std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - switched_at);
    });
    ASSERT_TRUE(hdmi_at && dp_at);
    ASSERT_TRUE(eventually(
        // A structured binding is captured through a copy of its own.
        [&, hdmi = *hdmi_at] {
          auto shot = desktop_.shot();
          return shot && !same_area(*shot, *before, hdmi);
        },
        20000ms))
        << "the page never showed the screen off; listings since: "
        << locked([&] { return listed_since_taken; }) << ", taken " << taken_after.count()
        << " ms after the request";
    const auto after = settled_shot();
    ASSERT_TRUE(after);
    EXPECT_TRUE(same_area(*after, *before, *dp_at)) << difference(*after, *before);
    EXPECT_TRUE(locked([&] { return dp_on; }));
    stop_program();
  }
}

TEST_F(DeviceSettingsWindow, AScreenSwitchOffLeftInDoubtIsSettledOnThePageByTheNextSweep) {
  switch_off_left_in_doubt(true);
}

TEST_F(DeviceSettingsWindow, AScreenSwitchOffLeftInDoubtAndListedLitCountsAsDarkForTheSettleTime) {
  switch_off_left_in_doubt(false);
}

TEST_F(DeviceSettingsWindow, ASwitchOffAppliedLateKeepsTheOtherScreenLitAndShowsOnceApplied) {
  // A compositor that answers every request at once but applies a switch-off only once the test
  // lets it, listing the screen lit until then. The first screen's switch is tapped, then, once
  // the compositor has listed that screen lit after the request, the second screen's. The
  // program counts the first screen as dark for longer than the test takes, so that the order
  // of the steps, not the machine's speed, decides what the page shows.
  program_env_ = {"TALVIO_TEST_TIMES=tool-least=60000 switch-off-settle=600000"};
  using Screen = talvio::test::LateSwitchingCompositor::Screen;
  talvio::test::LateSwitchingCompositor compositor(
      socket_path(), {Screen{"eDP-1", true, false, {1280, 800}, std::nullopt},
                      Screen{"HDMI-A-1", false, true, {1920, 1080}, std::pair{1280, 0}},
                      Screen{"DP-1", false, true, {1920, 1080}, std::pair{3200, 0}}});
  const auto asked = [&](const char* what) {
    const auto got = compositor.requests();
    return std::count_if(got.begin(), got.end(), [what](const std::string& r) {
      return r.find(what) != std::string::npos;
    });
  };
  const auto listed_lit_after_switch_off = [&] {
    const auto got = compositor.requests();
    const auto off = std::find_if(got.begin(), got.end(), [](const std::string& r) {
      return r.find(R"("HDMI-A-1","enabled":false)") != std::string::npos;
    });
    return off != got.end() && std::any_of(off + 1, got.end(), [](const std::string& r) {
             return r.find("list_outputs") != std::string::npos;
           });
  };
  State layout = monitors_layout(compositor.listing());
  const auto dp_row =
      switch_off_first_external_monitor(layout, [&] { return asked("list_outputs") > 0; });
  ASSERT_TRUE(dp_row);
  ASSERT_TRUE(eventually(listed_lit_after_switch_off)) << program_.err();

  // The second monitor, whose settings take the place of the first one's, its switch, and a
  // placement after it: once that request is in, the switch's tap has long been handled.
  const auto second = select_second_monitor(layout, *dp_row);
  ASSERT_TRUE(second) << program_.err();
  const auto& [hdmi_at, dp_at, dp_switch, left] = *second;
  ASSERT_TRUE(hdmi_at && dp_at);
  ASSERT_TRUE(left);
  tap(dp_switch);
  tap(*left);
  park_pointer();
  ASSERT_TRUE(eventually([&] { return asked(R"("position")") > 0; })) << program_.err();
  EXPECT_EQ(asked(R"("DP-1","enabled":false)"), 0) << "the last lit screen was switched off";
  // Both still lit, as the compositor lists them.
  const auto before = settled_shot();
  ASSERT_TRUE(before);

  // The compositor applies the switch-off and answers the listings of one sweep (the sweep's
  // own, the one it starts, and one already on its way) and no more: the page shows the first
  // screen off from those, or never.
  constexpr int kOneSweepsListings = 3;
  compositor.apply_switches(kOneSweepsListings);
  const bool shown = eventually(
      // A structured binding is captured through a copy of its own.
      [&, hdmi = *hdmi_at] {
        auto shot = desktop_.shot();
        return shot && !same_area(*shot, *before, hdmi);
      },
      60000ms);
  compositor.every_listing_answered();
  ASSERT_TRUE(shown) << "the page still shows the first screen lit after a sweep's listings "
                        "showed it off";
  // The second screen, the last lit one now, keeps its row and its insensitive switch.
  const auto after = settled_shot();
  ASSERT_TRUE(after);
  EXPECT_TRUE(same_area(*after, *before, *dp_at)) << difference(*after, *before);
  EXPECT_TRUE(same_area(*after, *before, dp_switch)) << difference(*after, *before);
  EXPECT_EQ(asked(R"("enabled":false)"), 1);
  EXPECT_FALSE(compositor.enabled("HDMI-A-1"));
  EXPECT_TRUE(compositor.enabled("DP-1"));
}

TEST_F(DeviceSettingsWindow, AWarningLevelSetWhileThePowerManagerIsSlowStaysShown) {
  // The page as it is once the power manager has told its levels: warning 15 %, suspend 3 %.
  const auto told = battery_page_told(15);
  ASSERT_TRUE(told.shot);
  // Now it answers 5 % and 3 %, but only once the user has set the warning level to 15 %; it
  // takes that change.
  const auto slow = set_warning_level_while_slow(told, false);
  ASSERT_TRUE(slow.answered && slow.settled);
  // Its late answer is taken for the suspend level; the warning level, on its way to it, stays
  // as the user set it.
  EXPECT_TRUE(same_area(*slow.answered, *told.shot, *told.warn_label))
      << "the late answer replaced the level the user set: "
      << difference(*slow.answered, *told.shot);
  // The power manager takes the level; the page still shows it.
  ASSERT_EQ(slow.set.size(), 1u);
  EXPECT_EQ(slow.set[0], 15u);
  EXPECT_TRUE(same_area(*slow.settled, *told.shot, *told.warn_label) &&
              same_area(*slow.settled, *told.shot, *told.suspend_label))
      << difference(*slow.settled, *told.shot);
}

TEST_F(DeviceSettingsWindow, ARefusedWarningLevelShowsWhatTheSlowPowerManagerReported) {
  // The page as it is once the power manager has told its levels: warning 5 %, suspend 3 %, and
  // as it is with a warning level of 15 %.
  const auto told = battery_page_told(5);
  ASSERT_TRUE(told.shot);
  const auto fifteen = battery_page_told(15);
  ASSERT_TRUE(fifteen.shot);
  // It tells 5 % and 3 %, but only once the user has set the warning level to 15 %, and then
  // refuses that change: the page goes back to what it reported.
  const auto slow = set_warning_level_while_slow(fifteen, true);
  ASSERT_TRUE(slow.answered && slow.settled);
  EXPECT_TRUE(same_area(*slow.answered, *fifteen.shot, *fifteen.warn_label))
      << "the level on its way was not shown: " << difference(*slow.answered, *fifteen.shot);
  ASSERT_EQ(slow.set.size(), 1u);
  EXPECT_EQ(slow.set[0], 15u);
  EXPECT_TRUE(same_area(*slow.settled, *told.shot, *told.warn_label) &&
              same_area(*slow.settled, *told.shot, *told.suspend_label))
      << "the refused level did not go back to the one reported: "
      << difference(*slow.settled, *told.shot);
  const std::string log = program_.out() + program_.err();
  EXPECT_NE(log.find("low battery warning level: the device did not take the change"),
            std::string::npos)
      << log;
}

TEST_F(DeviceSettingsWindow, ARefusedNightLightSwitchComesBackOnceTheToolHasAnswered) {
  // gsettings refuses night light once the test lets it answer. Every read after that refusal
  // takes the tool's whole time limit, so no sweep can put the switch back before long: only the
  // refusal itself can, at once.
  tools_.install_script("gsettings", R"(case "$1" in
  monitor) echo $$ >> "$FAKE_DIR/hanging.pids"; exec sleep 300 ;;
  get)
    if [ -e "$FAKE_DIR/refused" ]; then echo $$ >> "$FAKE_DIR/hanging.pids"; exec sleep 30; fi
    case "$3" in
      night-light-enabled) echo false ;;
      night-light-temperature|sleep-inactive-ac-timeout) echo "uint32 4700" ;;
      text-scaling-factor) echo 1.0 ;;
      show-banners|show-in-lock-screen) echo true ;;
      *) echo false ;;
    esac ;;
  set)
    if [ "$3" = night-light-enabled ]; then
      while [ ! -e "$FAKE_DIR/answer" ]; do sleep 0.02; done
      : > "$FAKE_DIR/refused"
      echo "The key is not writable" >&2
      exit 1
    fi ;;
esac)");
  ASSERT_TRUE(launch({"--screen", "display"})) << program_.err();
  State layout;
  layout.page = Page::Display;
  const auto night_light = regions_of<fenra::Interaction::Switch>(hit_regions(layout)).at(0);
  const int below = static_cast<int>(night_light.y + night_light.height) + 8;
  auto gets_of_last_key = [&] {
    const auto calls = tools_.calls("gsettings");
    return std::count_if(calls.begin(), calls.end(), [](const std::vector<std::string>& c) {
      return c.size() == 3 && c[0] == "get" && c[1] == "org.gnome.system.location";
    });
  };
  // Tap right after a sweep has read its last desktop key: the next sweep is seconds away.
  ASSERT_TRUE(eventually([&] { return gets_of_last_key() > 0; })) << program_.err();
  const auto first_sweeps = gets_of_last_key();
  ASSERT_TRUE(eventually([&] { return gets_of_last_key() > first_sweeps; }));
  const auto before = settled_shot();
  ASSERT_TRUE(before);
  tap(night_light);
  park_pointer();
  // While the tool works on it, the switch is on and the temperature shows below it.
  ASSERT_TRUE(eventually([&] {
    auto shot = desktop_.shot();
    return shot && !same_rows(*shot, *before, below, static_cast<int>(kHeight));
  })) << "the switch did not show the change on its way";
  talvio::test::write_file(tools_.bin_dir() / "answer", "");
  ASSERT_TRUE(eventually([&] { return fs::exists(tools_.bin_dir() / "refused"); }));
  const auto answered = std::chrono::steady_clock::now();
  EXPECT_TRUE(eventually(
      [&] {
        auto shot = desktop_.shot();
        return shot && same_rows(*shot, *before, below, static_cast<int>(kHeight));
      },
      3000ms))
      << "the refused switch was still shown on "
      << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               answered)
             .count()
      << " ms after the tool answered";
  const std::string log = program_.out() + program_.err();
  const std::string line = "night light: the device did not take the change";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line), log.rfind(line)) << log;
}

}  // namespace
