// The real program under a private headless sway, driven from the keyboard alone: copy reaches
// other applications, a client that asks for our clipboard and never reads does not hold the
// program, a held key stops repeating when it is released whatever Shift did, and the arrow
// keys reach every row of the home list. A synthetic "us" keyboard stays connected for each
// whole test; the search field's text is read back through the clipboard.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <variant>

#include "app/msg.h"
#include "app/state.h"
#include "draw/surface.h"
#include "laid_out_view.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "program_fixture.h"
#include "support/clipboard_peer.h"
#include "support/temp_env.h"
#include "theme/active.h"
#include "ui/view.h"

namespace {

using namespace std::chrono_literals;
using test_support::Child;
using test_support::RgbaImage;

constexpr std::uint32_t kWidth = 1280, kHeight = 800;
// What the toolkit offers its clipboard as, in its order.
const std::vector<std::string> kOurTypes = {"text/plain;charset=utf-8", "text/plain",
                                            "UTF8_STRING"};

using test_support::DiscardingPresenter;

// The top of the home page's list at the output's size: everything above it is the heading.
std::optional<float> home_list_top() {
  fenra::set_current_locale("en");
  talvio::State state;
  const fenra::FrameRecord record = e2e::laid_out(talvio::view(state), kWidth, kHeight);
  if (record.scroll_regions.empty()) return std::nullopt;
  return record.scroll_regions.front().rect.y;
}

// Whether the two pictures agree from row `from` down.
bool same_rows_below(const RgbaImage& a, const RgbaImage& b, int from) {
  const auto skip = std::ptrdiff_t(from) * a.width * 4;
  return a.width == b.width && a.pixels.size() == b.pixels.size() &&
         std::equal(a.pixels.begin() + skip, a.pixels.end(), b.pixels.begin() + skip);
}

bool same_rows(const RgbaImage& a, const RgbaImage& b, int rows) {
  return a.width == b.width &&
         std::equal(a.pixels.begin(), a.pixels.begin() + std::ptrdiff_t(rows) * a.width * 4,
                    b.pixels.begin());
}

class KeyboardOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    // The keyboard first, so the seat has one when the window maps, and for the whole test.
    ASSERT_TRUE(desktop_.start());
    rig_ = &desktop_.rig();
    keyboard_ = &desktop_.keyboard();
    ASSERT_TRUE(launch({})) << program_.err();
  }

  void TearDown() override {
    for (auto* c : {&program_, &copier_}) {
      if (c->pid <= 0) continue;
      c->signal(SIGTERM);
      c->wait(5000ms);
    }
  }

  // Starts the program and waits until its window has drawn and settled.
  bool launch(const std::vector<std::string>& extra) {
    return desktop_.launch({.args = extra}) && settled_shot();
  }

  // A screenshot once two in a row agree in their top `rows`; none after 8 s.
  std::optional<RgbaImage> settled_shot(int rows = kHeight) { return desktop_.settled_shot(rows); }

  std::optional<std::string> paste() { return desktop_.paste(); }

  // Pastes until the result is `want` (the program may still be working through the keys).
  bool paste_becomes(const std::string& want, std::chrono::milliseconds limit = 10000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      if (paste() == want) return true;
      std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  // Another application takes the clipboard with `text` and serves it until replaced.
  bool copy_elsewhere(const std::string& text) {
    copier_ = test_support::spawn({"wl-copy", "--foreground", "--", text}, rig_->client_env(),
                                  rig_->dir(), "copy" + std::to_string(copies_++));
    return copier_.pid > 0 && paste_becomes(text);
  }

  int wtype(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"wtype"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = rig_->client_env();
    env.push_back("LC_ALL=C.UTF-8");
    Child c = test_support::spawn(argv, env, rig_->dir(), "wtype");
    return c.wait(10000ms);
  }

  // Whether the program has a file whose name holds `library` mapped.
  bool maps(const std::string& library) {
    std::ifstream maps("/proc/" + std::to_string(program_.pid) + "/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(library) != std::string::npos;
  }

  // The focused field's whole text onto the clipboard, with the keyboard only.
  void select_all_and_copy() {
    keyboard_->ctrl_tap(KEY_A);
    keyboard_->ctrl_tap(KEY_C);
  }

  // Types `query` into the focused field over what is selected there and waits until the field
  // holds it (read back through the clipboard, which leaves it selected for the next query);
  // the settled window then. None, with the reason recorded, when the field never held it.
  std::optional<RgbaImage> searched(const std::string& query) {
    if (wtype({query}) != 0) {
      ADD_FAILURE() << "wtype could not type " << query;
      return std::nullopt;
    }
    select_all_and_copy();
    if (!paste_becomes(query)) {
      ADD_FAILURE() << "the field holds " << paste().value_or("<no clipboard>");
      return std::nullopt;
    }
    return settled_shot();
  }

  e2e::Desktop desktop_{{.system_bus = false, .keyboard = true}};
  Child& program_ = desktop_.program();
  Child copier_;
  test_support::SwayRig* rig_ = nullptr;
  test_support::VirtualKeyboard* keyboard_ = nullptr;
  int copies_ = 0;
};

TEST_F(KeyboardOnly, CopyWithTheKeysReachesOtherApplicationsAfterTheyTookTheClipboard) {
  keyboard_->tap(KEY_TAB);  // into the search field
  for (auto k : {KEY_W, KEY_I, KEY_F, KEY_I}) keyboard_->tap(k);
  ASSERT_TRUE(copy_elsewhere("from elsewhere"));
  // No click in between: the copy is offered with the serial of the key that asked for it.
  select_all_and_copy();
  EXPECT_TRUE(paste_becomes("wifi")) << paste().value_or("<nobody served the clipboard>");

  // Cut with the keys as well (the typing replaced the selected "wifi").
  ASSERT_TRUE(copy_elsewhere("again elsewhere"));
  for (auto k : {KEY_S, KEY_O, KEY_U, KEY_N, KEY_D}) keyboard_->tap(k);
  keyboard_->ctrl_tap(KEY_A);
  keyboard_->ctrl_tap(KEY_X);
  EXPECT_TRUE(paste_becomes("sound")) << paste().value_or("<nobody served the clipboard>");
}

// A long text told briefly: its length and its two ends.
std::string ends_of(const std::optional<std::string>& text) {
  if (!text) return "<nobody served the clipboard>";
  const std::string& t = *text;
  if (t.size() <= 24) return "\"" + t + "\"";
  return std::to_string(t.size()) + " bytes: \"" + t.substr(0, 8) + "…" + t.substr(t.size() - 8) +
         "\"";
}

TEST_F(KeyboardOnly, AMegabytePastedIntoTheSearchFieldIsCutToItsLimitAndTypingGoesOn) {
  // "a", then "é" over and over: the limit of 4096 bytes falls inside a character.
  std::string big = "a";
  while (big.size() < (1u << 20)) big += "\u00e9";
  const std::string file = rig_->dir() + "/big.txt";
  talvio::test::write_file(file, big);
  copier_ = test_support::spawn({"sh", "-c", "exec wl-copy --foreground < \"$0\"", file},
                                rig_->client_env(), rig_->dir(), "copy-big");
  ASSERT_TRUE(paste_becomes(big));
  keyboard_->tap(KEY_TAB);  // into the search field
  const std::string kept = big.substr(0, 4095);
  // The program reads the other client's megabyte on its own, and a Ctrl+V before that read
  // has ended pastes nothing; when it ends cannot be seen from here. So paste over the whole
  // field and copy it back until the copy is the cut text.
  bool held = false;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!held && std::chrono::steady_clock::now() < deadline) {
    keyboard_->ctrl_tap(KEY_A);
    keyboard_->ctrl_tap(KEY_V);
    select_all_and_copy();
    held = paste_becomes(kept, 1000ms);
  }
  ASSERT_TRUE(held) << "the field holds " << ends_of(paste());

  // One byte is left: the first letter typed goes in, the next does not.
  ASSERT_TRUE(copy_elsewhere("from elsewhere"));
  keyboard_->tap(KEY_END);
  keyboard_->tap(KEY_Z);
  keyboard_->tap(KEY_Y);
  select_all_and_copy();
  EXPECT_TRUE(paste_becomes(kept + "z")) << "the field holds " << ends_of(paste());
  // Two characters less make room for one typed again.
  keyboard_->tap(KEY_END);
  keyboard_->tap(KEY_BACKSPACE);
  keyboard_->tap(KEY_BACKSPACE);
  keyboard_->tap(KEY_X);
  select_all_and_copy();
  EXPECT_TRUE(paste_becomes(kept.substr(0, 4093) + "x")) << "the field holds " << ends_of(paste());
}

TEST_F(KeyboardOnly, AHeldLetterStopsRepeatingWhenReleasedAfterShift) {
  keyboard_->tap(KEY_TAB);
  keyboard_->down(KEY_LEFTSHIFT);
  keyboard_->down(KEY_A);  // types "A" and starts repeating it
  keyboard_->up(KEY_LEFTSHIFT);
  keyboard_->up(KEY_A);  // its keysym is now "a", but it is the same key
  keyboard_->tap(KEY_B);
  // With the "b" in the field the program has taken the release.
  select_all_and_copy();
  ASSERT_TRUE(paste_becomes("Ab")) << paste().value_or("<nobody served the clipboard>");
  keyboard_->tap(KEY_END);
  // The next key goes out after the repeat delay (sway's 600 ms) has passed since the release
  // was taken: a repeat still running is due by the time the program takes it, and lands in
  // the field before the copy that follows, however busy the machine is.
  std::this_thread::sleep_for(1000ms);
  keyboard_->tap(KEY_C);
  select_all_and_copy();
  EXPECT_TRUE(paste_becomes("Abc")) << paste().value_or("<nobody served the clipboard>");
}

TEST_F(KeyboardOnly, AClientThatNeverReadsOurClipboardDoesNotHoldTheProgram) {
  auto peer = test_support::ClipboardPeer::connect(rig_->wayland_display());
  ASSERT_TRUE(peer);
  // The field keeps at most 4096 bytes of the paste, which a pipe of one page would take
  // whole; the peer's pipe is full before it asks, so our write of them stalls at its first
  // byte.
  const std::string big(12000, 'x');
  ASSERT_TRUE(copy_elsewhere(big));
  keyboard_->tap(KEY_TAB);
  keyboard_->ctrl_tap(KEY_V);
  // The paste lands once its read has finished; a copy before then has nothing to offer, so
  // copy again until our offer is the selection (a generous deadline, for a busy machine). A
  // machine so busy that the other owner wrote nothing for the stall limit leaves the field
  // empty: then paste again.
  bool requested = false;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!requested && std::chrono::steady_clock::now() < deadline) {
    select_all_and_copy();
    requested = peer->request_without_reading(kOurTypes, 2000ms);
    if (!requested) keyboard_->ctrl_tap(KEY_V);
  }
  ASSERT_TRUE(requested);

  // Typed while the peer sits on its transfer: every key lands.
  ASSERT_EQ(wtype({"abc"}), 0);
  keyboard_->tap(KEY_D);
  select_all_and_copy();
  EXPECT_TRUE(paste_becomes("abcd")) << paste().value_or("<nobody served the clipboard>");
  // The write that never moved a byte is given up at its stall limit and its pipe closed.
  EXPECT_TRUE(peer->writer_hung_up(10000ms));
}

TEST_F(KeyboardOnly, TheArrowKeysReachARowFarBelowTheFoldAndReturnOpensIt) {
  auto list_top = home_list_top();
  ASSERT_TRUE(list_top);
  const int heading = static_cast<int>(*list_top) - 2;
  auto home = settled_shot();
  ASSERT_TRUE(home);
  // The twentieth row, Battery, lies far below the fold; the first Down highlights the first.
  for (int i = 0; i < 20; ++i) keyboard_->tap(KEY_DOWN);
  auto scrolled = settled_shot();
  ASSERT_TRUE(scrolled);
  EXPECT_TRUE(scrolled->pixels != home->pixels) << "the highlight moved nothing on screen";
  keyboard_->tap(KEY_ENTER);
  std::optional<RgbaImage> opened;
  const auto end = std::chrono::steady_clock::now() + 8000ms;
  while (std::chrono::steady_clock::now() < end) {
    opened = settled_shot(heading);
    if (opened && !same_rows(*opened, *home, heading)) break;
  }
  ASSERT_TRUE(opened);
  ASSERT_FALSE(same_rows(*opened, *home, heading)) << "Return opened nothing";

  // The heading is the one the program shows when started on that row's page.
  program_.signal(SIGTERM);
  ASSERT_EQ(program_.wait(10000ms), 0) << program_.err();
  ASSERT_TRUE(launch({"--screen", "battery"})) << program_.err();
  auto direct = settled_shot(heading);
  ASSERT_TRUE(direct);
  EXPECT_TRUE(same_rows(*opened, *direct, heading));
}

TEST_F(KeyboardOnly, AQueryInUnicodeSpacesFindsItsPageWithTheUnicodeLibraryMappedOnlyThen) {
  const auto mapped = [&] { return maps("libicuuc"); };
  const auto top = home_list_top();
  ASSERT_TRUE(top);
  const auto list_top = static_cast<int>(*top);
  const auto unfiltered = settled_shot();
  ASSERT_TRUE(unfiltered);
  // The home page and its English titles need nothing beyond ASCII.
  EXPECT_FALSE(mapped());

  keyboard_->tap(KEY_TAB);  // into the search field
  const auto plain = searched("display");
  ASSERT_TRUE(plain);
  ASSERT_FALSE(same_rows_below(*plain, *unfiltered, list_top)) << "the search did not filter";
  EXPECT_FALSE(mapped());

  // Ideographic spaces around the query: only Unicode's white space rules trim them.
  const auto spaced = searched("\u3000display\u3000");
  ASSERT_TRUE(spaced);
  EXPECT_TRUE(same_rows_below(*spaced, *plain, list_top)) << "the spaced query found other rows";
  EXPECT_TRUE(mapped());
}

TEST_F(KeyboardOnly, AHebrewQueryFindsNothingWithTheBidiLibraryMappedOnlyThen) {
  // The window as installed, with its theme (the fallback theme's notice is not plain ASCII).
  const std::string themes = TALVIO_SOURCE_DIR "/themes";
  std::optional<float> top;
  {
    talvio::test::ScopedEnv env("FENRA_THEMES_DIR", themes);
    auto theme = fenra::load_theme("default");
    ASSERT_TRUE(theme.ok());
    fenra::set_active_theme(std::move(theme.value()));
    fenra::set_dark(false);
    top = home_list_top();
    fenra::reset_active_theme_for_tests();
  }
  ASSERT_TRUE(top);
  const auto list_top = static_cast<int>(*top);
  // Started twice, as on any day after the first: the first start rasterises the theme's icons
  // into the cache (with the SVG library and what it brings), the second reads them back.
  for (int start = 0; start < 2; ++start) {
    ASSERT_EQ(desktop_.stop(), 0) << program_.err();
    ASSERT_TRUE(desktop_.launch({.env = {"FENRA_THEMES_DIR=" + themes}})) << program_.err();
    ASSERT_TRUE(settled_shot());
  }
  ASSERT_FALSE(maps("librsvg")) << "the icons were drawn again rather than read from the cache";
  const auto unfiltered = settled_shot();
  ASSERT_TRUE(unfiltered);
  const auto mapped = [&] { return maps("libfribidi"); };
  // The home page's English titles are plain ASCII: nothing in them runs right to left.
  EXPECT_FALSE(mapped());

  keyboard_->tap(KEY_TAB);  // into the search field
  const auto nothing = searched("zqxv");
  ASSERT_TRUE(nothing);
  ASSERT_FALSE(same_rows_below(*nothing, *unfiltered, list_top)) << "the search did not filter";
  EXPECT_FALSE(mapped());

  // Typed over the selected query; no title holds Hebrew letters.
  const auto hebrew = searched("\u05e9\u05dc\u05d5\u05dd");
  ASSERT_TRUE(hebrew);
  EXPECT_TRUE(same_rows_below(*hebrew, *nothing, list_top)) << "the Hebrew query found rows";
  EXPECT_TRUE(mapped());
}

TEST_F(KeyboardOnly, WithoutTheBidiLibraryAHebrewQueryIsStillTypedAndFindsNothing) {
  // A file of the library's name that is no library, found before the system's.
  const std::string libs = desktop_.dir() + "/broken-bidi";
  std::filesystem::create_directories(libs);
  std::ofstream(libs + "/libfribidi.so.0") << "not a library\n";
  const auto top = home_list_top();
  ASSERT_TRUE(top);
  const auto list_top = static_cast<int>(*top);
  ASSERT_EQ(desktop_.stop(), 0) << program_.err();
  ASSERT_TRUE(desktop_.launch({.env = {"LD_LIBRARY_PATH=" + libs}})) << program_.err();
  ASSERT_TRUE(settled_shot());

  keyboard_->tap(KEY_TAB);  // into the search field
  const auto nothing = searched("zqxv");
  ASSERT_TRUE(nothing);

  const auto hebrew = searched("\u05e9\u05dc\u05d5\u05dd");
  ASSERT_TRUE(hebrew);
  EXPECT_TRUE(same_rows_below(*hebrew, *nothing, list_top)) << "the Hebrew query found rows";
  // Said once, however much text needed the library.
  const std::string err = program_.err();
  const std::string line = "bidi library unavailable";
  const auto first = err.find(line);
  EXPECT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find(line, first + 1), std::string::npos) << err;
  EXPECT_EQ(desktop_.stop(), 0) << err;
}

}  // namespace
