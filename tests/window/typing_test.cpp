// Keys typed with wtype under a private headless sway reach the focused text field of a real
// window, and come back as its change messages.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/sway_rig.h"
#include "support/virtual_keyboard.h"

namespace {

using namespace std::chrono_literals;
using test_support::Child;
using test_support::SwayRig;

// Waits (at most `limit`) until the window's standard output holds `needle`.
bool wait_for_output(const Child& win, const std::string& needle, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (win.out().find(needle) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  return win.out().find(needle) != std::string::npos;
}

struct Session {
  std::unique_ptr<SwayRig> rig;
  // Each wtype run adds a keyboard to the seat and takes it away again; this one stays for the
  // whole session, so the window never loses its keyboard between runs.
  std::unique_ptr<test_support::VirtualKeyboard> keyboard;
  Child win;

  bool start(const std::vector<std::string>& args = {}) {
    rig = SwayRig::start();
    if (!rig) return false;
    keyboard = test_support::VirtualKeyboard::connect(rig->wayland_display());
    if (!keyboard) return false;
    rig->subscribe_windows();
    std::vector<std::string> argv{FENRA_TYPING_WINDOW};
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = rig->client_env();
    env.push_back("FENRA_FORCE_SOFTWARE=1");
    win = test_support::spawn(argv, env, rig->dir(), "typing");
    return win.pid > 0 && rig->next_new_window(15000ms).has_value();
  }

  // Each wtype run brings a new keyboard; keys already down when the keyboard enters the window
  // are not acted on, so wtype first waits for the keyboard to reach the window.
  int wtype(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"wtype", "-s", "200"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = rig->client_env();
    env.push_back("LC_ALL=C.UTF-8");  // wtype reads its text argument in the locale's encoding
    Child c = test_support::spawn(argv, env, rig->dir(), "wtype");
    return c.wait(10000ms);
  }

  ~Session() {
    if (win.pid > 0 && win.wait(0ms) < 0) {
      win.signal(SIGTERM);
      win.wait(5000ms);
    }
  }
};

TEST(TypingUnderSway, TypedTextEditsTheFocusedFieldAndEveryEditIsAnnounced) {
  Session s;
  ASSERT_TRUE(s.start()) << s.win.err();
  ASSERT_EQ(s.wtype({"héllo"}), 0);
  ASSERT_TRUE(wait_for_output(s.win, "change:héllo\n", 10000ms)) << s.win.out() << s.win.err();
  EXPECT_NE(s.win.out().find("change:h\n"), std::string::npos);
  EXPECT_NE(s.win.out().find("change:hé\n"), std::string::npos);

  ASSERT_EQ(s.wtype({"-k", "BackSpace"}), 0);
  EXPECT_TRUE(wait_for_output(s.win, "change:héll\n", 10000ms)) << s.win.out();

  // Home, Shift+End selects everything; typing replaces it.
  ASSERT_EQ(s.wtype({"-k", "Home", "-M", "shift", "-k", "End", "-m", "shift", "x"}), 0);
  EXPECT_TRUE(wait_for_output(s.win, "change:x\n", 10000ms)) << s.win.out();
}

TEST(TypingUnderSway, EscapeWithNothingToCloseEndsTheRunInOrder) {
  Session s;
  ASSERT_TRUE(s.start()) << s.win.err();
  // The first Escape clears the field's focus and asks the application, which ends the run.
  ASSERT_EQ(s.wtype({"-k", "Escape"}), 0);
  EXPECT_EQ(s.win.wait(10000ms), 0) << s.win.err();
  // The run returned to main instead of leaving the process from inside dispatch.
  EXPECT_NE(s.win.out().find("escape\nended\n"), std::string::npos) << s.win.out();
}

}  // namespace

namespace {

struct ImeCase {
  const char* name;
  std::vector<std::string> window_args;
  std::string content_type;
};

class InputMethodUnderSway : public ::testing::TestWithParam<ImeCase> {};

TEST_P(InputMethodUnderSway, TheFocusedFieldEnablesTextInputWithItsContentType) {
  auto rig = SwayRig::start();
  ASSERT_TRUE(rig);
  Child ime =
      test_support::spawn({FENRA_INPUT_METHOD_CLIENT, "ime"}, rig->client_env(), rig->dir(), "ime");
  ASSERT_TRUE(wait_for_output(ime, "ready\n", 10000ms)) << ime.err();
  rig->subscribe_windows();
  std::vector<std::string> argv{FENRA_TYPING_WINDOW};
  argv.insert(argv.end(), GetParam().window_args.begin(), GetParam().window_args.end());
  auto env = rig->client_env();
  env.push_back("FENRA_FORCE_SOFTWARE=1");
  Child win = test_support::spawn(argv, env, rig->dir(), "typing");
  ASSERT_TRUE(rig->next_new_window(15000ms)) << win.err();
  EXPECT_EQ(ime.wait(10000ms), 0) << ime.out() << ime.err();
  EXPECT_NE(ime.out().find(GetParam().content_type), std::string::npos) << ime.out();
  // The committed text itself is not checked here: this sway never sends the text-input
  // object its enter event, so it drops what the input method commits. The unit tests cover
  // commit and delete.
  win.signal(SIGTERM);
  win.wait(5000ms);
}

INSTANTIATE_TEST_SUITE_P(Fields, InputMethodUnderSway,
                         ::testing::Values(ImeCase{"plain", {}, "content_type 0 0\n"},
                                           ImeCase{
                                               "password", {"--password"}, "content_type 192 8\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
