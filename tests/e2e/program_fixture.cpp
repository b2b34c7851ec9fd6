/*
 * Runs the program under test inside a throwaway headless sway session for end-to-end tests.
 * Desktop's constructor sets up a temp directory with a home folder, a bus rig and fake tools.
 * start() then brings up the compositor and an optional virtual keyboard and pointer, which
 * launch(), shot(), paste() and the window queries reach through rig_. launch() builds the child's
 * environment from the rig's client variables, an isolated HOME and XDG tree and the bus
 * addresses, then waits for a new window. The destructor escalates from SIGTERM to SIGKILL for a
 * program still running, and free helpers read /proc status fields and compare the top rows of two
 * images.
 */
#include "program_fixture.h"

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace e2e {

using namespace std::chrono_literals;

namespace {

// Sets NAME=VALUE in `env`, replacing an entry of the same name.
void put(std::vector<std::string>& env, const std::string& entry) {
  // The name keeps its trailing '=', so "FOO=1" replaces "FOO=2" but not "FOOBAR=3"; an entry
  // without '=' gives npos + 1 = 0, an empty prefix that matches every entry.
  const auto name = entry.substr(0, entry.find('=') + 1);
  // rfind with position 0 is a prefix test.
  std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
  env.push_back(entry);
}

}  // namespace

Desktop::Desktop(const DesktopOptions& options)
    : options_(options),
      root_(std::make_unique<talvio::test::TempDir>("e2e-desktop")),
      home_(root_->path() / "home"),
      bus_(std::make_unique<talvio::test::BusRig>(
          talvio::test::BusRig::Options{.system_bus = options.system_bus})),
      tools_(std::make_unique<talvio::test::FakeTools>()),
      path_(tools_->first_on_path()) {
  std::filesystem::create_directories(home_);
}

::testing::AssertionResult Desktop::start() {
  const DesktopOptions& options = options_;
  // Without a compositor no rig exists, so dir() falls back to the temp root.
  if (!options.compositor) return ::testing::AssertionSuccess();
  rig_ = test_support::SwayRig::start();
  if (!rig_) return ::testing::AssertionFailure() << "sway did not start";
  // HEADLESS-1 is only resized when the requested size differs from the default kOutputWidth by
  // kOutputHeight.
  if (options.width != kOutputWidth || options.height != kOutputHeight)
    rig_->swaymsg({"output", "HEADLESS-1", "resolution",
                   std::to_string(options.width) + "x" + std::to_string(options.height)});
  if (options.keyboard) {
    keyboard_ = test_support::VirtualKeyboard::connect(rig_->wayland_display());
    if (!keyboard_) return ::testing::AssertionFailure() << "no virtual keyboard";
  }
  if (options.pointer) {
    pointer_ = test_support::VirtualPointer::connect(rig_->wayland_display(), options.width,
                                                     options.height);
    if (!pointer_) return ::testing::AssertionFailure() << "no virtual pointer";
  }
  // Window events are subscribed after the devices connect and before any launch, since launch()
  // waits on next_new_window().
  rig_->subscribe_windows();
  return ::testing::AssertionSuccess();
}

Desktop::~Desktop() {
  // A wait of 0 ms returning below zero means the child has not exited yet; stop() sets pid to -1
  // after a reaped exit, which skips this.
  if (program_.pid > 0 && program_.wait(0ms) < 0) {
    program_.signal(SIGTERM);
    if (program_.wait(5000ms) < 0) {
      program_.signal(SIGKILL);
      program_.wait(2000ms);
    }
  }
}

// The static empty string gives a reference that outlives the call when neither a rig nor a root
// exists.
const std::string& Desktop::dir() const {
  static const std::string none;
  if (rig_) return rig_->dir();
  return root_ ? root_->path().native() : none;
}

std::vector<std::string> Desktop::env(const std::vector<std::string>& extra) const {
  std::vector<std::string> env;
  // Rig variables come first and fixed entries are appended after them; only the extra entries go
  // through put() and replace a same-named one.
  if (rig_) env = rig_->client_env();
  const std::string home = home_.string();
  for (const auto& entry : {
           "HOME=" + home,
           "XDG_CONFIG_HOME=" + home + "/.config",
           "XDG_DATA_HOME=" + home + "/.local/share",
           "XDG_CACHE_HOME=" + home + "/.cache",
           "XDG_STATE_HOME=" + home + "/.local/state",
           "DBUS_SESSION_BUS_ADDRESS=" + bus_->address(talvio::test::Bus::Session),
           "DBUS_SYSTEM_BUS_ADDRESS=" + bus_->address(talvio::test::Bus::System),
           std::string("LANG=C.UTF-8"),
           // The tests judge what the stand-in tools' answers do, not the tools' limits, which a
           // stand-in at the tools' lowered priority can overrun on a busy machine before it even
           // notes its call. A test that sets TALVIO_TEST_TIMES itself replaces this.
           kStandInToolTime,
       })
    env.push_back(entry);
  for (const auto& entry : extra) put(env, entry);
  return env;
}

std::map<std::string, std::string> Desktop::env_map(const std::vector<std::string>& extra) const {
  std::map<std::string, std::string> out;
  // The test's PATH is seeded first and is overwritten by any PATH in env(); for a repeated name
  // the last entry wins.
  if (const char* path = std::getenv("PATH")) out["PATH"] = path;
  for (const auto& entry : env(extra)) {
    const auto eq = entry.find('=');
    out[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return out;
}

::testing::AssertionResult Desktop::launch(const Launch& how) {
  std::vector<std::string> argv = how.argv;
  // A caller's argv is used verbatim and how.args is ignored; otherwise args follow the default
  // executable and --light.
  if (argv.empty()) {
    argv = {TALVIO_EXE, "--light"};
    argv.insert(argv.end(), how.args.begin(), how.args.end());
  }
  std::vector<std::string> extra;
  // Pushed before how.env so a caller's own FENRA_FORCE_SOFTWARE replaces it through put().
  if (how.software) extra.push_back("FENRA_FORCE_SOFTWARE=1");
  extra.insert(extra.end(), how.env.begin(), how.env.end());
  // runs_ names each launch's output, e.g. program0 then program1.
  program_ = test_support::spawn(argv, env(extra), dir(), "program" + std::to_string(runs_++));
  if (program_.pid <= 0) return ::testing::AssertionFailure() << "cannot start " << argv.front();
  if (!rig_->next_new_window(how.limit))
    return ::testing::AssertionFailure() << "no window appeared: " << program_.err();
  return ::testing::AssertionSuccess();
}

int Desktop::stop(std::chrono::milliseconds limit) {
  program_.signal(SIGTERM);
  const int status = program_.wait(limit);
  // The pid stays set after a timeout, so the destructor still escalates to SIGKILL.
  if (status >= 0) program_.pid = -1;
  return status;
}

std::optional<test_support::RgbaImage> Desktop::shot() {
  // shots_ numbers the files in dir(), e.g. shot0.png, shot1.png.
  const std::string png = dir() + "/shot" + std::to_string(shots_++) + ".png";
  if (!rig_->screenshot(png)) return std::nullopt;
  return test_support::read_png(png);
}

std::optional<std::string> Desktop::paste() {
  test_support::Child c = test_support::spawn({"wl-paste", "--no-newline"}, rig_->client_env(),
                                              rig_->dir(), "paste" + std::to_string(pastes_++));
  // A paste still running after 5 s is killed, reaped and reported as no text.
  if (c.wait(5000ms) < 0) {
    c.signal(SIGKILL);
    c.wait(2000ms);
    return std::nullopt;
  }
  return c.out();
}

bool Desktop::shows_window_of(pid_t pid) const {
  const std::string tree = rig_->swaymsg({"-t", "get_tree"});
  const std::string key = "\"pid\": " + std::to_string(pid);
  // The digit check rejects longer pids with the same prefix: pid 12 does not match "\"pid\": 123"
  // but does match "\"pid\": 12,".
  for (auto at = tree.find(key); at != std::string::npos; at = tree.find(key, at + 1)) {
    const auto after = at + key.size();
    if (after == tree.size() || !std::isdigit(static_cast<unsigned char>(tree[after]))) return true;
  }
  return false;
}

bool Desktop::window_of(pid_t pid, bool shown, std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The tree is checked once even with a zero limit, then polled every 20 ms.
    if (shows_window_of(pid) == shown) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::optional<test_support::RgbaImage> Desktop::settled_shot(int rows,
                                                             std::chrono::milliseconds limit) {
  std::optional<test_support::RgbaImage> last;
  const auto end = std::chrono::steady_clock::now() + limit;
  // Returns the first shot whose top rows equal the previous shot; a failed shot keeps the old one
  // as the base. With a 1000 ms limit there are at most about six shots.
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(150ms);
    auto img = shot();
    if (!img) continue;
    if (last && same_top_rows(*img, *last, rows)) return img;
    last = std::move(img);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> process_status_kb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) != 0) continue;
    // strtoull skips the spaces after the colon and stops at " kB", so "VmRSS:    1234 kB" gives
    // 1234; an unreadable file or missing field gives nullopt.
    return std::strtoull(line.c_str() + field.size() + 1, nullptr, 10);
  }
  return std::nullopt;
}

bool same_top_rows(const test_support::RgbaImage& a, const test_support::RgbaImage& b, int rows) {
  if (a.width != b.width || a.height != b.height) return false;
  // A negative or too-large count compares the whole image; at 4 bytes per pixel, 10 rows at width
  // 800 compare 32000 bytes.
  if (rows < 0 || rows > a.height) rows = a.height;
  return std::equal(a.pixels.begin(), a.pixels.begin() + std::ptrdiff_t(rows) * a.width * 4,
                    b.pixels.begin());
}

}  // namespace e2e
