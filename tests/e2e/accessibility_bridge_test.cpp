// The real program under a private headless sway with a private accessibility bus (the bus
// launcher and the registry of at-spi2-core), read and driven by a pyatspi client the way a
// screen reader does: the application and its controls are found by name and role, actions and
// values reach the program at once, typed text is read back, the keyboard reaches and shows
// every control, and the program goes on when the accessibility bus dies. One client serves a
// whole test over a pipe and answers an awaited event as soon as it arrives.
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

#include <linux/input-event-codes.h>

#include "program_fixture.h"
#include "screen_reader.h"
#include "support/nm_mock.h"
#include "support/process.h"
#include "support/socket_server.h"
#include "support/temp_env.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using talvio::test::Bus;

constexpr const char* kApp = "talvio-settings";
// What the screen reader listens to.
const std::vector<std::string> kEvents{
    "focus:",          "object:state-changed:focused", "object:text-changed",
    "window:activate", "object:state-changed:showing", "object:children-changed"};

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
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!bus_.name_has_owner(Bus::Session, "org.a11y.Bus") &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(bus_.name_has_owner(Bus::Session, "org.a11y.Bus"));
  }

  void TearDown() override {
    reader_.reset();
    if (program_.pid > 0 && program_.wait(0ms) < 0) {
      program_.signal(SIGTERM);
      program_.wait(10000ms);
    }
    // The launcher's accessibility bus and the registry that bus started.
    const pid_t launcher = launcher_.pid > 0 ? launcher_.pid : activated_launcher_;
    if (launcher > 0) {
      for (pid_t bus : talvio::test::child_processes(launcher)) {
        for (pid_t registry : talvio::test::child_processes(bus)) kill(registry, SIGTERM);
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

  // The screen reader, started when first asked for: it finds the accessibility bus only then.
  e2e::ScreenReader& reader() {
    if (!reader_)
      reader_ = std::make_unique<e2e::ScreenReader>(
          client_env(), rig_->dir() + "/reader" + std::to_string(readers_++) + ".err");
    return *reader_;
  }
  // A reader for an accessibility bus started anew (the last one's connection died with its
  // bus).
  void new_reader() { reader_.reset(); }

  // One request of the reader; its answer, or none (a failure is the caller's to report).
  std::optional<json> ask(json request, std::chrono::milliseconds limit = 90s) {
    return reader().ask(request, limit);
  }

  // A request of the reader written as the words of a command line: [--index N] COMMAND APP
  // ROLE NAME ARGS..., where a NAME ending in '*' names every node whose name starts so. Its
  // answer; a failure fails the test.
  std::optional<json> client(const std::vector<std::string>& words) {
    std::vector<std::string> w = words;
    // Generous: the whole suite shares the machine, beside whatever else loads it (a page
    // published seconds after the start when idle can take twenty under a load of 50 on 8
    // cores). Within `ask`'s limit, so that the reader's own answer comes first.
    json request{{"timeout", 60}};
    if (w.size() >= 2 && w[0] == "--index") {
      request["index"] = std::stoi(w[1]);
      w.erase(w.begin(), w.begin() + 2);
    }
    const std::string cmd = w.at(0);
    request["cmd"] = cmd;
    if (w.size() > 1) request["app"] = w[1];
    if (w.size() > 2) request["role"] = w[2];
    if (w.size() > 3) {
      std::string name = w[3];
      if (!name.empty() && name.back() == '*') {
        name.pop_back();
        request["prefix"] = true;
      }
      request["name"] = name;
    }
    if (cmd == "act" && w.size() > 4) request["action"] = w[4];
    if (cmd == "set-value" && w.size() > 4) request["value"] = std::stod(w[4]);
    if (cmd == "edit" && w.size() > 4) {
      request["op"] = w[4];
      request["args"] = std::vector<std::string>(w.begin() + 5, w.end());
    }
    auto r = ask(request);
    if (!r) ADD_FAILURE() << "reader " << cmd << " failed: " << reader().error();
    return r;
  }

  // Waits until the node with that role and name satisfies `ok`; its last record.
  json wait_node(const std::string& role, const std::string& name,
                 const std::function<bool(const json&)>& ok,
                 std::chrono::milliseconds limit = 60s) {
    json last;
    json request{{"cmd", "find"}, {"app", kApp}, {"role", role}, {"timeout", 2}};
    request["name"] = name;
    if (!name.empty() && name.back() == '*') {
      request["name"] = name.substr(0, name.size() - 1);
      request["prefix"] = true;
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      if (auto r = ask(request)) {
        last = *r;
        if (ok(last)) return last;
      }
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return last;
  }

  // The reader listens to the events of kEvents from now on.
  bool listen() { return ask({{"cmd", "listen"}, {"events", kEvents}}).has_value(); }

  // The next event of that type (and, when given, source role, name and detail1) since the
  // last one waited for; none when none came within `limit`.
  std::optional<json> wait_event(json like, std::chrono::milliseconds limit = 20s) {
    json request = std::move(like);
    request["cmd"] = "wait-event";
    request["timeout"] = static_cast<double>(limit.count()) / 1000.0;
    return ask(request, limit + 10s);
  }

  // Whether the program is among the desktop's applications as the reader finds them now.
  bool listed() {
    auto names = ask({{"cmd", "apps"}, {"timeout", 1}}, 10s);
    return names && std::find(names->begin(), names->end(), kApp) != names->end();
  }

  int wtype(const std::vector<std::string>& args) {
    // wtype's keyboard must reach the window before the first key (keys already down at the
    // keyboard's enter are not acted on): a loaded machine needs the longer pause.
    std::vector<std::string> argv{"wtype", "-s", "500"};
    argv.insert(argv.end(), args.begin(), args.end());
    // wtype holds each key down across a round trip to the compositor, which on a busy machine
    // can outlast sway's repeat delay: the window would rightly repeat the key. Nothing here is
    // about repeating.
    rig_->swaymsg({"input", "type:keyboard", "repeat_delay", "60000"});
    auto env = rig_->client_env();
    env.push_back("LC_ALL=C.UTF-8");
    auto c = test_support::spawn(argv, env, rig_->dir(), "wtype" + std::to_string(wtypes_++));
    return c.wait(60000ms);
  }

  e2e::Desktop desktop_;
  std::unique_ptr<e2e::ScreenReader> reader_;
  int readers_ = 0;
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
      wait_node("list item", "HDMI-A-1*", [](const json& n) { return !n.is_null(); }).is_object());
  ASSERT_TRUE(client({"act", kApp, "list item", "HDMI-A-1*", "click"}));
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
  const auto end = std::chrono::steady_clock::now() + 60s;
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
  ASSERT_TRUE(client({"act", kApp, "list item", "HomeNet*", "click"}));
  auto field = wait_node("entry", "password", [](const json& n) { return !n.is_null(); });
  ASSERT_FALSE(field.is_null());
  EXPECT_EQ(field["text"], "");
  // The field takes focus when the network is chosen; what is typed stays out of the tree.
  ASSERT_TRUE(has_state(
      wait_node("entry", "password", [](const json& n) { return has_state(n, "focused"); }),
      "focused"));
  // A Tab after the password: once the focus has left the field, every key typed before it
  // has reached the field, which the connect button, usable now, says too.
  ASSERT_EQ(wtype({"hunter22", "-k", "Tab"}), 0);
  ASSERT_FALSE(has_state(
      wait_node("entry", "password", [](const json& n) { return !has_state(n, "focused"); }),
      "focused"));
  auto connect = client({"find", kApp, "push button", "Connect"});
  ASSERT_TRUE(connect);
  EXPECT_TRUE(has_state(*connect, "sensitive")) << connect->dump();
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
  // The tool runs after the value is shown, once the sound page's read running then has ended
  // (three tool runs, each up to its limit on a busy machine): wait for its call.
  bool set = false;
  const auto end = std::chrono::steady_clock::now() + 60s;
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
  ASSERT_TRUE(client({"--index", "1", "act", kApp, "list item", "Date*", "click"}));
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
  const auto end = std::chrono::steady_clock::now() + 60s;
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
  ASSERT_TRUE(listen()) << reader().error();
  ASSERT_EQ(wtype({"-k", "Tab"}), 0);
  EXPECT_TRUE(wait_event({{"type", "object:state-changed:focused"}, {"detail1", 1}}))
      << reader().error();
  EXPECT_TRUE(wait_event({{"type", "focus:"}})) << reader().error();
}

TEST_F(AccessibilityBridge, AppKeepsDrawingAndAnsweringInputWhenTheAccessibilityBusDies) {
  launch();
  ASSERT_TRUE(client({"act", kApp, "entry", "", "focus"}));
  wait_node("entry", "", [](const json& n) {
    auto s = n["states"];
    return std::find(s.begin(), s.end(), "focused") != s.end();
  });
  pid_t a11y_bus = 0;
  for (pid_t p : talvio::test::child_processes(launcher_.pid))
    if (comm_of(p) == "dbus-daemon") a11y_bus = p;
  ASSERT_GT(a11y_bus, 0);
  ASSERT_EQ(kill(a11y_bus, SIGKILL), 0);
  // The program has noticed before the typing that must still reach it.
  const auto lost = std::chrono::steady_clock::now() + 60s;
  while (program_.err().find("accessibility bus lost") == std::string::npos &&
         std::chrono::steady_clock::now() < lost)
    std::this_thread::sleep_for(20ms);
  ASSERT_NE(program_.err().find("accessibility bus lost"), std::string::npos) << program_.err();

  const std::string before = rig_->dir() + "/before.png";
  ASSERT_TRUE(rig_->screenshot(before));
  ASSERT_EQ(wtype({"blue"}), 0);
  // The typed text filters the home list: the window changes.
  bool changed = false;
  const auto drawn = std::chrono::steady_clock::now() + 60s;
  for (int i = 0; !changed && std::chrono::steady_clock::now() < drawn; ++i) {
    std::this_thread::sleep_for(150ms);
    const std::string now = rig_->dir() + "/after" + std::to_string(i) + ".png";
    if (!rig_->screenshot(now)) continue;
    auto a = test_support::read_png(before), b = test_support::read_png(now);
    changed = a && b && a->pixels != b->pixels;
  }
  EXPECT_TRUE(changed) << "the window did not change after typing";
  EXPECT_LT(program_.wait(0ms), 0) << "the program ended: " << program_.err();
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
  const auto end = std::chrono::steady_clock::now() + 60s;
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
  const auto end = std::chrono::steady_clock::now() + 60s;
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
  // With the calendar open under the date row, the page is longer than the window: its last
  // button is there, below the fold.
  ASSERT_TRUE(client({"--index", "1", "act", kApp, "list item", "Date, *", "click"}));
  auto apply = wait_node("push button", "Apply", [](const json& n) { return n.is_object(); });
  ASSERT_TRUE(apply.is_object());
  EXPECT_FALSE(showing(apply)) << apply.dump();
  EXPECT_TRUE(has_state(apply, "visible")) << apply.dump();
  EXPECT_GE(apply["extents"][1].get<int>(), 800) << apply.dump();
  EXPECT_EQ(apply["actions"][0], "click");
  // A text below the fold is scrolled to through its Text: the time editor's colon, pushed
  // below it once the open calendar reaches the tree.
  auto colon = wait_node("label", ":", [](const json& n) { return n.is_object() && !showing(n); });
  ASSERT_TRUE(colon.is_object());
  EXPECT_FALSE(showing(colon)) << colon.dump();
  auto scrolled = client({"scroll-text", kApp, "label", ":"});
  ASSERT_TRUE(scrolled);
  EXPECT_EQ(*scrolled, true);
  auto shown_colon = wait_node("label", ":", [](const json& n) { return showing(n); });
  EXPECT_TRUE(showing(shown_colon)) << shown_colon.dump();
  EXPECT_TRUE(inside_window(shown_colon)) << shown_colon.dump();

  // Focus asked for a button still out of view brings it into view, and says so.
  ASSERT_TRUE(listen()) << reader().error();
  auto still_below = client({"find", kApp, "push button", "Apply"});
  ASSERT_TRUE(still_below);
  ASSERT_FALSE(showing(*still_below)) << still_below->dump();
  ASSERT_TRUE(client({"grab-focus", kApp, "push button", "Apply"}));
  auto focused = wait_node("push button", "Apply",
                           [](const json& n) { return showing(n) && has_state(n, "focused"); });
  EXPECT_TRUE(showing(focused)) << focused.dump();
  EXPECT_TRUE(has_state(focused, "focused")) << focused.dump();
  EXPECT_TRUE(inside_window(focused)) << focused.dump();
  EXPECT_TRUE(
      wait_event({{"type", "object:state-changed:showing"}, {"name", "Apply"}, {"detail1", 1}}))
      << reader().error();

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

TEST_F(AccessibilityBridge, AppRejoinsWhenAccessibilityIsTurnedOnAndLeavesWhenTurnedOff) {
  launch();
  auto listed_within = [&](bool want) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (listed() != want) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  };
  ASSERT_TRUE(listed_within(true));
  // The accessibility bus goes away, and its launcher with it; a new one starts.
  for (pid_t p : talvio::test::child_processes(launcher_.pid))
    if (comm_of(p) == "dbus-daemon") kill(p, SIGKILL);
  const auto lost = std::chrono::steady_clock::now() + 60s;
  while (program_.err().find("accessibility bus lost") == std::string::npos &&
         std::chrono::steady_clock::now() < lost)
    std::this_thread::sleep_for(50ms);
  ASSERT_NE(program_.err().find("accessibility bus lost"), std::string::npos) << program_.err();
  for (pid_t bus : talvio::test::child_processes(launcher_.pid)) kill(bus, SIGTERM);
  launcher_.signal(SIGTERM);
  launcher_.wait(5000ms);
  launcher_ = test_support::spawn(
      {"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
      {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address(Bus::Session), "HOME=" + rig_->dir(),
       "XDG_RUNTIME_DIR=" + rig_->dir() + "/client-runtime"},
      rig_->dir(), "launcher-again");
  ASSERT_GT(launcher_.pid, 0);
  const auto up = std::chrono::steady_clock::now() + 60s;
  while (session_name_owner("org.a11y.Bus") != launcher_.pid &&
         std::chrono::steady_clock::now() < up)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(session_name_owner("org.a11y.Bus"), launcher_.pid);
  new_reader();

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
      if (!listed()) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  };
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (!listed() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(listed());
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
  const auto gone = std::chrono::steady_clock::now() + 60s;
  while (listed() && std::chrono::steady_clock::now() < gone) std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(listed());
}

// A screen reader's click on a home row: the page it opens is in the tree at once, not when
// something else next wakes the program. The median of five tries is printed (the figure
// depends on the machine; the test asks only that each page comes).
TEST_F(AccessibilityBridge, AClickOnAHomeRowShowsItsPageInTheTreeAtOnce) {
  launch();
  ASSERT_TRUE(client({"find", kApp, "list item", "Sound and Vibration"}));
  ASSERT_TRUE(listen()) << reader().error();
  std::vector<double> took;
  for (int i = 0; i < 5; ++i) {
    auto ms = ask({{"cmd", "act-wait"},
                   {"app", kApp},
                   {"role", "list item"},
                   {"name", "Sound and Vibration"},
                   {"action", "click"},
                   {"event", {{"type", "object:children-changed:add"}, {"role", "frame"}}},
                   {"timeout", 20}});
    ASSERT_TRUE(ms) << reader().error();
    took.push_back(ms->get<double>());
    // It is the page asked for, with its way back.
    ASSERT_TRUE(client({"find", kApp, "label", "Sound and Vibration"}));
    ASSERT_TRUE(ask({{"cmd", "act-wait"},
                     {"app", kApp},
                     {"role", "push button"},
                     {"name", "Back"},
                     {"action", "click"},
                     {"event", {{"type", "object:children-changed:add"}, {"role", "frame"}}},
                     {"timeout", 20}}))
        << reader().error();
    ASSERT_TRUE(client({"find", kApp, "list item", "Sound and Vibration"}));
  }
  std::sort(took.begin(), took.end());
  std::printf("click on a home row to its page in the tree: median %.1f ms (%.1f to %.1f)\n",
              took[2], took.front(), took.back());
}

// The text size is applied on release: set through Value, it is written to the desktop's
// setting and stays when the program reads the setting back.
TEST_F(AccessibilityBridge, TheTextSizeSetThroughValueIsAppliedAndStays) {
  auto& tools = desktop_.tools();
  // Like the real tool: a value that was set is the one read back afterwards.
  tools.install_script("gsettings", R"sh(case "$1" in
  set) echo "$4" > "$FAKE_DIR/setting-$3" ;;
  get) cat "$FAKE_DIR/setting-$3" 2>/dev/null || echo 1.0 ;;
  monitor) exec sleep 120 ;;
esac)sh");
  launch();
  ASSERT_TRUE(client({"act", kApp, "list item", "Accessibility", "click"}));
  auto slider =
      wait_node("slider", "Text scale: 100%", [](const json& n) { return n.contains("value"); });
  ASSERT_TRUE(slider.contains("value")) << client({"all", kApp, "slider"}).value_or(json()).dump();
  ASSERT_TRUE(client({"set-value", kApp, "slider", "Text scale: 100%", "0.3"}));
  const std::vector<std::string> set{"set", "org.gnome.desktop.interface", "text-scaling-factor",
                                     "1.30"};
  auto calls_of = [&](const std::vector<std::string>& what) {
    std::size_t n = 0;
    for (const auto& call : tools.calls("gsettings")) n += call == what;
    return n;
  };
  auto index_of_set = [&]() -> std::optional<std::size_t> {
    const auto calls = tools.calls("gsettings");
    for (std::size_t i = 0; i < calls.size(); ++i)
      if (calls[i] == set) return i;
    return std::nullopt;
  };
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (!index_of_set() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(index_of_set()) << "the text size was never written";
  EXPECT_EQ(calls_of(set), 1u);
  // The program reads the setting again (its next look at the desktop's facts): the value
  // stays.
  const std::vector<std::string> get{"get", "org.gnome.desktop.interface", "text-scaling-factor"};
  auto read_after_set = [&] {
    const auto calls = tools.calls("gsettings");
    for (std::size_t i = *index_of_set() + 1; i < calls.size(); ++i)
      if (calls[i] == get) return true;
    return false;
  };
  const auto reread = std::chrono::steady_clock::now() + 60s;
  while (!read_after_set() && std::chrono::steady_clock::now() < reread)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(read_after_set());
  auto after = wait_node("slider", "Text scale: 130%", [](const json& n) {
    return std::abs(n["value"].get<double>() - 0.3) < 1e-6;
  });
  EXPECT_NEAR(after.value("value", 0.0), 0.3, 1e-6) << after.dump();
}

// A page whose content does not scroll after one whose content does: the window a client holds
// is the same object, and the client is told which widgets went and came.
TEST_F(AccessibilityBridge, TheWindowAClientHoldsStaysTheSameObjectFromPageToPage) {
  launch();
  auto frame =
      ask({{"cmd", "hold"}, {"app", kApp}, {"role", "frame"}, {"as", "window"}, {"timeout", 20}});
  ASSERT_TRUE(frame) << reader().error();
  EXPECT_EQ((*frame)["actions"], json({"scroll up", "scroll down"}));
  ASSERT_TRUE(listen()) << reader().error();
  ASSERT_TRUE(client({"act", kApp, "list item", "Accessibility", "click"}));
  EXPECT_TRUE(wait_event({{"type", "object:children-changed:remove"}, {"role", "frame"}}))
      << reader().error();
  EXPECT_TRUE(wait_event({{"type", "object:children-changed:add"}, {"role", "frame"}}))
      << reader().error();
  ASSERT_TRUE(
      wait_node("slider", "Text scale*", [](const json& n) { return n.is_object(); }).is_object());
  auto held = ask({{"cmd", "held"}, {"as", "window"}});
  ASSERT_TRUE(held) << "the window the client held no longer answers: " << reader().error();
  EXPECT_EQ((*held)["role"], "frame");
  EXPECT_EQ((*held)["actions"], json::array());  // this page does not scroll
  // And back: the same object again, with its scroll actions.
  ASSERT_TRUE(client({"act", kApp, "push button", "Back", "click"}));
  ASSERT_TRUE(client({"find", kApp, "list item", "Wi-Fi"}));
  held = ask({{"cmd", "held"}, {"as", "window"}});
  ASSERT_TRUE(held) << reader().error();
  EXPECT_EQ((*held)["actions"], json({"scroll up", "scroll down"}));
}

// A fake wpctl with several output and input devices: the Sound page is then taller than the
// window at 1280 x 800, its microphone controls below the fold.
void install_audio_devices(talvio::test::FakeTools& tools) {
  std::ifstream fixture(std::string(TALVIO_SOURCE_DIR) +
                        "/tests/fixtures/tools/wpctl/status-several.txt");
  std::stringstream status;
  status << fixture.rdbuf();
  tools.install("wpctl", "Volume: 0.50\n");
  tools.respond("wpctl", {"status"}, status.str());
}

// Tab from the top of the Sound page reaches the microphone's slider, below the fold, and
// scrolls it into view.
TEST_F(AccessibilityBridge, TabFromTheTopOfTheSoundPageReachesTheMicrophoneSliderAndShowsIt) {
  install_audio_devices(desktop_.tools());
  auto keyboard = test_support::VirtualKeyboard::connect(rig_->wayland_display());
  ASSERT_TRUE(keyboard);
  launch({"--screen", "sound"});
  auto mic = wait_node("slider", "Microphone*", [](const json& n) { return n.is_object(); });
  ASSERT_TRUE(mic.is_object()) << client({"all", kApp, "slider"}).value_or(json()).dump();
  ASSERT_FALSE(showing(mic)) << "the microphone slider is on screen already: " << mic.dump();
  const std::string mic_name = mic["name"];
  ASSERT_TRUE(listen()) << reader().error();
  const auto before = desktop_.settled_shot();
  ASSERT_TRUE(before);
  std::string focused;
  for (int tabs = 0; tabs < 40 && focused != mic_name; ++tabs) {
    keyboard->tap(KEY_TAB);
    keyboard->sync();
    auto e = wait_event({{"type", "focus:"}});
    ASSERT_TRUE(e) << "no focus after " << tabs + 1 << " tabs: " << reader().error();
    focused = (*e)["name"];
  }
  ASSERT_EQ(focused, mic_name);
  auto shown = wait_node("slider", mic_name,
                         [](const json& n) { return showing(n) && has_state(n, "focused"); });
  EXPECT_TRUE(showing(shown)) << shown.dump();
  EXPECT_TRUE(inside_window(shown)) << shown.dump();
  // The page was drawn scrolled to it.
  const auto after = desktop_.settled_shot();
  ASSERT_TRUE(after);
  EXPECT_FALSE(e2e::same_top_rows(*before, *after, 200));
}

// Two Bluetooth devices chosen one after the other with the pointer: the second keeps the
// keyboard focus while the first one's panel closes above it and its own opens, and Return
// acts on it, not on the device that took its place in the list.
TEST_F(AccessibilityBridge, FocusStaysOnTheSecondDeviceChosenAsThePanelsMoveAboveIt) {
  auto& tools = desktop_.tools();
  const std::string fixtures =
      std::string(TALVIO_SOURCE_DIR) + "/tests/fixtures/tools/bluetoothctl/";
  auto file = [&](const std::string& name) {
    std::ifstream f(fixtures + name);
    std::stringstream text;
    text << f.rdbuf();
    return text.str();
  };
  tools.install("bluetoothctl");
  tools.respond("bluetoothctl", {"show"}, file("show-powered.txt"));
  tools.respond("bluetoothctl", {"devices"}, file("devices.txt"));
  tools.respond("bluetoothctl", {"devices", "Paired"}, file("devices-paired.txt"));
  tools.respond("bluetoothctl", {"devices", "Connected"}, file("devices-connected.txt"));
  auto keyboard = test_support::VirtualKeyboard::connect(rig_->wayland_display());
  ASSERT_TRUE(keyboard);
  auto pointer = test_support::VirtualPointer::connect(rig_->wayland_display(), 1280, 800);
  ASSERT_TRUE(pointer);
  launch({"--screen", "bluetooth"});
  ASSERT_TRUE(wait_node("list item", "MX Master 3*", [](const json& n) {
                return n.is_object();
              }).is_object());
  // A row is read with its subtitle: the connected headset says it is connected.
  EXPECT_TRUE(client({"find", kApp, "list item", "WH-1000XM4, Connected"}));
  auto all = [&](const std::string& role) { return client({"all", kApp, role}).value_or(json()); };
  // The device rows on screen, in the order shown; the buttons of the chosen device's panel.
  auto rows = [&] {
    json out = json::array();
    for (const auto& r : all("list item"))
      if (showing(r)) out.push_back(r);
    return out;
  };
  auto buttons = [&] { return all("push button").size(); };
  auto row_after = [&](const std::string& name) -> json {
    bool past = false;
    for (const auto& r : rows()) {
      if (past) return r;
      past = r["name"] == name;
    }
    return json();
  };
  auto click = [&](const json& row) {
    const auto& e = row["extents"];
    pointer->move_to(static_cast<std::uint32_t>(e[0].get<int>() + e[2].get<int>() / 2),
                     static_cast<std::uint32_t>(e[1].get<int>() + e[3].get<int>() / 2));
    pointer->click();
    pointer->sync();
  };
  auto wait_focused = [&](const std::string& name) {
    return has_state(
        wait_node("list item", name, [](const json& n) { return has_state(n, "focused"); }),
        "focused");
  };
  const std::size_t no_panel = buttons();
  // The paired devices, at the top, above what a scan adds and removes.
  ASSERT_FALSE(rows().empty());
  const json first = rows()[0];
  click(first);
  ASSERT_TRUE(wait_focused(first["name"]));
  // Its panel opens under it.
  const auto opened = std::chrono::steady_clock::now() + 60s;
  while (buttons() == no_panel && std::chrono::steady_clock::now() < opened)
    std::this_thread::sleep_for(20ms);
  ASSERT_GT(buttons(), no_panel);
  // The device after it, past its panel: choosing it closes the panel above and opens its own.
  const json second = row_after(first["name"]);
  ASSERT_TRUE(second.is_object()) << rows().dump();
  // And a third after it, where a focus left on the second's old place in the tree would land.
  ASSERT_TRUE(row_after(second["name"]).is_object()) << rows().dump();
  click(second);
  EXPECT_TRUE(wait_focused(second["name"])) << rows().dump();
  std::vector<std::string> holding;
  for (const auto& n : all(""))
    if (has_state(n, "focused")) holding.push_back(n["name"]);
  EXPECT_EQ(holding, std::vector<std::string>{second["name"]});
  // Return chooses it again, which closes its panel; no other device's opens.
  keyboard->tap(KEY_ENTER);
  keyboard->sync();
  const auto closed = std::chrono::steady_clock::now() + 60s;
  while (buttons() != no_panel && std::chrono::steady_clock::now() < closed)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(buttons(), no_panel) << all("").dump();
  EXPECT_TRUE(wait_focused(second["name"]));
}

class AccessibilityBridgeOnDemand : public AccessibilityBridge {
 protected:
  AccessibilityBridgeOnDemand() { start_launcher_ = false; }
};

TEST_F(AccessibilityBridgeOnDemand, AppStartsTheAccessibilityBusWhenNoneRunsYet) {
  ASSERT_FALSE(bus_.name_has_owner(Bus::Session, "org.a11y.Bus"));
  launch();
  const auto end = std::chrono::steady_clock::now() + 60s;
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
