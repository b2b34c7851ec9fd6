// The built program, focused, while another application takes the clipboard over and over and
// sits on every pipe it is handed, or asks for ours again and again into one pipe it never
// reads: the program's threads, descriptors and memory stay where they were, and under a
// descriptor limit it goes on running, answering keys and serving its clipboard.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_fixture.h"
#include "support/clipboard_peer.h"

namespace {

using namespace std::chrono_literals;

// What the program reads of one transfer at most.
constexpr std::size_t kTransferBytes = 16u << 20;
// What the toolkit offers its clipboard as, in its order.
const std::vector<std::string> kOurTypes = {"text/plain;charset=utf-8", "text/plain",
                                            "UTF8_STRING"};

// Entries of /proc/PID/<folder> (its threads, its open descriptors).
std::size_t entries(pid_t pid, const char* folder) {
  std::error_code ec;
  std::size_t n = 0;
  for (auto it =
           std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/" + folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++n;
  return n;
}

std::string proc_text(pid_t pid, const char* file) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class HostileClipboardOwner : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pipes whose reader has gone are let go by the owner; a write into one must not end us.
    std::signal(SIGPIPE, SIG_IGN);
    ASSERT_TRUE(desktop_.start());
  }

  // Starts the program (with `argv` as its whole command line when given) and waits until its
  // window has settled; then the other application connects.
  void launch(const std::vector<std::string>& argv = {}) {
    ASSERT_TRUE(desktop_.launch({.argv = argv})) << desktop_.program().err();
    ASSERT_TRUE(desktop_.settled_shot());
    peer_ = test_support::ClipboardPeer::connect(desktop_.rig().wayland_display());
    ASSERT_TRUE(peer_) << "the compositor offers no data control";
  }

  bool running() { return desktop_.program().wait(0ms) < 0; }

  // Waits until the program holds at most `most` descriptors; false after `limit`.
  bool descriptors_fall_to(pid_t pid, std::size_t most, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (entries(pid, "fd") > most) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  // Pastes until another application gets `want` (the program may still be taking keys).
  bool paste_becomes(const std::string& want) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    do {
      if (desktop_.paste() == want) return true;
      std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  e2e::Desktop desktop_{{.system_bus = false, .keyboard = true}};
  std::unique_ptr<test_support::ClipboardPeer> peer_;
};

// The same desktop, the other application asking for our clipboard instead of owning its own.
class HostileClipboardReader : public HostileClipboardOwner {
 protected:
  // Types `keys` into the search field, then selects and copies everything in it.
  void type_and_copy(std::initializer_list<int> keys) {
    auto& keyboard = desktop_.keyboard();
    for (auto k : keys) keyboard.tap(k);
    keyboard.ctrl_tap(KEY_A);
    keyboard.ctrl_tap(KEY_C);
  }
};

TEST_F(HostileClipboardOwner, FourHundredHeldSelectionsLeaveThreadsAndDescriptorsAsTheyWere) {
  ASSERT_NO_FATAL_FAILURE(launch());
  const pid_t pid = desktop_.program().pid;
  const std::size_t threads = entries(pid, "task"), fds = entries(pid, "fd");
  ASSERT_GT(threads, 0u);
  ASSERT_GT(fds, 0u);

  // Each selection has been asked for by the program before the next is taken.
  ASSERT_EQ(peer_->keep_taking_selection(400, 0, 10000ms), 400u) << desktop_.program().err();
  EXPECT_LE(entries(pid, "task"), threads + 2) << "threads at the start: " << threads;
  // The last transfers may still hold their pipes (each ends within the 2-s limit on a transfer
  // that moves nothing), and a busy machine may find other work of the program in flight; a
  // descriptor kept per selection would never let the count fall back.
  EXPECT_TRUE(descriptors_fall_to(pid, fds + 4, 5000ms))
      << "descriptors at the start: " << fds << ", now: " << entries(pid, "fd");
  EXPECT_LE(peer_->held_pipes(), 2u);
  EXPECT_TRUE(running()) << desktop_.program().err();
}

TEST_F(HostileClipboardOwner,
       UnderADescriptorLimitTwelveHundredHeldSelectionsLeaveTheWindowTyping) {
  ASSERT_NO_FATAL_FAILURE(launch({"prlimit", "--nofile=1024", "--", TALVIO_EXE, "--light"}));
  const pid_t pid = desktop_.program().pid;
  ASSERT_NE(proc_text(pid, "limits").find("Max open files            1024 "), std::string::npos)
      << proc_text(pid, "limits");

  EXPECT_EQ(peer_->keep_taking_selection(1200, 0, 10000ms), 1200u) << desktop_.program().err();
  ASSERT_TRUE(running()) << desktop_.program().err();

  // The keys still reach the search field, and its text our clipboard.
  auto& keyboard = desktop_.keyboard();
  keyboard.tap(KEY_TAB);
  for (auto k : {KEY_W, KEY_I, KEY_F, KEY_I}) keyboard.tap(k);
  keyboard.ctrl_tap(KEY_A);
  keyboard.ctrl_tap(KEY_C);
  EXPECT_TRUE(paste_becomes("wifi")) << desktop_.paste().value_or("<nobody served the clipboard>");
  EXPECT_TRUE(running()) << desktop_.program().err();
}

TEST_F(HostileClipboardOwner, HeldTransfersPastTheLimitKeepMemoryWithinTwoOfThem) {
  ASSERT_NO_FATAL_FAILURE(launch());
  const pid_t pid = desktop_.program().pid;
  const auto at_rest = e2e::process_status_kb(pid, "VmHWM");
  ASSERT_TRUE(at_rest);

  // Every pipe gets one byte more than a transfer is read to; the last one is read to its end.
  ASSERT_EQ(peer_->keep_taking_selection(40, kTransferBytes + 1, 10000ms), 40u)
      << desktop_.program().err();
  EXPECT_TRUE(peer_->fill_held_pipes(60000ms));
  const auto peak = e2e::process_status_kb(pid, "VmHWM");
  ASSERT_TRUE(peak) << desktop_.program().err();
  EXPECT_LT(*peak - *at_rest, 2 * kTransferBytes / 1024)
      << "kB the peak rose by, over " << *at_rest << " kB at rest";
  EXPECT_TRUE(running()) << desktop_.program().err();
}

TEST_F(HostileClipboardReader,
       UnderADescriptorLimitThreeThousandAsksIntoOneFullPipeLeaveTheWindowTypingAndServing) {
  ASSERT_NO_FATAL_FAILURE(launch({"prlimit", "--nofile=1024", "--", TALVIO_EXE, "--light"}));
  const pid_t pid = desktop_.program().pid;
  ASSERT_NE(proc_text(pid, "limits").find("Max open files            1024 "), std::string::npos)
      << proc_text(pid, "limits");
  desktop_.keyboard().tap(KEY_TAB);
  type_and_copy({KEY_W, KEY_I, KEY_F, KEY_I});
  ASSERT_TRUE(paste_becomes("wifi")) << desktop_.paste().value_or("<nobody served the clipboard>");
  const std::size_t fds = entries(pid, "fd");
  ASSERT_GT(fds, 0u);

  // Far more asks than the program may hold descriptors, each one a write that cannot move;
  // a careful reader among them gets the whole text each time.
  EXPECT_EQ(peer_->ask_into_one_full_pipe(kOurTypes, 3000, "wifi", 10000ms), 3000u)
      << desktop_.program().err();
  // Every copy of the pipe handed to the program is let go, and nothing else stays behind.
  EXPECT_TRUE(peer_->writer_hung_up(20000ms));
  EXPECT_TRUE(descriptors_fall_to(pid, fds + 2, 10000ms))
      << entries(pid, "fd") << " descriptors, " << fds << " before the asks";
  ASSERT_TRUE(running()) << desktop_.program().err();

  // The keys still reach the field, and its whole text another application that reads.
  type_and_copy({KEY_B, KEY_L, KEY_U, KEY_E, KEY_T, KEY_O, KEY_O, KEY_T, KEY_H});
  EXPECT_TRUE(paste_becomes("bluetooth"))
      << desktop_.paste().value_or("<nobody served the clipboard>");
  EXPECT_TRUE(running()) << desktop_.program().err();
}

}  // namespace
