// The real program under a private headless sway with slow fake tools first on PATH, its pages
// visited again and again with a synthetic mouse: a change the user makes afterwards reaches
// its tool without waiting behind the reads the visits asked for, the visits leave no pile of
// reads behind, taps on a device being set leave one choice waiting, a mute tapped after them
// lands on the device chosen last, a change made just before the window closes (a mute, a
// Bluetooth device forgotten or disconnected) is still made, and a start while it is being made
// opens a window of its own. Where rows and buttons are is learnt from the same view and layout
// code the program draws with, at the output's size.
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

// A fake audio tool whose calls each take their time: the listing `listing_s`, a volume read
// `volume_s`, a new default device `default_s`; the others answer at once.
std::string slow_wpctl(const char* listing_s, const char* volume_s, const char* default_s) {
  return std::string("case \"$1\" in\n") + "  status) sleep " + listing_s + "; cat <<'LIST'\n" +
         kDeviceListing + "LIST\n  ;;\n" + "  get-volume) sleep " + volume_s +
         "; echo \"Volume: 0.50\" ;;\n" + "  set-default) sleep " + default_s + " ;;\nesac\n";
}

// A fake audio tool that keeps what it was told: which output device is the default (47 at
// first), which devices are muted, each with a volume of its own (the headphones' 0.80, the
// others' 0.50). Setting the default takes `default_s`.
std::string stateful_wpctl(const char* default_s) {
  return std::string(R"(d="$FAKE_DIR"
sink=$(cat "$d/sink" 2>/dev/null || echo 47)
case "$1" in
  status)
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
  set-default) sleep )") +
         default_s + R"(; echo "$2" > "$d/sink" ;;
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

  // Starts the program and narrows its home page to the page's row; the top of the home page as
  // it is drawn then.
  ::testing::AssertionResult launch(const PageWay& way) {
    if (!desktop_.launch()) return ::testing::AssertionFailure() << program_.err();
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

  // Starts the program on the sound page.
  ::testing::AssertionResult launch_on_sound_page() {
    if (!desktop_.launch({.args = {"--screen", "sound"}}))
      return ::testing::AssertionFailure() << program_.err();
    park_pointer();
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

  // Waits until the rectangle holds more than one colour: something is drawn there.
  bool drawn_in(const fenra::Rect& r, std::chrono::milliseconds limit = 10000ms) {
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
  // Every call of the audio tool answers in 1.5 s, under its 2-s limit: the read a visit asks
  // for (the device list and both volumes) takes 4.5 s, ten visits far longer.
  tools_.install_script("wpctl", R"(sleep 1.5
case "$1" in get-volume) echo "Volume: 0.50" ;; esac)");
  const auto sound = way_to(Page::Sound, "sound");
  ASSERT_TRUE(sound) << "no search field, sound page row or way back";
  State on_page;
  on_page.page = Page::Sound;
  const auto mute = e2e::region_sending(hit_regions(on_page), [](const Msg& m) {
    return std::holds_alternative<Msg::ToggleMute>(m.value);
  });
  ASSERT_TRUE(mute) << "no mute switch on the sound page";
  ASSERT_TRUE(launch(*sound));

  ASSERT_TRUE(visit(*sound, 10));
  ASSERT_TRUE(enter(*sound));
  const auto unmuted = shot_of(*mute);
  ASSERT_TRUE(unmuted);
  tap(*mute);
  // Timed from the tap's delivery, seen as the switch drawn anew, not from the synthetic click,
  // which a busy machine may be slow to hand over.
  const auto delivered = changes_from(*mute, *unmuted);
  ASSERT_TRUE(delivered) << "the switch did not answer the tap";
  // At most the rest of the read running when the tap came (a whole read, 4.5 s), and the
  // tools' starts on a busy machine: never the reads the visits left waiting behind it.
  const auto deadline = *delivered + 7500ms;
  auto sent = [&] {
    const auto calls = tools_.calls("wpctl");
    return std::find_if(calls.begin(), calls.end(), is_set_mute) != calls.end();
  };
  while (!sent() && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *delivered);
  RecordProperty("delivered_to_set_mute_ms", static_cast<int>(waited.count()));
  ASSERT_TRUE(sent()) << "no set-mute reached the audio tool within " << waited.count()
                      << " ms of the tap's delivery";
  const auto calls = tools_.calls("wpctl");
  EXPECT_EQ(*std::find_if(calls.begin(), calls.end(), is_set_mute),
            (std::vector<std::string>{"set-mute", "@DEFAULT_AUDIO_SINK@", "1"}));
}

TEST_F(PageVisitsWindow, TapsOnOutputDevicesWhileOneIsBeingSetLeaveOneWaitingAndAMuteGoesNext) {
  // A new default device takes 3.5 s, under the tool's 5-s limit: ten taps 250 ms apart all
  // come while the first is being set.
  tools_.install_script("wpctl", slow_wpctl("0", "0", "3.5"));
  const auto usb = output_row(52), headphones = output_row(79);
  const auto mute = mute_switch();
  ASSERT_TRUE(usb && headphones && mute) << "no device rows or mute switch on the sound page";
  ASSERT_TRUE(launch_on_sound_page());
  ASSERT_TRUE(drawn_in(*headphones)) << "the devices were not listed";

  for (int i = 0; i < 10; ++i) {
    tap(i % 2 == 0 ? *usb : *headphones);
    std::this_thread::sleep_for(250ms);
  }
  const auto unmuted = shot_of(*mute);
  ASSERT_TRUE(unmuted);
  tap(*mute);
  const auto delivered = changes_from(*mute, *unmuted);
  ASSERT_TRUE(delivered) << "the switch did not answer the tap";
  // The set-mute waits for the device being set when it came and the one waiting; ten taps'
  // worth of devices would take 35 s.
  auto muted_at = [&]() -> std::optional<std::size_t> {
    const auto calls = tools_.calls("wpctl");
    const auto it = std::find_if(calls.begin(), calls.end(), is_set_mute);
    if (it == calls.end()) return std::nullopt;
    return static_cast<std::size_t>(it - calls.begin());
  };
  const auto give_up = *delivered + 60000ms;
  while (!muted_at() && Clock::now() < give_up) std::this_thread::sleep_for(20ms);
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *delivered);
  RecordProperty("delivered_to_set_mute_ms", static_cast<int>(waited.count()));
  ASSERT_TRUE(muted_at()) << "no set-mute a minute after the tap";
  // The last device tapped is set, once the one being set has been answered.
  auto last_default = [&]() -> std::string {
    const auto calls = tools_.calls("wpctl");
    const auto it = std::find_if(calls.rbegin(), calls.rend(), is_set_default);
    return it == calls.rend() ? "" : (*it)[1];
  };
  const auto end = Clock::now() + 20000ms;
  while (last_default() != "79" && Clock::now() < end) std::this_thread::sleep_for(20ms);
  const auto calls = tools_.calls("wpctl");
  const auto defaults = std::count_if(calls.begin(), calls.end(), is_set_default);
  const auto defaults_before_mute = std::count_if(
      calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(*muted_at()), is_set_default);
  RecordProperty("set_default_runs", static_cast<int>(defaults));
  EXPECT_EQ(last_default(), "79");
  // The first tap's device, then the last one's: a busy machine that answered the first
  // before the taps were over may have set one between. The mute comes after them all, so it
  // lands on the device chosen last.
  EXPECT_GE(defaults, 2);
  EXPECT_LE(defaults, 3);
  // Every device chosen before the mute is set before it, so the mute lands on the last; and
  // it waits for no more than those (the order proves the bound, not the clock).
  EXPECT_EQ(defaults_before_mute, defaults) << "a device was set after the mute";
}

TEST_F(PageVisitsWindow, AMuteTappedAfterTwoOutputDevicesMutesTheLastAndStaysShown) {
  // A new default device takes 2.5 s: the second device and the mute are tapped while the first
  // is being set.
  tools_.install_script("wpctl", stateful_wpctl("2.5"));
  const auto usb = output_row(52), headphones = output_row(79);
  const auto mute = mute_switch();
  // The output's volume: the page's first slider.
  std::optional<fenra::Rect> volume;
  for (const auto& r : hit_regions(sound_page_listed()))
    if (!volume && std::holds_alternative<fenra::Interaction::Slider>(r.interaction.kind))
      volume = r.rect;
  ASSERT_TRUE(usb && headphones && mute && volume) << "no device rows, mute switch or volume";
  ASSERT_TRUE(launch_on_sound_page());
  ASSERT_TRUE(drawn_in(*headphones)) << "the devices were not listed";
  const auto unmuted = shot_of(*mute);
  const auto speaker_volume = shot_of(*volume);
  ASSERT_TRUE(unmuted && speaker_volume);

  tap(*usb);
  std::this_thread::sleep_for(400ms);
  tap(*headphones);
  std::this_thread::sleep_for(400ms);
  tap(*mute);
  ASSERT_TRUE(changes_from(*mute, *unmuted)) << "the switch did not answer the tap";
  ASSERT_TRUE(desktop_.settled_shot());
  const auto muted = shot_of(*mute);
  ASSERT_TRUE(muted);
  // The headphones' own volume shows once a read made after they became the default has been
  // taken in; the mute switch is drawn in that same frame.
  const auto read_in = changes_from(*volume, *speaker_volume, 30000ms);
  ASSERT_TRUE(read_in) << "no listing of the headphones as the default was taken in";
  ASSERT_TRUE(desktop_.settled_shot());
  const auto shown = shot_of(*mute);
  ASSERT_TRUE(shown);

  std::vector<std::vector<std::string>> changes;
  for (const auto& call : tools_.calls("wpctl"))
    if (is_set_default(call) || is_set_mute(call)) changes.push_back(call);
  std::string ran;
  for (const auto& call : changes) ran += (ran.empty() ? "" : ", ") + call[0] + " " + call.back();
  const bool shows_muted = same_pixels(*shown, *muted);
  RecordProperty("changes_run", ran);
  RecordProperty("switch_at_the_end", shows_muted ? "Muted" : "no longer Muted");
  EXPECT_EQ(
      changes,
      (std::vector<std::vector<std::string>>{
          {"set-default", "52"}, {"set-default", "79"}, {"set-mute", "@DEFAULT_AUDIO_SINK@", "1"}}))
      << ran;
  EXPECT_TRUE(std::filesystem::exists(tools_.bin_dir() / "muted.79"))
      << "the headphones play on unmuted";
  EXPECT_FALSE(std::filesystem::exists(tools_.bin_dir() / "muted.52"))
      << "the mute landed on the USB headset";
  EXPECT_TRUE(shows_muted) << "the switch no longer shows the mute";
}

TEST_F(PageVisitsWindow, AMuteTappedJustBeforeTheWindowClosesStillReachesTheTool) {
  // The sound page's read takes 4.5 s: the window closes while it runs, with the mute behind it.
  tools_.install_script("wpctl", slow_wpctl("1.5", "1.5", "0"));
  const auto mute = mute_switch();
  ASSERT_TRUE(mute) << "no mute switch on the sound page";
  ASSERT_TRUE(launch_on_sound_page());
  ASSERT_TRUE(drawn_in(*mute)) << "the sound page was not drawn";
  const auto unmuted = shot_of(*mute);
  ASSERT_TRUE(unmuted);
  const auto read_end = Clock::now() + 10000ms;
  while (tools_.calls("wpctl").empty() && Clock::now() < read_end)
    std::this_thread::sleep_for(20ms);
  ASSERT_FALSE(tools_.calls("wpctl").empty()) << "the sound page read nothing";
  tap(*mute);
  const auto delivered = changes_from(*mute, *unmuted);
  ASSERT_TRUE(delivered) << "the switch did not answer the tap";
  const auto before_close = tools_.calls("wpctl");
  ASSERT_EQ(std::count_if(before_close.begin(), before_close.end(), is_set_mute), 0)
      << "the mute was made before the window closed: the read was over too soon";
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

TEST_F(PageVisitsWindow, ADeviceForgottenOrDisconnectedJustBeforeTheWindowClosesStillIs) {
  // A headset, paired and connected; forgetting or disconnecting it takes 2 s, under the tool's
  // 5-s limit and the 3 s the end of the run waits: the window closes while the tool runs.
  constexpr const char* kHeadset = "5C:F3:70:8B:2C:11";
  tools_.install_script("bluetoothctl", std::string(R"(case "$1" in
  show) echo "Powered: yes" ;;
  devices) echo "Device )") + kHeadset + R"( Headset" ;;
  disconnect|remove) sleep 2; echo "$*" >> "$FAKE_DIR/finished" ;;
esac
)");
  // The page with the headset listed, and chosen or not.
  const auto page = [&](bool chosen) {
    State s;
    s.page = Page::Bluetooth;
    s.bluetooth_powered = true;
    s.bt_devices = {{kHeadset, "Headset", "", true, true}};
    if (chosen) s.selected_bt_address = kHeadset;
    return hit_regions(s);
  };
  const auto row = e2e::region_sending(page(false), [](const Msg& m) {
    return std::holds_alternative<Msg::SelectBtDevice>(m.value);
  });
  ASSERT_TRUE(row) << "no row for the headset";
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
    const auto button = e2e::region_sending(page(true), c.button);
    ASSERT_TRUE(button) << "no button for it once the headset is chosen";
    ASSERT_TRUE(desktop_.launch({.args = {"--screen", "bluetooth"}})) << program_.err();
    park_pointer();
    ASSERT_TRUE(drawn_in(*row)) << "the headset was not listed";
    ASSERT_TRUE(desktop_.settled_shot()) << "the page did not settle";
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
    ASSERT_FALSE(std::filesystem::exists(finished))
        << "the change was made before the window closed: the tool was over too soon";
    desktop_.rig().swaymsg({"[app_id=talvio-settings]", "kill"});
    const int status = program_.wait(20000ms);
    RecordProperty(std::string(c.call) + "_delivered_to_exit_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        Clock::now() - *delivered)
                                        .count()));
    ASSERT_EQ(status, 0) << program_.err();
    EXPECT_EQ(talvio::test::read_file(finished), std::string(c.call) + " " + kHeadset + "\n");
  }
}

TEST_F(PageVisitsWindow, AStartWhileTheClosedWindowStillForgetsADeviceOpensItsOwnWindow) {
  // Forgetting the headset ends only once the test lets it; the tool notes its process and,
  // at its end, its arguments.
  constexpr const char* kHeadset = "5C:F3:70:8B:2C:11";
  tools_.install_script("bluetoothctl", std::string(R"(case "$1" in
  show) echo "Powered: yes" ;;
  devices) echo "Device )") + kHeadset + R"( Headset" ;;
  remove) echo $$ > "$FAKE_DIR/remove.pid"
    while [ ! -e "$FAKE_DIR/go" ]; do sleep 0.01; done
    echo "$*" >> "$FAKE_DIR/finished" ;;
esac
)");
  // The text-size monitor runs until the run's end kills it, right after the loop has ended.
  tools_.install_script("gsettings", R"(case "$1" in
  monitor) echo $$ > "$FAKE_DIR/monitor.pid"; echo $$ >> "$FAKE_DIR/hanging.pids"; exec sleep 600 ;;
esac
)");
  const auto go = tools_.bin_dir() / "go";
  const auto finished = tools_.bin_dir() / "finished";
  // However the test ends, the tool is let go.
  struct LetGo {
    std::filesystem::path file;
    ~LetGo() { std::ofstream(file).put('\n'); }
  } let_go{go};
  // The tool waits for the test, and the end of the run for the tool: neither limit is judged.
  const std::string times = "TALVIO_TEST_TIMES=tool-least=60000 worker-end=60000";
  // Tools run at a lowered priority, which on a busy machine leaves them little time: every
  // wait here is for an effect, and may take long.
  constexpr auto kWait = 60000ms;
  const auto page = [&](bool chosen) {
    State s;
    s.page = Page::Bluetooth;
    s.bluetooth_powered = true;
    s.bt_devices = {{kHeadset, "Headset", "", true, true}};
    if (chosen) s.selected_bt_address = kHeadset;
    return hit_regions(s);
  };
  const auto row = e2e::region_sending(page(false), [](const Msg& m) {
    return std::holds_alternative<Msg::SelectBtDevice>(m.value);
  });
  const auto forget = e2e::region_sending(page(true), [](const Msg& m) {
    return std::holds_alternative<Msg::RemoveBtDevice>(m.value);
  });
  ASSERT_TRUE(row && forget) << "no row for the headset, or no button to forget it";

  ASSERT_TRUE(desktop_.launch({.args = {"--screen", "bluetooth"}, .env = {times}, .limit = kWait}))
      << program_.err();
  park_pointer();
  ASSERT_TRUE(drawn_in(*row, kWait)) << "the headset was not listed";
  ASSERT_TRUE(desktop_.settled_shot()) << "the page did not settle";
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
  // The monitor is killed once the loop has ended; the forget's tool runs on.
  ASSERT_TRUE(monitor.ended_within(kWait)) << "the closed window's run did not end its tools";
  ASSERT_FALSE(tool.ended()) << "the forget's tool did not outlive the loop";
  ASSERT_FALSE(std::filesystem::exists(finished));

  auto second =
      test_support::spawn({TALVIO_EXE, "--light"}, desktop_.env({"FENRA_FORCE_SOFTWARE=1", times}),
                          desktop_.dir(), "second");
  // Its own window, not the closing one.
  const std::string its_pid = "\"pid\": " + std::to_string(second.pid);
  std::optional<std::string> window;
  int ended = -1;
  for (const auto end = Clock::now() + kWait; !window && ended < 0 && Clock::now() < end;) {
    window = desktop_.rig().next_new_window(200ms);
    if (window && window->find(its_pid) == std::string::npos) window.reset();
    if (!window) ended = second.wait(0ms);
  }
  EXPECT_TRUE(window && window->find("talvio-settings") != std::string::npos)
      << "the second start showed no window (exit status " << ended << "): " << second.out()
      << second.err();

  // The first run's forget is made once the tool is let go, and the run then ends.
  std::ofstream(go).put('\n');
  EXPECT_EQ(program_.wait(kWait), 0) << program_.err();
  EXPECT_EQ(talvio::test::read_file(finished), std::string("remove ") + kHeadset + "\n");
  const auto calls = tools_.calls("bluetoothctl");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), std::vector<std::string>{"remove", kHeadset}),
            1);
  if (second.pid > 0) {
    second.signal(SIGTERM);
    EXPECT_EQ(second.wait(kWait), 0) << second.err();
  }
}

TEST_F(PageVisitsWindow, TenStoragePageVisitsWhileDfIsSlowLeaveAtMostOneReadWaiting) {
  // df never answers: each run ends at its 2-s limit, so the visits come faster than the runs.
  tools_.install_script("df", R"(echo $$ >> "$FAKE_DIR/hanging.pids"; exec sleep 60)");
  const auto storage = way_to(Page::Storage, "storage");
  ASSERT_TRUE(storage) << "no search field, storage page row or way back";
  ASSERT_TRUE(launch(*storage));

  ASSERT_TRUE(visit(*storage, 10));
  const auto at_last_visit = tools_.calls("df").size();
  ASSERT_GE(at_last_visit, 1u) << "no visit read the file systems";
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
  // The run going on at the last visit, if its start was still being recorded, and the one read
  // left waiting.
  EXPECT_LE(runs - at_last_visit, 2u)
      << runs << " runs of df, " << at_last_visit << " of them by the last visit";
}

}  // namespace
