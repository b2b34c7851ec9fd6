// Keys typed with wtype under a private headless sway reach the focused text field of a real
// window, and come back as its change messages.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "window_fixture.h"

namespace {

using namespace std::chrono_literals;
using test_support::Child;
using window_test::wait_for_output;

struct Session {
  // Each wtype run adds a keyboard to the seat and takes it away again; the compositor's own
  // stays for the whole session, so the window never loses its keyboard between runs.
  window_test::Compositor compositor;
  Child& win = compositor.program();

  ::testing::AssertionResult start(const std::vector<std::string>& args = {}) {
    auto started = compositor.start({.keyboard = true});
    if (!started) return started;
    // wtype holds each key down across a round trip to the compositor, which on a busy machine
    // can outlast sway's repeat delay: the window would rightly repeat the key. Nothing here is
    // about repeating.
    compositor.rig().swaymsg({"input", "type:keyboard", "repeat_delay", "60000"});
    std::vector<std::string> argv{FENRA_TYPING_WINDOW};
    argv.insert(argv.end(), args.begin(), args.end());
    return compositor.launch(argv);
  }

  // Each wtype run brings a new keyboard; keys already down when the keyboard enters the window
  // are not acted on, so wtype first waits for the keyboard to reach the window.
  int wtype(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"wtype", "-s", "200"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto& rig = compositor.rig();
    auto env = rig.client_env();
    env.push_back("LC_ALL=C.UTF-8");  // wtype reads its text argument in the locale's encoding
    Child c = test_support::spawn(argv, env, rig.dir(), "wtype");
    return c.wait(60000ms);
  }
};

TEST(TypingUnderSway, TypedTextEditsTheFocusedFieldAndEveryEditIsAnnounced) {
  Session s;
  ASSERT_TRUE(s.start()) << s.win.err();
  ASSERT_EQ(s.wtype({"héllo"}), 0);
  ASSERT_TRUE(wait_for_output(s.win, "change:héllo\n", 60000ms)) << s.win.out() << s.win.err();
  EXPECT_NE(s.win.out().find("change:h\n"), std::string::npos);
  EXPECT_NE(s.win.out().find("change:hé\n"), std::string::npos);

  ASSERT_EQ(s.wtype({"-k", "BackSpace"}), 0);
  EXPECT_TRUE(wait_for_output(s.win, "change:héll\n", 60000ms)) << s.win.out();

  // Home, Shift+End selects everything; typing replaces it.
  ASSERT_EQ(s.wtype({"-k", "Home", "-M", "shift", "-k", "End", "-m", "shift", "x"}), 0);
  EXPECT_TRUE(wait_for_output(s.win, "change:x\n", 60000ms)) << s.win.out();
}

TEST(TypingUnderSway, EscapeWithNothingToCloseEndsTheRunInOrder) {
  Session s;
  ASSERT_TRUE(s.start()) << s.win.err();
  // The first Escape clears the field's focus and asks the application, which ends the run.
  ASSERT_EQ(s.wtype({"-k", "Escape"}), 0);
  EXPECT_EQ(s.win.wait(60000ms), 0) << s.win.err();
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
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start());
  auto& rig = compositor.rig();
  Child ime =
      test_support::spawn({FENRA_INPUT_METHOD_CLIENT, "ime"}, rig.client_env(), rig.dir(), "ime");
  ASSERT_TRUE(wait_for_output(ime, "ready\n", 60000ms)) << ime.err();
  std::vector<std::string> argv{FENRA_TYPING_WINDOW};
  argv.insert(argv.end(), GetParam().window_args.begin(), GetParam().window_args.end());
  ASSERT_TRUE(compositor.launch(argv));
  EXPECT_EQ(ime.wait(60000ms), 0) << ime.out() << ime.err();
  EXPECT_NE(ime.out().find(GetParam().content_type), std::string::npos) << ime.out();
  // The committed text itself is not checked here: this sway never sends the text-input
  // object its enter event, so it drops what the input method commits. The unit tests cover
  // commit and delete.
}

INSTANTIATE_TEST_SUITE_P(Fields, InputMethodUnderSway,
                         ::testing::Values(ImeCase{"plain", {}, "content_type 0 0\n"},
                                           ImeCase{
                                               "password", {"--password"}, "content_type 192 8\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
