// The real program under a private headless sway with a private accessibility bus (the bus
// launcher and the registry of at-spi2-core), read and driven by a pyatspi client the way a
// screen reader does: the application and its controls are found by name and role, actions and
// values reach the program, typed text is read back, and the program goes on when the
// accessibility bus dies.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "program_fixture.h"
#include "support/nm_mock.h"
#include "support/process.h"
#include "support/socket_server.h"
#include "support/temp_env.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using talvio::test::Bus;

constexpr const char* kApp = "talvio-settings";
const std::string kClient = std::string(TALVIO_SOURCE_DIR) + "/tests/e2e/atspi_client.py";

// Process ids whose parent is `pid`.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> out;
  DIR* proc = opendir("/proc");
  if (!proc) return out;
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    long child = std::strtol(e->d_name, &end, 10);
    if (*end || child <= 0) continue;
    std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state;
    long parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && parent == pid)
      out.push_back(static_cast<pid_t>(child));
  }
  closedir(proc);
  return out;
}

std::string comm_of(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/comm");
  std::string s;
  std::getline(f, s);
  return s;
}

class AccessibilityBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop_.start());
    rig_ = &desktop_.rig();
    if (!start_launcher_) return;
    // The accessibility bus as a desktop session has it: the launcher registers org.a11y.Bus on
    // the session bus and runs the accessibility bus; the registry starts on demand.
    launcher_ = test_support::spawn(
        {"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
        {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address(Bus::Session), "HOME=" + rig_->dir(),
         "XDG_RUNTIME_DIR=" + rig_->dir() + "/client-runtime"},
        rig_->dir(), "launcher");
    ASSERT_GT(launcher_.pid, 0);
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!bus_.name_has_owner(Bus::Session, "org.a11y.Bus") &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(bus_.name_has_owner(Bus::Session, "org.a11y.Bus"));
  }

  void TearDown() override {
    if (program_.pid > 0 && program_.wait(0ms) < 0) {
      program_.signal(SIGTERM);
      program_.wait(10000ms);
    }
    // The launcher's accessibility bus and the registry that bus started.
    const pid_t launcher = launcher_.pid > 0 ? launcher_.pid : activated_launcher_;
    if (launcher > 0) {
      for (pid_t bus : children_of(launcher)) {
        for (pid_t registry : children_of(bus)) kill(registry, SIGTERM);
        kill(bus, SIGTERM);
      }
    }
    if (launcher_.pid > 0) {
      launcher_.signal(SIGTERM);
      launcher_.wait(5000ms);
    } else if (activated_launcher_ > 0) {
      kill(activated_launcher_, SIGTERM);
    }
  }

  // What a bus call prints (busctl's form), empty when it failed.
  std::string busctl(const std::string& address, const std::vector<std::string>& call) {
    std::vector<std::string> args{"--address=" + address, "call"};
    args.insert(args.end(), call.begin(), call.end());
    auto r = talvio::test::run_process("/usr/bin/busctl", args, {{"PATH", "/usr/bin:/bin"}});
    return r.exit_code == 0 ? r.out : std::string{};
  }

  // The process owning a name on a bus (0 when none).
  pid_t name_owner_pid(const std::string& address, const std::string& name) {
    std::string out =
        busctl(address, {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetConnectionUnixProcessID", "s", name});
    unsigned pid = 0;
    if (std::sscanf(out.c_str(), "u %u", &pid) != 1) return 0;
    return static_cast<pid_t>(pid);
  }

  pid_t session_name_owner(const std::string& name) {
    return name_owner_pid(bus_.address(Bus::Session), name);
  }

  // The registry daemon on the accessibility bus (0 when none runs).
  pid_t registry_pid() {
    std::string out = busctl(bus_.address(Bus::Session),
                             {"org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"});
    auto open = out.find('"'), close = out.rfind('"');
    if (open == std::string::npos || close <= open) return 0;
    return name_owner_pid(out.substr(open + 1, close - open - 1), "org.a11y.atspi.Registry");
  }

  // The program's connection on the accessibility bus and that bus's address; none until the
  // program is on it.
  std::optional<std::pair<std::string, std::string>> program_on_a11y_bus() {
    std::string out = busctl(bus_.address(Bus::Session),
                             {"org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"});
    auto open = out.find('"'), close = out.rfind('"');
    if (open == std::string::npos || close <= open) return std::nullopt;
    const std::string address = out.substr(open + 1, close - open - 1);
    const std::string names = busctl(address, {"org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "ListNames"});
    for (std::size_t at = names.find("\":"); at != std::string::npos;
         at = names.find("\":", at + 1)) {
      const std::string name = names.substr(at + 1, names.find('"', at + 1) - at - 1);
      if (name_owner_pid(address, name) == program_.pid) return std::pair{address, name};
    }
    return std::nullopt;
  }

  // How many tree nodes the program has objects for on the accessibility bus (the numbered
  // paths beside the application's root).
  std::size_t node_objects(const std::pair<std::string, std::string>& on) {
    const std::string xml = busctl(on.first, {on.second, "/org/a11y/atspi/accessible",
                                              "org.freedesktop.DBus.Introspectable", "Introspect"});
    std::size_t n = 0;
    for (std::size_t at = xml.find("node name="); at != std::string::npos;
         at = xml.find("node name=", at + 1)) {
      std::size_t digit = xml.find_first_not_of("\\\"", at + 10);
      if (digit != std::string::npos && std::isdigit(static_cast<unsigned char>(xml[digit]))) ++n;
    }
    return n;
  }

  bool start_launcher_ = true;
  pid_t activated_launcher_ = 0;

  // Starts the program with extra arguments; `own_env` entries replace the desktop's of the same
  // name.
  void launch(const std::vector<std::string>& extra = {},
              const std::vector<std::string>& own_env = {}) {
    ASSERT_TRUE(desktop_.launch({.args = extra, .env = own_env}));
  }

  std::map<std::string, std::string> client_env() const {
    return {{"PATH", "/usr/bin:/bin"},
            {"HOME", rig_->dir()},
            {"LANG", "C.UTF-8"},
            {"DBUS_SESSION_BUS_ADDRESS", bus_.address(Bus::Session)}};
  }

  // Runs the screen-reader client; its JSON answer, or none when it failed.
  std::optional<json> client(const std::vector<std::string>& args) {
    auto r = talvio::test::run_process(
        "/usr/bin/python3",
        [&] {
          // Generous: the whole suite shares the machine.
          std::vector<std::string> a{kClient, "--timeout", "20"};
          a.insert(a.end(), args.begin(), args.end());
          return a;
        }(),
        client_env());
    if (r.exit_code != 0) {
      ADD_FAILURE() << "client " << args[0] << " failed: " << r.err;
      return std::nullopt;
    }
    return json::parse(r.out);
  }

  // Waits until the node with that role and name satisfies `ok`; its last record.
  json wait_node(const std::string& role, const std::string& name,
                 const std::function<bool(const json&)>& ok,
                 std::chrono::milliseconds limit = 20s) {
    json last;
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      auto r = talvio::test::run_process(
          "/usr/bin/python3", {kClient, "--timeout", "2", "find", kApp, role, name}, client_env());
      if (r.exit_code == 0) {
        last = json::parse(r.out);
        if (ok(last)) return last;
      }
      std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < end);
    return last;
  }

  // The client listening to the app's events for 12 s, once it says it is ready (or after 10 s).
  test_support::Child listen() {
    auto listener = test_support::spawn(
        {"/usr/bin/python3", kClient, "listen", kApp, "12"},
        {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address(Bus::Session), "HOME=" + rig_->dir()},
        rig_->dir(), "listener");
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (listener.out().find("ready") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(50ms);
    return listener;
  }

  int wtype(const std::vector<std::string>& args) {
    // wtype's keyboard must reach the window before the first key (keys already down at the
    // keyboard's enter are not acted on): a loaded machine needs the longer pause.
    std::vector<std::string> argv{"wtype", "-s", "500"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = rig_->client_env();
    env.push_back("LC_ALL=C.UTF-8");
    auto c = test_support::spawn(argv, env, rig_->dir(), "wtype" + std::to_string(wtypes_++));
    return c.wait(10000ms);
  }

  e2e::Desktop desktop_;
  talvio::test::BusRig& bus_ = desktop_.bus();
  test_support::SwayRig* rig_ = nullptr;
  test_support::Child launcher_;
  test_support::Child& program_ = desktop_.program();
  int wtypes_ = 0;
};

bool has_state(const json& node, const std::string& state) {
  if (!node.is_object() || !node.contains("states")) return false;
  for (const auto& s : node["states"])
    if (s == state) return true;
  return false;
}

TEST_F(AccessibilityBridge, TheLastLitScreensSwitchIsNotSensitive) {
  // The program reaches sway through a name in a runtime folder of the test's own, beside which
  // the compositor's request socket lists one lit external monitor next to a panel that is off.
  const std::string runtime = rig_->dir() + "/a11y-runtime";
  std::filesystem::create_directories(runtime);
  std::filesystem::create_symlink(rig_->wayland_display(), runtime + "/wayland-a11y");
  talvio::test::SocketServer compositor(
      talvio::test::compositor_socket_path(runtime, "wayland-a11y"),
      [](const std::string& request) -> std::optional<std::string> {
        if (request.find("list_outputs") == std::string::npos) return std::string("{}\n");
        return std::string(
            R"({"mode":"extend","outputs":[)"
            R"({"connector":"eDP-1","primary":true,"enabled":false,"scale":1.0,)"
            R"("scale_applied":1.0,"auto_scale":1.0,"current_mode":"1280x800@60.000",)"
            R"("modes":["1280x800@60.000"],"position":null,"logical_size":[1280,800]},)"
            R"({"connector":"HDMI-A-1","primary":false,"enabled":true,"scale":1.0,)"
            R"("scale_applied":1.0,"auto_scale":1.0,"current_mode":"1920x1080@60.000",)"
            R"("modes":["1920x1080@60.000"],"position":[1280,0],"logical_size":[1920,1080]}]})"
            "\n");
      });
  launch({"--screen", "monitors"}, {"WAYLAND_DISPLAY=wayland-a11y", "XDG_RUNTIME_DIR=" + runtime});
  ASSERT_TRUE(
      wait_node("list item", "HDMI-A-1", [](const json& n) { return !n.is_null(); }).is_object());
  ASSERT_TRUE(client({"act", kApp, "list item", "HDMI-A-1", "click"}));
  ASSERT_TRUE(wait_node("label", "Position relative to the primary screen", [](const json& n) {
                return n.is_object();
              }).is_object());
  // The screen's own switch is at the end of the page: turn the page there.
  auto pointer = test_support::VirtualPointer::connect(rig_->wayland_display(), 1280, 800);
  ASSERT_TRUE(pointer);
  // A new pointer may take a moment to reach the window on a loaded machine: turn again until
  // the switch is on screen.
  json own;
  for (int i = 0; i < 8 && !own.is_object(); ++i) {
    pointer->move_to(640, 400);
    pointer->wheel(40);
    pointer->sync();
    // The screen's switch is on and shown, but a screen reader is told it takes no action.
    own = wait_node(
        "toggle button", "Screen enabled", [](const json& n) { return has_state(n, "showing"); },
        3s);
    if (!has_state(own, "showing")) own = json();
  }
  ASSERT_TRUE(own.is_object()) << "no switch for the screen among "
                               << client({"all", kApp, ""}).value_or(json()).dump();
  EXPECT_TRUE(has_state(own, "showing")) << own.dump();
  EXPECT_FALSE(has_state(own, "sensitive")) << own.dump();
  EXPECT_FALSE(has_state(own, "enabled")) << own.dump();
  // The automatic scale's switch beside it acts, and says so.
  auto all = client({"all", kApp, "toggle button"});
  ASSERT_TRUE(all);
  bool any_sensitive = false;
  for (const auto& n : *all)
    if (n["name"] != "Screen enabled" && has_state(n, "sensitive")) any_sensitive = true;
  EXPECT_TRUE(any_sensitive) << all->dump();
}

std::vector<std::string> names_of(const json& nodes) {
  std::vector<std::string> out;
  for (const auto& n : nodes) out.push_back(n["name"]);
  return out;
}

TEST_F(AccessibilityBridge, TreeNodesGoOnTheBusOnlyOnceAClientAsksForThem) {
  launch();
  // The tree is published once the application's root counts its window as a child; asking
  // that hands out no reference to a node.
  std::optional<std::pair<std::string, std::string>> on;
  std::string count;
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (count.find("i 1") == std::string::npos && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(100ms);
    if (!on) on = program_on_a11y_bus();
    if (on)
      count = busctl(on->first, {on->second, "/org/a11y/atspi/accessible/root",
                                 "org.freedesktop.DBus.Properties", "Get", "ss",
                                 "org.a11y.atspi.Accessible", "ChildCount"});
  }
  ASSERT_TRUE(on) << "the program never joined the accessibility bus";
  ASSERT_NE(count.find("i 1"), std::string::npos) << count;
  EXPECT_EQ(node_objects(*on), 0u);

  auto rows = client({"all", kApp, "list item"});
  ASSERT_TRUE(rows);
  ASSERT_FALSE(rows->empty());
  EXPECT_GE(node_objects(*on), rows->size());
}

TEST_F(AccessibilityBridge, HomeRowsAreNamedNodesAndTheWifiRowOpensTheWifiPage) {
  launch();
  auto apps = client({"apps"});
  ASSERT_TRUE(apps);
  EXPECT_NE(std::find(apps->begin(), apps->end(), kApp), apps->end()) << apps->dump();

  auto rows = client({"all", kApp, "list item"});
  ASSERT_TRUE(rows);
  auto names = names_of(*rows);
  for (const char* title : {"About this phone", "Wi-Fi", "Bluetooth"})
    EXPECT_NE(std::find(names.begin(), names.end(), title), names.end()) << title;
  for (const auto& row : *rows) EXPECT_EQ(row["actions"][0], "click") << row.dump();

  auto frame = client({"find", kApp, "frame", ""});
  ASSERT_TRUE(frame);
  EXPECT_EQ((*frame)["interfaces"], json({"Accessible", "Action", "Component"}));
  EXPECT_EQ((*frame)["actions"], json({"scroll up", "scroll down"}));
  // The search field is named by the hint it shows.
  auto search = client({"find", kApp, "entry", "Search in Settings"});
  ASSERT_TRUE(search);
  EXPECT_EQ((*search)["text"], "");

  ASSERT_TRUE(client({"act", kApp, "list item", "Wi-Fi", "click"}));
  // The Wi-Fi page: its switch and its title, and no home rows any more.
  auto toggle = wait_node("toggle button", "Wi-Fi", [](const json& n) { return !n.is_null(); });
  EXPECT_TRUE(toggle.contains("actions")) << toggle.dump();
  auto title = wait_node("label", "Wi-Fi", [](const json& n) { return !n.is_null(); });
  EXPECT_EQ(title["text"], "Wi-Fi");
  auto after = client({"all", kApp, "list item"});
  ASSERT_TRUE(after);
  auto left = names_of(*after);
  EXPECT_EQ(std::find(left.begin(), left.end(), "About this phone"), left.end());
  // The page's way back says what it does, not the arrow it shows.
  auto back = client({"find", kApp, "push button", "Back"});
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)["actions"][0], "click");
}

TEST_F(AccessibilityBridge, SearchFieldIsAnEntryWhoseTextHoldsWhatWasTyped) {
  launch();
  auto entry = wait_node("entry", "", [](const json& n) { return !n.is_null(); });
  ASSERT_TRUE(entry.contains("text")) << entry.dump();
  EXPECT_EQ(entry["text"], "");
  ASSERT_TRUE(client({"act", kApp, "entry", "", "focus"}));
  wait_node("entry", "", [](const json& n) {
    auto s = n["states"];
    return std::find(s.begin(), s.end(), "focused") != s.end();
  });
  ASSERT_EQ(wtype({"blue"}), 0);
  auto typed = wait_node("entry", "", [](const json& n) { return n["text"] == "blue"; });
  EXPECT_EQ(typed["text"], "blue");
  EXPECT_EQ(typed["caret"], 4);
}

TEST_F(AccessibilityBridge, WifiPasswordFieldPublishesNoText) {
  talvio::test::NmMock nm(bus_);
  auto device = nm.add_wifi_device();
  nm.complete_scans(device);
  nm.add_access_point(device, {"home", talvio::test::NmMock::bytes("HomeNet"), 70, 0x1, 0, 0x100});
  launch({"--screen", "wifi"});
  // The rescan button says what it does, not the glyph it shows.
  auto rescan = client({"find", kApp, "push button", "Scan again"});
  ASSERT_TRUE(rescan);
  EXPECT_EQ((*rescan)["actions"][0], "click");
  ASSERT_TRUE(client({"act", kApp, "list item", "HomeNet", "click"}));
  auto field = wait_node("entry", "password", [](const json& n) { return !n.is_null(); });
  ASSERT_FALSE(field.is_null());
  EXPECT_EQ(field["text"], "");
  // The field takes focus when the network is chosen; what is typed stays out of the tree.
  ASSERT_EQ(wtype({"hunter22"}), 0);
  std::this_thread::sleep_for(500ms);
  auto typed = client({"find", kApp, "entry", "password"});
  ASSERT_TRUE(typed);
  EXPECT_EQ((*typed)["text"], "");
  EXPECT_EQ((*typed)["caret"], 0);
  auto all = client({"all", kApp, ""});
  ASSERT_TRUE(all);
  EXPECT_EQ(all->dump().find("hunter22"), std::string::npos);
  // Nor can it be cut out of the field.
  auto cut = client({"edit", kApp, "entry", "password", "cut", "0", "-1"});
  ASSERT_TRUE(cut);
  EXPECT_EQ(*cut, false);
}

TEST_F(AccessibilityBridge, SliderValueSetThroughValueReachesTheApp) {
  auto& tools = desktop_.tools();
  // Like the real tool: a volume that was set is the one read back afterwards.
  tools.install_script("wpctl", R"sh(case "$1" in
  set-volume) echo "$3" > "$FAKE_DIR/volume" ;;
  get-volume) echo "Volume: $(cat "$FAKE_DIR/volume" 2>/dev/null || echo 0.50)" ;;
esac)sh");
  launch({"--screen", "sound"});
  // The slider is named by the level label beside it, which follows the value.
  auto slider =
      wait_node("slider", "Volume: 50%", [](const json& n) { return n.contains("value"); });
  ASSERT_TRUE(slider.contains("value")) << client({"all", kApp, "slider"}).value_or(json()).dump();
  EXPECT_EQ(slider["minimum"], 0.0);
  EXPECT_EQ(slider["maximum"], 1.0);
  ASSERT_TRUE(client({"set-value", kApp, "slider", "Volume: 50%", "0.3"}));
  auto moved = wait_node("slider", "Volume: 30%", [](const json& n) {
    return std::abs(n["value"].get<double>() - 0.3) < 1e-6;
  });
  EXPECT_NEAR(moved["value"].get<double>(), 0.3, 1e-6) << moved.dump();
  // The tool runs after the value is shown: wait for its call.
  bool set = false;
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!set && std::chrono::steady_clock::now() < end) {
    for (const auto& call : tools.calls("wpctl"))
      if (call == std::vector<std::string>{"set-volume", "@DEFAULT_AUDIO_SINK@", "0.30"})
        set = true;
    if (!set) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(set);
}

TEST_F(AccessibilityBridge, CalendarArrowsAndDaysAreReadByWhatTheyDoAndTheirDate) {
  // Automatic time is off: the page shows the manual editor.
  desktop_.tools().respond("timedatectl", {"show", "-p", "NTP", "--value"}, "no\n");
  launch();
  ASSERT_TRUE(client({"act", kApp, "list item", "Date & Time", "click"}));
  ASSERT_TRUE(
      wait_node("label", "Set manually", [](const json& n) { return n.is_object(); }).is_object());
  // The editor's date row follows the clock's own Date row; it opens the calendar on the
  // editor's month, which starts as today's.
  ASSERT_TRUE(client({"--index", "1", "act", kApp, "list item", "Date", "click"}));
  auto previous =
      wait_node("push button", "Previous month", [](const json& n) { return n.is_object(); });
  ASSERT_TRUE(previous.is_object()) << client({"all", kApp, "push button"}).value_or(json()).dump();
  EXPECT_EQ(previous["actions"][0], "click");
  EXPECT_TRUE(client({"find", kApp, "push button", "Next month"}));
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  const std::string first =
      "1 " + std::string(kMonths[today.tm_mon]) + " " + std::to_string(today.tm_year + 1900);
  auto day = client({"find", kApp, "push button", first});
  ASSERT_TRUE(day);
  EXPECT_EQ((*day)["actions"][0], "click");
  // Picking the day closes the calendar.
  ASSERT_TRUE(client({"act", kApp, "push button", first, "click"}));
  bool closed = false;
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (!closed && std::chrono::steady_clock::now() < end) {
    auto buttons = client({"all", kApp, "push button"});
    ASSERT_TRUE(buttons);
    auto names = names_of(*buttons);
    closed = std::find(names.begin(), names.end(), "Previous month") == names.end();
    if (!closed) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(closed);
}

TEST_F(AccessibilityBridge, TabMovesFocusAndAFocusEventArrives) {
  launch();
  ASSERT_TRUE(client({"find", kApp, "list item", "Wi-Fi"}));
  auto listener = listen();
  ASSERT_NE(listener.out().find("ready"), std::string::npos) << listener.err();
  ASSERT_EQ(wtype({"-k", "Tab"}), 0);
  EXPECT_EQ(listener.wait(25000ms), 0) << listener.err();
  bool focus_event = false, focused_state = false;
  std::istringstream lines(listener.out());
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '{') continue;
    auto e = json::parse(line);
    if (e["type"] == "focus:") focus_event = true;
    if (e["type"] == "object:state-changed:focused" && e["detail1"] == 1) focused_state = true;
  }
  EXPECT_TRUE(focus_event) << listener.out();
  EXPECT_TRUE(focused_state) << listener.out();
}

TEST_F(AccessibilityBridge, AppKeepsDrawingAndAnsweringInputWhenTheAccessibilityBusDies) {
  launch();
  ASSERT_TRUE(client({"act", kApp, "entry", "", "focus"}));
  wait_node("entry", "", [](const json& n) {
    auto s = n["states"];
    return std::find(s.begin(), s.end(), "focused") != s.end();
  });
  pid_t a11y_bus = 0;
  for (pid_t p : children_of(launcher_.pid))
    if (comm_of(p) == "dbus-daemon") a11y_bus = p;
  ASSERT_GT(a11y_bus, 0);
  ASSERT_EQ(kill(a11y_bus, SIGKILL), 0);
  std::this_thread::sleep_for(500ms);

  const std::string before = rig_->dir() + "/before.png";
  ASSERT_TRUE(rig_->screenshot(before));
  ASSERT_EQ(wtype({"blue"}), 0);
  // The typed text filters the home list: the window changes.
  bool changed = false;
  for (int i = 0; i < 40 && !changed; ++i) {
    std::this_thread::sleep_for(150ms);
    const std::string now = rig_->dir() + "/after" + std::to_string(i) + ".png";
    if (!rig_->screenshot(now)) continue;
    auto a = test_support::read_png(before), b = test_support::read_png(now);
    changed = a && b && a->pixels != b->pixels;
  }
  EXPECT_TRUE(changed) << "the window did not change after typing";
  EXPECT_LT(program_.wait(0ms), 0) << "the program ended: " << program_.err();
  EXPECT_NE(program_.err().find("accessibility bus lost"), std::string::npos) << program_.err();
}

TEST_F(AccessibilityBridge, TextIsSetInsertedAndDeletedInTheSearchFieldThroughEditableText) {
  launch();
  const std::string search = "Search in Settings";
  ASSERT_TRUE(client({"edit", kApp, "entry", search, "set", "blue"}));
  EXPECT_EQ(wait_node("entry", search, [](const json& n) { return n["text"] == "blue"; })["text"],
            "blue");
  ASSERT_TRUE(client({"edit", kApp, "entry", search, "insert", "4", "tooth"}));
  EXPECT_EQ(
      wait_node("entry", search, [](const json& n) { return n["text"] == "bluetooth"; })["text"],
      "bluetooth");
  ASSERT_TRUE(client({"edit", kApp, "entry", search, "delete", "0", "4"}));
  EXPECT_EQ(wait_node("entry", search, [](const json& n) { return n["text"] == "tooth"; })["text"],
            "tooth");
  // What the field holds filters the home list, as typing would.
  auto rows = client({"all", kApp, "list item"});
  ASSERT_TRUE(rows);
  auto names = names_of(*rows);
  EXPECT_NE(std::find(names.begin(), names.end(), "Bluetooth"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "Wi-Fi"), names.end());
}

TEST_F(AccessibilityBridge, TextSetThroughEditableTextIsCutToTheFieldsLimit) {
  launch();
  const std::string search = "Search in Settings";
  // Past the limit, and cut inside a two-byte character: the field keeps whole characters.
  const std::string text = "a" + [] {
    std::string s;
    for (int i = 0; i < 2500; ++i) s += "\u00e9";
    return s;
  }();
  ASSERT_TRUE(client({"edit", kApp, "entry", search, "set", text}));
  const std::string kept = text.substr(0, 4095);
  auto node = wait_node("entry", search, [&](const json& n) { return n["text"] != ""; });
  EXPECT_EQ(node["text"], kept);
  // One byte is left: of two inserted, one goes in; then nothing more does.
  ASSERT_TRUE(client({"edit", kApp, "entry", search, "insert", "0", "zz"}));
  EXPECT_EQ(wait_node("entry", search, [&](const json& n) { return n["text"] != kept; })["text"],
            "z" + kept);
  ASSERT_TRUE(client({"edit", kApp, "entry", search, "insert", "0", "q"}));
  ASSERT_TRUE(client({"edit", kApp, "entry", search, "delete", "0", "1"}));
  EXPECT_EQ(wait_node("entry", search, [&](const json& n) { return n["text"] == kept; })["text"],
            kept);
}

TEST_F(AccessibilityBridge, AnAppsRowStartsItsEntrysProgramWithItsQuotedArguments) {
  // An installed application whose program lies in a folder with a blank in its name.
  const std::filesystem::path folder = desktop_.home() / "my apps";
  std::filesystem::create_directories(folder);
  const std::filesystem::path program = folder / "fake app";
  talvio::test::write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" +
                                        (folder / "args.tmp").string() + "\" && mv \"" +
                                        (folder / "args.tmp").string() + "\" \"" +
                                        (folder / "args").string() + "\"\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  std::filesystem::create_directories(desktop_.home() / ".local/share/applications");
  talvio::test::write_file(desktop_.home() / ".local/share/applications/fake-launch.desktop",
                           "[Desktop Entry]\nName=Fake Launch Target\nExec=\"" + program.string() +
                               "\" --bar \"two words\" $HOME;x %U\n");
  talvio::test::write_file(desktop_.home() / ".local/share/applications/gone.desktop",
                           "[Desktop Entry]\nName=Deleted Launch Target\nExec=gone\nHidden=true\n");
  launch();
  ASSERT_TRUE(client({"act", kApp, "list item", "Apps", "click"}));
  auto row =
      wait_node("list item", "Fake Launch Target", [](const json& n) { return !n.is_null(); });
  ASSERT_FALSE(row.is_null());
  auto rows = client({"all", kApp, "list item"});
  ASSERT_TRUE(rows);
  auto names = names_of(*rows);
  EXPECT_EQ(std::find(names.begin(), names.end(), "Deleted Launch Target"), names.end());

  ASSERT_TRUE(client({"act", kApp, "list item", "Fake Launch Target", "click"}));
  std::optional<std::string> args;
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!(args = talvio::test::read_file(folder / "args")) &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(args, std::optional<std::string>("--bar\ntwo words\n$HOME;x\n"));
}

bool showing(const json& node) {
  const auto& s = node["states"];
  return std::find(s.begin(), s.end(), "showing") != s.end();
}

TEST_F(AccessibilityBridge, RowsBelowTheFoldAreInTheTreeAndScrollIntoViewOnRequest) {
  launch();
  auto rows = client({"all", kApp, "list item"});
  ASSERT_TRUE(rows);
  std::string below;
  for (const auto& row : *rows) {
    const auto& s = row["states"];
    EXPECT_NE(std::find(s.begin(), s.end(), "visible"), s.end()) << row.dump();
    if (!showing(row)) below = row["name"];
  }
  ASSERT_FALSE(below.empty()) << "every row is on screen: " << rows->dump();
  // Its action works from where it is, and asking for it scrolls the list to it.
  ASSERT_TRUE(client({"scroll-to", kApp, "list item", below}));
  auto shown = wait_node("list item", below, [](const json& n) { return showing(n); });
  EXPECT_TRUE(showing(shown)) << shown.dump();
  // The window scrolls back up on request: the first row shows again.
  const std::string first = (*rows)[0]["name"];
  ASSERT_TRUE(client({"act", kApp, "frame", "", "scroll up"}));
  for (int i = 0;
       i < 20 && !showing(wait_node("list item", first, [](const json&) { return true; })); ++i)
    ASSERT_TRUE(client({"act", kApp, "frame", "", "scroll up"}));
  EXPECT_TRUE(showing(wait_node("list item", first, [](const json& n) { return showing(n); })));
  ASSERT_TRUE(client({"act", kApp, "list item", below, "click"}));
  auto back = wait_node("push button", "Back", [](const json& n) { return !n.is_null(); });
  EXPECT_FALSE(back.is_null());
}

TEST_F(AccessibilityBridge, AppIsListedAgainAfterTheRegistryRestarts) {
  launch();
  auto apps = client({"apps"});
  ASSERT_TRUE(apps);
  ASSERT_NE(std::find(apps->begin(), apps->end(), kApp), apps->end()) << apps->dump();
  pid_t registry = registry_pid();
  ASSERT_GT(registry, 0);
  ASSERT_EQ(kill(registry, SIGKILL), 0);
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (registry_pid() == registry && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(50ms);
  // The next client starts a new registry, which learns of the app from the app itself.
  auto again = client({"apps"});
  ASSERT_TRUE(again);
  EXPECT_NE(std::find(again->begin(), again->end(), kApp), again->end()) << again->dump();
  EXPECT_NE(registry_pid(), registry);
  EXPECT_TRUE(client({"find", kApp, "list item", "Wi-Fi"}));
}

// Whether the node's extents lie inside the window (1280 × 800 under the test compositor).
bool inside_window(const json& node) {
  if (!node.contains("extents")) return false;
  const auto& e = node["extents"];
  return e[1].get<int>() >= 0 && e[1].get<int>() + e[3].get<int>() <= 800;
}

TEST_F(AccessibilityBridge, ControlsBelowTheFoldOfALongPageAreFoundAndBroughtIntoView) {
  launch();
  ASSERT_TRUE(client({"act", kApp, "list item", "Date & Time", "click"}));
  // The page is longer than the window: its last button is there, below the fold.
  auto apply = wait_node("push button", "Apply", [](const json& n) { return n.is_object(); });
  ASSERT_TRUE(apply.is_object());
  EXPECT_FALSE(showing(apply)) << apply.dump();
  EXPECT_TRUE(has_state(apply, "visible")) << apply.dump();
  EXPECT_GE(apply["extents"][1].get<int>(), 800) << apply.dump();
  EXPECT_EQ(apply["actions"][0], "click");
  // A text below the fold is scrolled to through its Text.
  auto colon = client({"find", kApp, "label", ":"});
  ASSERT_TRUE(colon);
  EXPECT_FALSE(showing(*colon)) << colon->dump();
  auto scrolled = client({"scroll-text", kApp, "label", ":"});
  ASSERT_TRUE(scrolled);
  EXPECT_EQ(*scrolled, true);
  auto shown_colon = wait_node("label", ":", [](const json& n) { return showing(n); });
  EXPECT_TRUE(showing(shown_colon)) << shown_colon.dump();
  EXPECT_TRUE(inside_window(shown_colon)) << shown_colon.dump();

  // Focus asked for a button still out of view brings it into view, and says so.
  auto listener = listen();
  ASSERT_NE(listener.out().find("ready"), std::string::npos) << listener.err();
  auto still_below = client({"find", kApp, "push button", "Apply"});
  ASSERT_TRUE(still_below);
  ASSERT_FALSE(showing(*still_below)) << still_below->dump();
  ASSERT_TRUE(client({"grab-focus", kApp, "push button", "Apply"}));
  auto focused = wait_node("push button", "Apply",
                           [](const json& n) { return showing(n) && has_state(n, "focused"); });
  EXPECT_TRUE(showing(focused)) << focused.dump();
  EXPECT_TRUE(has_state(focused, "focused")) << focused.dump();
  EXPECT_TRUE(inside_window(focused)) << focused.dump();
  EXPECT_EQ(listener.wait(25000ms), 0) << listener.err();
  bool shown_event = false;
  std::istringstream lines(listener.out());
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '{') continue;
    auto e = json::parse(line);
    if (e["type"] == "object:state-changed:showing" && e["name"] == "Apply" && e["detail1"] == 1)
      shown_event = true;
  }
  EXPECT_TRUE(shown_event) << listener.out();

  // Controls at the page's top went out of view on the way down; asking for one brings it back.
  auto nodes = client({"all", kApp, ""});
  ASSERT_TRUE(nodes);
  json above;
  for (const auto& n : *nodes)
    if (!showing(n) && has_state(n, "visible") && n.contains("actions") && n["name"] != "" &&
        n["extents"][1].get<int>() < focused["extents"][1].get<int>()) {
      above = n;
      break;
    }
  ASSERT_TRUE(above.is_object()) << nodes->dump();
  const std::string role = above["role"], name = above["name"];
  ASSERT_TRUE(client({"scroll-to", kApp, role, name}));
  auto back = wait_node(role, name, [](const json& n) { return showing(n); });
  EXPECT_TRUE(showing(back)) << back.dump();
  EXPECT_TRUE(inside_window(back)) << back.dump();
}

// Whether the program is among the desktop's applications as a client asking now finds them.
bool listed(const std::map<std::string, std::string>& env) {
  auto r = talvio::test::run_process("/usr/bin/python3", {kClient, "--timeout", "1", "apps"}, env);
  if (r.exit_code != 0) return false;
  auto names = json::parse(r.out);
  return std::find(names.begin(), names.end(), kApp) != names.end();
}

TEST_F(AccessibilityBridge, AppRejoinsWhenAccessibilityIsTurnedOnAndLeavesWhenTurnedOff) {
  launch();
  auto listed_within = [&](bool want) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (listed(client_env()) != want) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  };
  ASSERT_TRUE(listed_within(true));
  // The accessibility bus goes away, and its launcher with it; a new one starts.
  for (pid_t p : children_of(launcher_.pid))
    if (comm_of(p) == "dbus-daemon") kill(p, SIGKILL);
  const auto lost = std::chrono::steady_clock::now() + 10s;
  while (program_.err().find("accessibility bus lost") == std::string::npos &&
         std::chrono::steady_clock::now() < lost)
    std::this_thread::sleep_for(50ms);
  ASSERT_NE(program_.err().find("accessibility bus lost"), std::string::npos) << program_.err();
  for (pid_t bus : children_of(launcher_.pid)) kill(bus, SIGTERM);
  launcher_.signal(SIGTERM);
  launcher_.wait(5000ms);
  launcher_ = test_support::spawn(
      {"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
      {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address(Bus::Session), "HOME=" + rig_->dir(),
       "XDG_RUNTIME_DIR=" + rig_->dir() + "/client-runtime"},
      rig_->dir(), "launcher-again");
  ASSERT_GT(launcher_.pid, 0);
  const auto up = std::chrono::steady_clock::now() + 10s;
  while (session_name_owner("org.a11y.Bus") != launcher_.pid &&
         std::chrono::steady_clock::now() < up)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(session_name_owner("org.a11y.Bus"), launcher_.pid);

  auto set_status = [&](const std::string& flag, bool on) {
    auto r = talvio::test::run_process(
        "/usr/bin/busctl",
        {"--address=" + bus_.address(Bus::Session), "set-property", "org.a11y.Bus", "/org/a11y/bus",
         "org.a11y.Status", flag, "b", on ? "true" : "false"},
        {{"PATH", "/usr/bin:/bin"}});
    return r.exit_code == 0;
  };
  // Turning accessibility on brings the program onto the new bus, with its tree.
  ASSERT_TRUE(set_status("IsEnabled", true));
  EXPECT_TRUE(listed_within(true));
  EXPECT_TRUE(client({"find", kApp, "list item", "Wi-Fi"}));
  // Both switches off: the program leaves the bus.
  ASSERT_TRUE(set_status("ScreenReaderEnabled", false));
  ASSERT_TRUE(set_status("IsEnabled", false));
  EXPECT_TRUE(listed_within(false));
  EXPECT_LT(program_.wait(0ms), 0) << "the program ended: " << program_.err();
}

TEST_F(AccessibilityBridge, SwitchesTurnedOffByAnotherPeerThanTheBusLauncherAreNotHeard) {
  launch();
  auto still_listed = [&] {
    // Long enough for the program to act on a signal it heard (it leaves within milliseconds).
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < end) {
      if (!listed(client_env())) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  };
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (!listed(client_env()) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(listed(client_env()));
  // Any peer on the session bus can send the launcher's signal from its own connection.
  auto spoof = talvio::test::run_process(
      "/usr/bin/busctl",
      {"--address=" + bus_.address(Bus::Session), "emit", "/org/a11y/bus",
       "org.freedesktop.DBus.Properties", "PropertiesChanged", "sa{sv}as", "org.a11y.Status", "2",
       "IsEnabled", "b", "false", "ScreenReaderEnabled", "b", "false", "0"},
      {{"PATH", "/usr/bin:/bin"}});
  ASSERT_EQ(spoof.exit_code, 0) << spoof.err;
  EXPECT_TRUE(still_listed());
  EXPECT_TRUE(client({"find", kApp, "list item", "Wi-Fi"}));
  // The same switches turned off by the launcher itself are heard: the program leaves.
  auto set_status = [&](const std::string& flag, bool on) {
    return talvio::test::run_process(
               "/usr/bin/busctl",
               {"--address=" + bus_.address(Bus::Session), "set-property", "org.a11y.Bus",
                "/org/a11y/bus", "org.a11y.Status", flag, "b", on ? "true" : "false"},
               {{"PATH", "/usr/bin:/bin"}})
               .exit_code == 0;
  };
  ASSERT_TRUE(set_status("IsEnabled", true));
  ASSERT_TRUE(set_status("ScreenReaderEnabled", false));
  ASSERT_TRUE(set_status("IsEnabled", false));
  const auto gone = std::chrono::steady_clock::now() + 20s;
  while (listed(client_env()) && std::chrono::steady_clock::now() < gone)
    std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(listed(client_env()));
}

class AccessibilityBridgeOnDemand : public AccessibilityBridge {
 protected:
  AccessibilityBridgeOnDemand() { start_launcher_ = false; }
};

TEST_F(AccessibilityBridgeOnDemand, AppStartsTheAccessibilityBusWhenNoneRunsYet) {
  ASSERT_FALSE(bus_.name_has_owner(Bus::Session, "org.a11y.Bus"));
  launch();
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (!bus_.name_has_owner(Bus::Session, "org.a11y.Bus") &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(50ms);
  activated_launcher_ = session_name_owner("org.a11y.Bus");
  ASSERT_GT(activated_launcher_, 0);
  auto apps = client({"apps"});
  ASSERT_TRUE(apps);
  EXPECT_NE(std::find(apps->begin(), apps->end(), kApp), apps->end()) << apps->dump();
  EXPECT_TRUE(client({"find", kApp, "list item", "Wi-Fi"}));
}

}  // namespace
