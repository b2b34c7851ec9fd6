// The real program under a private headless sway with fake tools first on PATH, whose calls are
// held until the test lets them go on, its pages visited again and again with a synthetic mouse: a
// change the user makes afterwards reaches its tool without waiting behind the reads the visits
// asked for, the visits leave no pile of reads behind, taps on a device being set leave one choice
// waiting, a mute tapped after them lands on the device chosen last, a change made just before
// the window closes (a mute, a Bluetooth device forgotten or disconnected) is still made, with
// the window off the screen, and a start while it is being made waits for it and then opens a
// window of its own, so that its changes come after. Where rows and buttons are is learnt
// from the same view and layout code the program draws with, at the output's size.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/msg.h"
#include "app/state.h"
#include "fenra/translations.h"
#include "laid_out_view.h"
#include "program_fixture.h"
#include "support/picture.h"
#include "support/process.h"
#include "support/temp_env.h"
#include "ui/view.h"

namespace {

using namespace std::chrono_literals;
using talvio::Msg;
using talvio::Page;
using talvio::State;
using test_support::RgbaImage;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kWidth = 1280, kHeight = 800;
// The top of the window, where a page's title is: it tells which page is shown.
constexpr int kHeaderRows = 48;

// The interactive widgets of the state's view, laid out at the output's size.
std::vector<fenra::HitRegion> hit_regions(const State& state) {
  fenra::set_current_locale("en");
  return e2e::laid_out(talvio::view(state), kWidth, kHeight).hit_regions;
}

// Where the page is opened from the home page, its list narrowed by a search for `query`, and
// where the tap goes back home from it.
struct PageWay {
  std::string query;
  fenra::Rect search;  // the home page's search field
  fenra::Rect row;     // the page's row on the narrowed home page
  fenra::Rect back;    // on the page
};

std::optional<PageWay> way_to(Page page, std::string query) {
  State home;
  std::optional<fenra::Rect> search;
  for (const auto& r : hit_regions(home))
    if (std::holds_alternative<fenra::Interaction::TextEdit>(r.interaction.kind)) search = r.rect;
  home.search = query;
  const auto row = e2e::region_sending(hit_regions(home), [page](const Msg& m) {
    auto* nav = std::get_if<Msg::Navigate>(&m.value);
    return nav && nav->page == page;
  });
  State on_page;
  on_page.page = page;
  const auto back = e2e::region_sending(hit_regions(on_page), [](const Msg& m) {
    return std::holds_alternative<Msg::GoHome>(m.value);
  });
  if (!search || !row || !back) return std::nullopt;
  return PageWay{std::move(query), *search, *row, *back};
}

// The key of each lower-case letter, for typing a search.
std::uint32_t letter_key(char c) {
  static constexpr std::uint32_t kKeys[] = {
      KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
      KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
  return kKeys[c - 'a'];
}

bool same_pixels(const RgbaImage& a, const RgbaImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

bool one_colour(const RgbaImage& image) {
  const auto& p = image.pixels;
  for (std::size_t i = 4; i + 4 <= p.size(); i += 4)
    if (!std::equal(p.begin() + i, p.begin() + i + 4, p.begin())) return false;
  return true;
}

bool is_set_mute(const std::vector<std::string>& call) {
  return !call.empty() && call[0] == "set-mute";
}

bool is_set_default(const std::vector<std::string>& call) {
  return !call.empty() && call[0] == "set-default";
}

// A change's tool held until the test lets it go may run long past the window's close: the
// tool and the end of the run, which waits for it, are given a minute each, so that neither
// limit decides a verdict on a busy machine.
const std::string kHeldChangeTimes = "TALVIO_TEST_TIMES=tool-least=60000 worker-end=60000";

// A tool's calls, each its argument list.
using Calls = std::vector<std::vector<std::string>>;

// The calls as one line, each its first and last argument ("status, set-default 52, set-mute 1").
std::string ran(const Calls& calls) {
  std::string out;
  for (const auto& call : calls) {
    if (!out.empty()) out += ", ";
    out += call.empty() ? "(none)" : call.size() == 1 ? call[0] : call.front() + " " + call.back();
  }
  return out;
}

// What the audio tool lists: three output devices, the first the default, and one input.
constexpr const char* kDeviceListing = R"(Audio
 ├─ Sinks:
 │  *   47. Speaker                            [vol: 0.50]
 │      52. USB Headset                        [vol: 0.50]
 │      79. Headphones                         [vol: 0.50]
 │
 ├─ Sources:
 │  *   50. Microphone                         [vol: 0.50]
)";

// The sound page once the tool has listed the devices.
State sound_page_listed() {
  State s;
  s.page = Page::Sound;
  s.sinks = {{"Speaker", 47, true}, {"USB Headset", 52, false}, {"Headphones", 79, false}};
  s.sources = {{"Microphone", 50, true}};
  return s;
}

// Where the widget sending `wanted` is on the listed sound page.
std::optional<fenra::Rect> on_sound_page(const std::function<bool(const Msg&)>& wanted) {
  return e2e::region_sending(hit_regions(sound_page_listed()), wanted);
}

std::optional<fenra::Rect> output_row(std::uint32_t id) {
  return on_sound_page([id](const Msg& m) {
    const auto* set = std::get_if<Msg::SetDefaultSink>(&m.value);
    return set && set->id == id;
  });
}

std::optional<fenra::Rect> mute_switch() {
  return on_sound_page(
      [](const Msg& m) { return std::holds_alternative<Msg::ToggleMute>(m.value); });
}

// The shell lines of a fake tool's call that waits until the test lets it go on
// (release(`name`)): a tool held there is still running whatever the machine's speed, so what
// the test does meanwhile comes while it runs. The wait ends after two minutes at most, so that a
// test that fails before it lets go never leaves the tool waiting for good.
std::string until_released(const std::string& name = "go") {
  return "n=0; while [ ! -e \"$FAKE_DIR/" + name +
         "\" ] && [ $n -lt 6000 ]; do sleep 0.02; n=$((n+1)); done";
}

// Which calls of the fake audio tool wait until the test lets them go on.
enum class Held {
  Reads,     // the listing and the volumes: a read on the lane runs until released
  Defaults,  // a new default device; the listing waits until "listing" is released
};

// A fake audio tool listing kDeviceListing, whose `held` calls wait until released; the
// others answer at once.
std::string held_wpctl(Held held) {
  const bool reads = held == Held::Reads;
  const std::string listing = until_released(reads ? "go" : "listing") + "; ";
  const std::string volume = reads ? until_released() + "; " : "";
  const std::string set_default = reads ? "" : until_released() + "; ";
  return "case \"$1\" in\n  status) " + listing + "cat <<'LIST'\n" + kDeviceListing +
         "LIST\n  ;;\n  get-volume) " + volume + "echo \"Volume: 0.50\" ;;\n  set-default) " +
         set_default + ": ;;\nesac\n";
}

// A fake audio tool that keeps what it was told: which output device is the default (47 at
// first), which devices are muted, each with a volume of its own (the headphones' 0.80, the
// others' 0.50). A new default device waits until released, the listing until "listing" is.
std::string stateful_wpctl() {
  return std::string(R"(d="$FAKE_DIR"
sink=$(cat "$d/sink" 2>/dev/null || echo 47)
case "$1" in
  status)
    )") + until_released("listing") +
         R"(
    printf 'Audio\n ├─ Sinks:\n'
    for dev in "47 Speaker" "52 USB Headset" "79 Headphones"; do
      id=${dev%% *}; mark=' '; [ "$id" = "$sink" ] && mark='*'
      printf ' │  %s   %s. %s  [vol: 0.50]\n' "$mark" "$id" "${dev#* }"
    done
    printf ' │\n ├─ Sources:\n │  *   50. Microphone  [vol: 0.50]\n' ;;
  get-volume)
    volume=0.50; muted=
    if [ "$2" = @DEFAULT_AUDIO_SINK@ ]; then
      [ "$sink" = 79 ] && volume=0.80
      [ -e "$d/muted.$sink" ] && muted=" [MUTED]"
    fi
    echo "Volume: $volume$muted" ;;
  set-default) )" +
         until_released() + R"(; echo "$2" > "$d/sink" ;;
  set-mute)
    if [ "$2" = @DEFAULT_AUDIO_SINK@ ]; then
      if [ "$3" = 1 ]; then : > "$d/muted.$sink"; else rm -f "$d/muted.$sink"; fi
    fi ;;
esac
)";
}

class PageVisitsWindow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(desktop_.start()); }

  void TearDown() override {
    if (desktop_.running()) {
      EXPECT_EQ(desktop_.stop(), 0) << program_.err();
    }
    // Fake tools told to hang note their process ids; none may outlive the test.
    for (pid_t pid : pids_of("hanging")) ::kill(pid, SIGKILL);
  }

  // Starts the program (with the environment entries `env`) and narrows its home page to the
  // page's row; the top of the home page as it is drawn then.
  ::testing::AssertionResult launch(const PageWay& way, std::vector<std::string> env = {}) {
    if (!desktop_.launch({.env = std::move(env)}))
      return ::testing::AssertionFailure() << program_.err();
    park_pointer();
    const auto before = desktop_.settled_shot();
    if (!before) return ::testing::AssertionFailure() << "no frame";
    tap(way.search);
    auto& keyboard = desktop_.keyboard();
    for (char c : way.query) keyboard.tap(letter_key(c));
    keyboard.sync();
    // The narrowed list is drawn once the window has settled on something new.
    std::optional<RgbaImage> narrowed;
    const auto end = Clock::now() + 10000ms;
    while (Clock::now() < end && !(narrowed && !same_pixels(*narrowed, *before)))
      narrowed = desktop_.settled_shot();
    if (!narrowed || same_pixels(*narrowed, *before))
      return ::testing::AssertionFailure() << "the search did not narrow the home page";
    home_ = header_shot();
    if (!home_) return ::testing::AssertionFailure() << "no screenshot of the home page";
    return ::testing::AssertionSuccess();
  }

  void park_pointer() { desktop_.pointer().move_to(kWidth - 4, kHeight - 4); }

  void tap(const fenra::Rect& r) {
    auto& pointer = desktop_.pointer();
    pointer.move_to(static_cast<std::uint32_t>(r.x + r.width / 2),
                    static_cast<std::uint32_t>(r.y + r.height / 2));
    pointer.click();
    pointer.sync();
    park_pointer();
  }

  // Starts the program on the sound page. Its tool runs are given a minute at least: a call
  // held until release() must not meet the tool's limit first.
  ::testing::AssertionResult launch_on_sound_page(
      const std::string& times = e2e::kStandInToolTime) {
    if (!desktop_.launch({.args = {"--screen", "sound"}, .env = {times}}))
      return ::testing::AssertionFailure() << program_.err();
    park_pointer();
    return ::testing::AssertionSuccess();
  }

  // The changes the audio tool was asked for so far (new default devices and mutes), in order.
  Calls changes_made() const {
    Calls changes;
    for (auto& call : tools_.calls("wpctl"))
      if (is_set_default(call) || is_set_mute(call)) changes.push_back(std::move(call));
    return changes;
  }

  // Waits until the audio tool has been asked for `count` changes at least.
  bool changes_started(std::size_t count, std::chrono::milliseconds limit = 60000ms) const {
    const auto end = Clock::now() + limit;
    while (changes_made().size() < count && Clock::now() < end) std::this_thread::sleep_for(20ms);
    return changes_made().size() >= count;
  }

  // Waits until the fake tool has been called with `args`.
  bool called(const std::string& tool, const std::vector<std::string>& args,
              std::chrono::milliseconds limit = 20000ms) const {
    auto seen = [&] {
      const auto calls = tools_.calls(tool);
      return std::find(calls.begin(), calls.end(), args) != calls.end();
    };
    const auto end = Clock::now() + limit;
    while (!seen() && Clock::now() < end) std::this_thread::sleep_for(20ms);
    return seen();
  }

  // Lets the fake tools' calls held at until_released(`name`) go on; later calls no longer wait.
  void release(const std::string& name = "go") {
    talvio::test::write_file(tools_.bin_dir() / name, "\n");
  }

  // Starts the program on the sound page and waits until it lists the audio devices (its
  // listing held at until_released("listing")): until then the device row `row` shows the page
  // without them, once the window has settled.
  ::testing::AssertionResult launch_on_listed_sound_page(
      const fenra::Rect& row, const std::string& times = e2e::kStandInToolTime) {
    if (auto launched = launch_on_sound_page(times); !launched) return launched;
    if (!called("wpctl", {"status"})) return ::testing::AssertionFailure() << "no device listing";
    if (!desktop_.settled_shot()) return ::testing::AssertionFailure() << "no settled window";
    const auto unlisted = shot_of(row);
    if (!unlisted) return ::testing::AssertionFailure() << "no screenshot of the row";
    release("listing");
    if (!changes_from(row, *unlisted, 30000ms))
      return ::testing::AssertionFailure() << "the devices were not listed";
    return ::testing::AssertionSuccess();
  }

  // Waits until the program, its window closed, has begun to end its run. The run notes that it
  // ends cleanly and then, at once, ends every tool it does not keep running: a change's tool
  // let go from then on has seen the close.
  bool closing(std::chrono::milliseconds limit = 20000ms) {
    const auto session = desktop_.state_home() / "talvio-settings" / "session.json";
    const std::string clean = "\"clean_exit\":true,\"pid\":" + std::to_string(program_.pid) + "}";
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      const auto text = talvio::test::read_file(session);
      if (text && text->find(clean) != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // Starts the program again, drawing in software, beside the one the fixture started.
  test_support::Child start_again(std::vector<std::string> args, const std::string& times) {
    args.insert(args.begin(), TALVIO_EXE);
    return test_support::spawn(args, desktop_.env({"FENRA_FORCE_SOFTWARE=1", times}),
                               desktop_.dir(), "second");
  }

  // Waits until a start says that it waits for a closing run to give the program's name up.
  static bool waits_for_the_closing_run(const test_support::Child& start,
                                        std::chrono::milliseconds limit) {
    const auto waiting = [&] {
      return start.out().find("waits for the program's name") != std::string::npos;
    };
    for (const auto end = Clock::now() + limit; !waiting() && Clock::now() < end;)
      std::this_thread::sleep_for(20ms);
    return waiting();
  }

  // Taps a row and waits until the row is drawn anew: the tap has been taken in.
  ::testing::AssertionResult tap_taken(const fenra::Rect& r) {
    const auto before = shot_of(r);
    if (!before) return ::testing::AssertionFailure() << "no screenshot of the row";
    tap(r);
    if (!changes_from(r, *before))
      return ::testing::AssertionFailure() << "the row did not answer the tap";
    return ::testing::AssertionSuccess();
  }

  // The output within the rectangle.
  std::optional<RgbaImage> shot_of(const fenra::Rect& r) {
    const std::string png = desktop_.dir() + "/part" + std::to_string(shots_++) + ".png";
    const auto at = [](float v) { return std::to_string(static_cast<int>(v)); };
    if (!desktop_.rig().screenshot(
            png, at(r.x) + "," + at(r.y) + " " + at(r.width) + "x" + at(r.height)))
      return std::nullopt;
    return test_support::read_png(png);
  }

  // Waits until the rectangle shows something other than `before`; when it did.
  std::optional<Clock::time_point> changes_from(const fenra::Rect& r, const RgbaImage& before,
                                                std::chrono::milliseconds limit = 10000ms) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      const auto now = shot_of(r);
      if (now && !same_pixels(*now, before)) return Clock::now();
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  // Waits until the rectangle holds more than one colour: something is drawn there. What a read
  // or a sweep brings in may take long on a busy machine.
  bool drawn_in(const fenra::Rect& r, std::chrono::milliseconds limit = 30000ms) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      const auto now = shot_of(r);
      if (now && !one_colour(*now)) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // The top rows of the output alone: much quicker than a screenshot of the whole output.
  std::optional<RgbaImage> header_shot() {
    const std::string png = desktop_.dir() + "/header" + std::to_string(shots_++) + ".png";
    if (!desktop_.rig().screenshot(
            png, "0,0 " + std::to_string(kWidth) + "x" + std::to_string(kHeaderRows)))
      return std::nullopt;
    return test_support::read_png(png);
  }

  // Waits until the top of the window shows the home page (`home` true) or another page.
  bool showing_home(bool home, std::chrono::milliseconds limit = 10000ms) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      const auto shot = header_shot();
      if (shot && same_pixels(*shot, *home_) == home) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // Opens the page from the home page, waiting until it shows.
  ::testing::AssertionResult enter(const PageWay& way) {
    tap(way.row);
    if (!showing_home(false)) return ::testing::AssertionFailure() << "the page did not open";
    return ::testing::AssertionSuccess();
  }

  // Opens the page and goes back home `times` times, each step waited for on screen.
  ::testing::AssertionResult visit(const PageWay& way, int times) {
    for (int i = 0; i < times; ++i) {
      if (auto entered = enter(way); !entered) return entered << " on visit " << i + 1;
      tap(way.back);
      if (!showing_home(true))
        return ::testing::AssertionFailure()
               << "the home page did not come back on visit " << i + 1;
    }
    return ::testing::AssertionSuccess();
  }

  // The process ids a fake tool noted in $FAKE_DIR/<name>.pids.
  std::vector<pid_t> pids_of(const std::string& name) const {
    std::vector<pid_t> out;
    std::ifstream in(tools_.bin_dir() / (name + ".pids"));
    for (pid_t pid; in >> pid;) out.push_back(pid);
    return out;
  }

  e2e::Desktop desktop_{{.pointer = true, .keyboard = true}};
  talvio::test::FakeTools& tools_ = desktop_.tools();
  test_support::Child& program_ = desktop_.program();
  std::optional<RgbaImage> home_;
  int shots_ = 0;
};

TEST_F(PageVisitsWindow, AMuteTappedAfterManySoundPageVisitsReachesTheToolWithinOneRead) {
  // The page's read (the device list, then both volumes) runs until released: every visit comes
  // while the first one's read runs, and leaves a read of its own waiting behind it.
  tools_.install_script("wpctl", held_wpctl(Held::Reads));
  const auto sound = way_to(Page::Sound, "sound");
  ASSERT_TRUE(sound) << "no search field, sound page row or way back";
  State on_page;
  on_page.page = Page::Sound;
  const auto mute = e2e::region_sending(hit_regions(on_page), [](const Msg& m) {
    return std::holds_alternative<Msg::ToggleMute>(m.value);
  });
  ASSERT_TRUE(mute) << "no mute switch on the sound page";
  ASSERT_TRUE(launch(*sound, {e2e::kStandInToolTime}));

  ASSERT_TRUE(visit(*sound, 10));
  ASSERT_TRUE(enter(*sound));
  const auto unmuted = shot_of(*mute);
  ASSERT_TRUE(unmuted);
  tap(*mute);
  // The tap has been taken in once the switch is drawn anew, with the first read still held.
  ASSERT_TRUE(changes_from(*mute, *unmuted)) << "the switch did not answer the tap";
  const auto at_tap = tools_.calls("wpctl").size();
  ASSERT_GE(at_tap, 1u) << "the visits read nothing";
  release();
  auto set_mute_at = [&]() -> std::optional<std::size_t> {
    const auto calls = tools_.calls("wpctl");
    const auto it = std::find_if(calls.begin(), calls.end(), is_set_mute);
    if (it == calls.end()) return std::nullopt;
    return static_cast<std::size_t>(it - calls.begin());
  };
  const auto give_up = Clock::now() + 60000ms;
  while (!set_mute_at() && Clock::now() < give_up) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(set_mute_at()) << "no set-mute a minute after the reads were let go";
  const auto calls = tools_.calls("wpctl");
  const auto mute_at = *set_mute_at();
  EXPECT_EQ(calls[mute_at], (std::vector<std::string>{"set-mute", "@DEFAULT_AUDIO_SINK@", "1"}));
  ASSERT_GE(mute_at, at_tap) << "the set-mute ran beside the read held at the tap";
  // Between the tap and the set-mute only the rest of the read running at the tap: its two
  // volumes, never a read the visits left waiting.
  const Calls between(calls.begin() + static_cast<std::ptrdiff_t>(at_tap),
                      calls.begin() + static_cast<std::ptrdiff_t>(mute_at));
  RecordProperty("calls_between_tap_and_set_mute", ran(between));
  EXPECT_LE(between.size(), 2u) << ran(between);
  EXPECT_TRUE(std::all_of(between.begin(), between.end(), [](const auto& call) {
    return call[0] == "get-volume";
  })) << ran(between);
  // The read the visits left waiting runs after it: the mute went ahead of it.
  auto listed_after_mute = [&] {
    const auto now = tools_.calls("wpctl");
    return std::any_of(now.begin() + static_cast<std::ptrdiff_t>(mute_at), now.end(),
                       [](const auto& call) { return call[0] == "status"; });
  };
  const auto end = Clock::now() + 60000ms;
  while (!listed_after_mute() && Clock::now() < end) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(listed_after_mute()) << "no read was waiting behind the one running at the tap";
}

TEST_F(PageVisitsWindow, TapsOnOutputDevicesWhileOneIsBeingSetLeaveOneWaitingAndAMuteGoesNext) {
  // A new default device is set only once released: the nine taps after the first and the mute
  // all come while the first tap's device is being set.
  tools_.install_script("wpctl", held_wpctl(Held::Defaults));
  const auto usb = output_row(52), headphones = output_row(79);
  const auto mute = mute_switch();
  ASSERT_TRUE(usb && headphones && mute) << "no device rows or mute switch on the sound page";
  ASSERT_TRUE(launch_on_listed_sound_page(*usb));

  ASSERT_TRUE(tap_taken(*usb));
  ASSERT_TRUE(changes_started(1))
      << "the first device tapped was not being set; the audio tool ran "
      << ran(tools_.calls("wpctl"));
  for (int i = 1; i < 10; ++i) ASSERT_TRUE(tap_taken(i % 2 == 0 ? *usb : *headphones)) << i + 1;
  const auto unmuted = shot_of(*mute);
  ASSERT_TRUE(unmuted);
  tap(*mute);
  ASSERT_TRUE(changes_from(*mute, *unmuted)) << "the switch did not answer the tap";
  ASSERT_EQ(changes_made(), (Calls{{"set-default", "52"}}));
  release();

  ASSERT_TRUE(changes_started(3)) << "fewer than three changes a minute after the release: "
                                  << ran(changes_made());
  const auto changes = changes_made();
  RecordProperty("changes_run", ran(changes));
  // The first tap's device, then only the last one's: the eight taps between left nothing
  // behind. The mute comes after them both, so it lands on the device chosen last.
  EXPECT_EQ(changes, (Calls{{"set-default", "52"},
                            {"set-default", "79"},
                            {"set-mute", "@DEFAULT_AUDIO_SINK@", "1"}}))
      << ran(changes);
}

TEST_F(PageVisitsWindow, AMuteTappedAfterTwoOutputDevicesMutesTheLastAndStaysShown) {
  // A new default device is set only once released: the second device and the mute are tapped
  // while the first is being set.
  tools_.install_script("wpctl", stateful_wpctl());
  const auto usb = output_row(52), headphones = output_row(79);
  const auto mute = mute_switch();
  // The output's volume: the page's first slider.
  std::optional<fenra::Rect> volume;
  for (const auto& r : hit_regions(sound_page_listed()))
    if (!volume && std::holds_alternative<fenra::Interaction::Slider>(r.interaction.kind))
      volume = r.rect;
  ASSERT_TRUE(usb && headphones && mute && volume) << "no device rows, mute switch or volume";
  ASSERT_TRUE(launch_on_listed_sound_page(*usb));
  const auto unmuted = shot_of(*mute);
  const auto speaker_volume = shot_of(*volume);
  ASSERT_TRUE(unmuted && speaker_volume);

  ASSERT_TRUE(tap_taken(*usb));
  ASSERT_TRUE(changes_started(1))
      << "the first device tapped was not being set; the audio tool ran "
      << ran(tools_.calls("wpctl"));
  ASSERT_TRUE(tap_taken(*headphones));
  tap(*mute);
  ASSERT_TRUE(changes_from(*mute, *unmuted)) << "the switch did not answer the tap";
  ASSERT_TRUE(desktop_.settled_shot());
  const auto muted = shot_of(*mute);
  ASSERT_TRUE(muted);
  ASSERT_EQ(changes_made(), (Calls{{"set-default", "52"}}));
  release();
  // The headphones' own volume shows once a read made after they became the default has been
  // taken in; the mute switch is drawn in that same frame.
  const auto read_in = changes_from(*volume, *speaker_volume, 30000ms);
  ASSERT_TRUE(read_in) << "no listing of the headphones as the default was taken in";
  ASSERT_TRUE(desktop_.settled_shot());
  const auto shown = shot_of(*mute);
  ASSERT_TRUE(shown);

  const auto changes = changes_made();
  const bool shows_muted = same_pixels(*shown, *muted);
  RecordProperty("changes_run", ran(changes));
  RecordProperty("switch_at_the_end", shows_muted ? "Muted" : "no longer Muted");
  EXPECT_EQ(changes, (Calls{{"set-default", "52"},
                            {"set-default", "79"},
                            {"set-mute", "@DEFAULT_AUDIO_SINK@", "1"}}))
      << ran(changes);
  EXPECT_TRUE(std::filesystem::exists(tools_.bin_dir() / "muted.79"))
      << "the headphones play on unmuted";
  EXPECT_FALSE(std::filesystem::exists(tools_.bin_dir() / "muted.52"))
      << "the mute landed on the USB headset";
  EXPECT_TRUE(shows_muted) << "the switch no longer shows the mute";
}

TEST_F(PageVisitsWindow, ATestTimePastItsBoundStillLetsTheSoundPageListItsDevices) {
  // A tool run's least time as large as the number can be: taken as the hour it is bounded to,
  // so no tool's deadline overflows and the tools still run.
  tools_.install_script("wpctl", held_wpctl(Held::Defaults));
  const auto usb = output_row(52);
  ASSERT_TRUE(usb) << "no device row";
  ASSERT_TRUE(
      launch_on_listed_sound_page(*usb, "TALVIO_TEST_TIMES=tool-least=9223372036854775807"));
  // The run says once that it takes test times, and which.
  const std::string out = program_.out();
  const std::string line =
      "TALVIO_TEST_TIMES is set, times for tests only (milliseconds, at most 3600000): "
      "tool-least=3600000";
  const auto first = out.find(line);
  EXPECT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("TALVIO_TEST_TIMES", first + 1), std::string::npos) << out;
}

TEST_F(PageVisitsWindow, AMuteTappedJustBeforeTheWindowClosesStillReachesTheTool) {
  // The sound page's read runs until the close ends it: the window closes while it runs, with the
  // mute behind it.
  tools_.install_script("wpctl", held_wpctl(Held::Reads));
  const auto mute = mute_switch();
  ASSERT_TRUE(mute) << "no mute switch on the sound page";
  ASSERT_TRUE(launch_on_sound_page());
  ASSERT_TRUE(drawn_in(*mute)) << "the sound page was not drawn";
  ASSERT_TRUE(desktop_.settled_shot()) << "the window did not settle";
  const auto unmuted = shot_of(*mute);
  ASSERT_TRUE(unmuted);
  const auto read_end = Clock::now() + 10000ms;
  while (tools_.calls("wpctl").empty() && Clock::now() < read_end)
    std::this_thread::sleep_for(20ms);
  ASSERT_FALSE(tools_.calls("wpctl").empty()) << "the sound page read nothing";
  tap(*mute);
  const auto delivered = changes_from(*mute, *unmuted);
  ASSERT_TRUE(delivered) << "the switch did not answer the tap";
  ASSERT_EQ(changes_made(), Calls{}) << "the mute went ahead of the read running";
  desktop_.rig().swaymsg({"[app_id=talvio-settings]", "kill"});
  const int status = program_.wait(20000ms);
  const auto ended =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *delivered);
  RecordProperty("delivered_to_exit_ms", static_cast<int>(ended.count()));
  ASSERT_EQ(status, 0) << program_.err();
  const auto calls = tools_.calls("wpctl");
  ASSERT_FALSE(calls.empty());
  // Made before the program ended, and nothing read after it.
  EXPECT_EQ(calls.back(), (std::vector<std::string>{"set-mute", "@DEFAULT_AUDIO_SINK@", "1"}))
      << calls.size() << " calls";
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), is_set_mute), 1);
}

namespace {

// A paired and connected Bluetooth headset.
constexpr const char* kHeadset = "5C:F3:70:8B:2C:11";

// Where things are on the Bluetooth page with the headset listed, and chosen or not.
std::vector<fenra::HitRegion> headset_page(bool chosen) {
  State s;
  s.page = Page::Bluetooth;
  s.bluetooth_powered = true;
  s.bt_devices = {{kHeadset, "Headset", "", true, true}};
  if (chosen) s.selected_bt_address = kHeadset;
  return hit_regions(s);
}

// Where the rescan button is once the headset is listed: below the headset's row. Until the
// page's first listing it is drawn in the row's place, so a row that is drawn does not yet show
// that the headset is listed; this place being drawn does.
std::optional<fenra::Rect> rescan_below_headset() {
  return e2e::region_sending(headset_page(false), [](const Msg& m) {
    return std::holds_alternative<Msg::RescanBluetooth>(m.value);
  });
}

// The fake Bluetooth tool's scan: it finds nothing and runs on until the program ends it. The
// page, once it lists the headset, then changes only at the test's taps: a scan's end would
// redraw what lies below the headset's row, where its buttons come.
std::string held_scan() {
  return "  --timeout) echo $$ >> \"$FAKE_DIR/hanging.pids\"; " + until_released("scan") + " ;;\n";
}

}  // namespace

TEST_F(PageVisitsWindow, ADeviceForgottenOrDisconnectedJustBeforeTheWindowClosesStillIs) {
  // A headset, paired and connected; forgetting or disconnecting it goes on only once released,
  // which comes after the close: the window closes while the tool runs.
  tools_.install_script("bluetoothctl", std::string(R"(case "$1" in
  show) echo "Powered: yes" ;;
  devices) echo "Device )") + kHeadset + R"( Headset" ;;
  disconnect|remove) )" + until_released() + R"(; echo "$*" >> "$FAKE_DIR/finished" ;;
)" + held_scan() + "esac\n");
  const auto row = e2e::region_sending(headset_page(false), [](const Msg& m) {
    return std::holds_alternative<Msg::SelectBtDevice>(m.value);
  });
  const auto rescan = rescan_below_headset();
  ASSERT_TRUE(row && rescan) << "no row for the headset, or no rescan button below it";
  const auto finished = tools_.bin_dir() / "finished";
  const struct {
    const char* call;
    std::function<bool(const Msg&)> button;
  } kCases[] = {
      {"remove", [](const Msg& m) { return std::holds_alternative<Msg::RemoveBtDevice>(m.value); }},
      {"disconnect",
       [](const Msg& m) { return std::holds_alternative<Msg::DisconnectBtDevice>(m.value); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.call);
    std::filesystem::remove(finished);
    std::filesystem::remove(tools_.bin_dir() / "go");
    const auto button = e2e::region_sending(headset_page(true), c.button);
    ASSERT_TRUE(button) << "no button for it once the headset is chosen";
    ASSERT_TRUE(desktop_.launch({.args = {"--screen", "bluetooth"}, .env = {kHeldChangeTimes}}))
        << program_.err();
    park_pointer();
    // Listed once the sweep has read that Bluetooth is on, after the facts it reads before.
    ASSERT_TRUE(drawn_in(*rescan, 60000ms)) << "the headset was not listed";
    const auto no_buttons = shot_of(*button);
    ASSERT_TRUE(no_buttons);
    tap(*row);
    ASSERT_TRUE(changes_from(*button, *no_buttons)) << "choosing the headset showed no button";
    const auto before = shot_of(*row);
    ASSERT_TRUE(before);
    tap(*button);
    // The page shows the change made: the row goes, or says the headset is no longer connected.
    const auto delivered = changes_from(*row, *before);
    ASSERT_TRUE(delivered) << "the row did not answer the tap";
    ASSERT_TRUE(called("bluetoothctl", {c.call, kHeadset})) << "the tool was not asked for it";
    desktop_.rig().swaymsg({"[app_id=talvio-settings]", "kill"});
    ASSERT_TRUE(closing()) << "the run did not end after the window's close";
    release();
    const int status = program_.wait(20000ms);
    RecordProperty(std::string(c.call) + "_delivered_to_exit_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        Clock::now() - *delivered)
                                        .count()));
    ASSERT_EQ(status, 0) << program_.err();
    EXPECT_EQ(talvio::test::read_file(finished), std::string(c.call) + " " + kHeadset + "\n");
  }
}

TEST_F(PageVisitsWindow, AStartWhileTheClosedWindowForgetsADeviceWaitsAndThenOpensItsOwnWindow) {
  // Forgetting the headset ends only once the test lets it; the tool notes its process and,
  // at its end, its arguments.
  tools_.install_script("bluetoothctl", std::string(R"(case "$1" in
  show) echo "Powered: yes" ;;
  devices) echo "Device )") + kHeadset + R"( Headset" ;;
  remove) echo $$ > "$FAKE_DIR/remove.pid"; )" +
                                            until_released() + R"(
    echo "$*" >> "$FAKE_DIR/finished" ;;
)" + held_scan() + "esac\n");
  // The text-size monitor runs until the run's end kills it, right after the loop has ended.
  tools_.install_script("gsettings", R"(case "$1" in
  monitor) echo $$ > "$FAKE_DIR/monitor.pid"; echo $$ >> "$FAKE_DIR/hanging.pids"; exec sleep 600 ;;
esac
)");
  const auto finished = tools_.bin_dir() / "finished";
  const std::string times = kHeldChangeTimes;
  // Tools run at a lowered priority, which on a busy machine leaves them little time: every
  // wait here is for an effect, and may take long.
  constexpr auto kWait = 60000ms;
  const auto row = e2e::region_sending(headset_page(false), [](const Msg& m) {
    return std::holds_alternative<Msg::SelectBtDevice>(m.value);
  });
  const auto forget = e2e::region_sending(headset_page(true), [](const Msg& m) {
    return std::holds_alternative<Msg::RemoveBtDevice>(m.value);
  });
  const auto rescan = rescan_below_headset();
  ASSERT_TRUE(row && forget && rescan) << "no row, forget button or rescan button for the headset";

  ASSERT_TRUE(desktop_.launch({.args = {"--screen", "bluetooth"}, .env = {times}, .limit = kWait}))
      << program_.err();
  park_pointer();
  ASSERT_TRUE(drawn_in(*rescan, kWait)) << "the headset was not listed";
  const auto no_buttons = shot_of(*forget);
  ASSERT_TRUE(no_buttons);
  tap(*row);
  ASSERT_TRUE(changes_from(*forget, *no_buttons, kWait)) << "choosing the headset showed no button";
  const auto listed = shot_of(*row);
  ASSERT_TRUE(listed);
  tap(*forget);
  ASSERT_TRUE(changes_from(*row, *listed, kWait)) << "the row did not answer the tap";
  // The process a stand-in noted in $FAKE_DIR/<name>.pid, once it has.
  const auto noted_pid = [&](const std::string& name) -> std::optional<pid_t> {
    for (const auto end = Clock::now() + kWait; Clock::now() < end;) {
      std::ifstream in(tools_.bin_dir() / (name + ".pid"));
      if (pid_t pid = 0; in >> pid) return pid;
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  };
  const auto tool_pid = noted_pid("remove");
  ASSERT_TRUE(tool_pid) << "forgetting the headset started no tool";
  const auto monitor_pid = noted_pid("monitor");
  ASSERT_TRUE(monitor_pid) << "no text-size monitor runs";
  const talvio::test::WatchedProcess tool(*tool_pid), monitor(*monitor_pid);

  desktop_.rig().swaymsg({"[app_id=talvio-settings]", "kill"});
  // The window leaves the screen at once; the monitor is killed once the loop has ended; the
  // forget's tool runs on, unseen.
  ASSERT_TRUE(desktop_.window_of(program_.pid, false, kWait)) << "the closed window stayed";
  ASSERT_TRUE(monitor.ended_within(kWait)) << "the closed window's run did not end its tools";
  ASSERT_FALSE(tool.ended()) << "the forget's tool did not outlive the loop";
  ASSERT_FALSE(std::filesystem::exists(finished));

  // A start now waits for the closing run, which keeps the program's name while it makes its
  // change, and then opens its own window.
  auto second = start_again({"--light"}, times);
  ASSERT_TRUE(waits_for_the_closing_run(second, kWait))
      << "the second start did not wait for the closing run: " << second.out() << second.err();
  EXPECT_FALSE(desktop_.shows_window_of(second.pid)) << "both windows showed together";

  // The forget is made once the tool is let go; the first run then ends and the second start
  // shows its window.
  release();
  EXPECT_EQ(program_.wait(kWait), 0) << program_.err();
  EXPECT_EQ(talvio::test::read_file(finished), std::string("remove ") + kHeadset + "\n");
  const auto calls = tools_.calls("bluetoothctl");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), std::vector<std::string>{"remove", kHeadset}),
            1);
  EXPECT_TRUE(desktop_.window_of(second.pid, true, kWait))
      << "the second start showed no window (exit status " << second.wait(0ms)
      << "): " << second.out() << second.err();
  if (second.pid > 0) {
    second.signal(SIGTERM);
    EXPECT_EQ(second.wait(kWait), 0) << second.err();
  }
}

// A fake audio tool whose default output device keeps its mute: the listing and the volume
// answer at once, a mute or unmute waits until the test lets it go.
std::string muting_wpctl() {
  return std::string(R"(case "$1" in
  status) cat <<'LIST'
)") + kDeviceListing +
         R"(LIST
  ;;
  get-volume) m=; [ -e "$FAKE_DIR/muted" ] && m=" [MUTED]"; echo "Volume: 0.50$m" ;;
  set-mute) )" +
         until_released() + R"(
    if [ "$3" = 1 ]; then : > "$FAKE_DIR/muted"; else rm -f "$FAKE_DIR/muted"; fi ;;
esac
)";
}

TEST_F(PageVisitsWindow, TheDeviceKeepsTheLastMuteOfAClosedWindowAndOfTheNextStart) {
  tools_.install_script("wpctl", muting_wpctl());
  const auto mute = mute_switch();
  ASSERT_TRUE(mute) << "no mute switch on the sound page";
  const std::string times = kHeldChangeTimes;
  constexpr auto kWait = 60000ms;
  const auto volume_reads = [&] {
    const auto calls = tools_.calls("wpctl");
    return std::count_if(calls.begin(), calls.end(), [](const std::vector<std::string>& c) {
      return !c.empty() && c[0] == "get-volume";
    });
  };

  // Mute, then unmute while the mute's tool is held: the unmute waits behind it. Then close.
  ASSERT_TRUE(launch_on_sound_page(times));
  ASSERT_TRUE(drawn_in(*mute)) << "the sound page was not drawn";
  ASSERT_TRUE(desktop_.settled_shot()) << "the window did not settle";
  ASSERT_TRUE(tap_taken(*mute));
  ASSERT_TRUE(changes_started(1)) << "the mute reached no tool";
  ASSERT_TRUE(tap_taken(*mute));
  desktop_.rig().swaymsg({"[app_id=talvio-settings]", "kill"});
  ASSERT_TRUE(desktop_.window_of(program_.pid, false, kWait)) << "the closed window stayed";

  // A start meanwhile waits for the closing run's changes.
  auto second = start_again({"--screen", "sound"}, times);
  ASSERT_TRUE(waits_for_the_closing_run(second, kWait))
      << "the second start did not wait for the closing run: " << second.out() << second.err();
  const auto reads_before = volume_reads();
  release();
  EXPECT_EQ(program_.wait(kWait), 0) << program_.err();
  EXPECT_EQ(changes_made(), (Calls{{"set-mute", "@DEFAULT_AUDIO_SINK@", "1"},
                                   {"set-mute", "@DEFAULT_AUDIO_SINK@", "0"}}))
      << ran(changes_made());

  // The new window reads what the closed one left, and its mute is the last.
  ASSERT_TRUE(desktop_.window_of(second.pid, true, kWait))
      << "the second start showed no window: " << second.out() << second.err();
  for (const auto end = Clock::now() + kWait; volume_reads() == reads_before && Clock::now() < end;)
    std::this_thread::sleep_for(20ms);
  ASSERT_GT(volume_reads(), reads_before) << "the new window read no volume";
  ASSERT_TRUE(desktop_.settled_shot()) << "the new window did not settle";
  ASSERT_TRUE(tap_taken(*mute));
  ASSERT_TRUE(changes_started(3)) << ran(changes_made());
  second.signal(SIGTERM);
  EXPECT_EQ(second.wait(kWait), 0) << second.err();
  EXPECT_EQ(changes_made().back(),
            (std::vector<std::string>{"set-mute", "@DEFAULT_AUDIO_SINK@", "1"}))
      << ran(changes_made());
  EXPECT_TRUE(std::filesystem::exists(tools_.bin_dir() / "muted")) << ran(changes_made());
}

TEST_F(PageVisitsWindow, TenStoragePageVisitsWhileDfIsSlowLeaveAtMostOneReadWaiting) {
  // df answers only once released: every visit comes while the first one's df runs, and leaves
  // a read of its own waiting behind it.
  tools_.install_script("df",
                        std::string(R"(echo $$ >> "$FAKE_DIR/hanging.pids"; )") + until_released());
  const auto storage = way_to(Page::Storage, "storage");
  ASSERT_TRUE(storage) << "no search field, storage page row or way back";
  ASSERT_TRUE(launch(*storage, {e2e::kStandInToolTime}));

  ASSERT_TRUE(visit(*storage, 10));
  const auto at_last_visit = tools_.calls("df").size();
  ASSERT_EQ(at_last_visit, 1u) << "the visits did not all come while one df ran";
  release();
  // Every run ends, however many wait: once no df is left running and none has started by the
  // time the window has settled after that, the lane has nothing left to run.
  auto running = [&] {
    const auto pids = pids_of("hanging");
    return pids.size() < tools_.calls("df").size() ||
           std::any_of(pids.begin(), pids.end(), [](pid_t p) { return ::kill(p, 0) == 0; });
  };
  const auto end = Clock::now() + 60000ms;
  bool quiet = false;
  while (!quiet && Clock::now() < end) {
    if (running()) {
      std::this_thread::sleep_for(50ms);
      continue;
    }
    const auto runs = tools_.calls("df").size();
    quiet = desktop_.settled_shot().has_value() && !running() && tools_.calls("df").size() == runs;
  }
  ASSERT_TRUE(quiet) << "df was still being run a minute after the last visit";
  const auto runs = tools_.calls("df").size();
  RecordProperty("df_runs", static_cast<int>(runs));
  RecordProperty("df_runs_after_last_visit", static_cast<int>(runs - at_last_visit));
  // The one read left waiting.
  EXPECT_LE(runs - at_last_visit, 1u)
      << runs << " runs of df, " << at_last_visit << " of them by the last visit";
}

}  // namespace
