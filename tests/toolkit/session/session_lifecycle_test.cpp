// Over one run: what start-up restores, what the saves write, and a session taken over.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "session/session.h"
#include "support/temp_env.h"

namespace {

namespace fs = std::filesystem;
using fenra::SessionPersistence;
using fenra::StartKind;
using talvio::test::read_file;
using talvio::test::ScopedEnv;
using talvio::test::TempDir;
using talvio::test::write_file;

// A minimal App whose whole saved state is its page name: save_state writes the page's bytes and
// restore_state reads them back. The page after start-up therefore shows whether state.bin was
// restored, and app_id names the state folder that the tests read.
class PageApp : public fenra::App {
 public:
  // "home" is where the page stays when nothing is restored.
  std::string page = "home";
  // One entry per restore_state call, so a test can check that a restore happened exactly once.
  std::vector<std::vector<std::uint8_t>> restored;

  std::string app_id() const override { return "talvio-settings"; }
  std::optional<fenra::WindowConfig> window_config() const override { return std::nullopt; }
  void restore_state(const std::vector<std::uint8_t>& bytes) override {
    restored.push_back(bytes);
    page.assign(bytes.begin(), bytes.end());
  }
  std::vector<std::uint8_t> save_state() const override { return {page.begin(), page.end()}; }
  void set_sender(fenra::MessageSender) override {}
  std::vector<fenra::Message> poll() override { return {}; }
  void update(fenra::Message) override {}
  fenra::Element view() const override { return {}; }
  bool is_animating() const override { return false; }
  std::optional<std::string> take_focus_request() override { return std::nullopt; }
};

// Builds an earlier run's record in the encoder's compact form, with session id "sid". pid 0 names
// no running process, so an unclean record with it reads as a crash.
std::string record(bool clean, std::uint32_t pid) {
  return std::string(R"({"version":1,"session_id":"sid","clean_exit":)") +
         (clean ? "true" : "false") + ",\"pid\":" + std::to_string(pid) + "}";
}

// The record this process writes without a session identifier.
std::string own_record(bool clean) {
  return std::string(R"({"version":1,"session_id":null,"clean_exit":)") +
         (clean ? "true" : "false") + ",\"pid\":" + std::to_string(::getpid()) + "}";
}

// A second copy of this program, alive until the end of the scope: the live instance that a
// crash record can name (our own pid never counts as one).
class Twin {
 public:
  // The child waits in pause until the destructor kills it, and leaves through _exit so it never
  // returns into the test runner. A failed fork leaves pid_ negative.
  Twin() : pid_(::fork()) {
    if (pid_ == 0) {
      ::pause();
      ::_exit(0);
    }
  }
  // SIGKILL ends the child, and waitpid then reaps it so no zombie keeps the pid.
  ~Twin() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // Copying is forbidden so that exactly one destructor kills and reaps the child.
  Twin(const Twin&) = delete;
  Twin& operator=(const Twin&) = delete;
  std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }

 private:
  pid_t pid_;
};

// Only the value "1" of the restore variable asks for a restore, so "true" gives a fresh start. A
// crash record that names the live twin turns persistence off, but an explicit restore still
// restores and keeps persisting.
TEST(SessionStartup, RestoresAfterACrashOrOnRequestOnly) {
  // The twin is a live process of this same program, which the "other instance live" cases need.
  const Twin twin;
  ASSERT_GT(twin.pid(), 0u);
  struct Case {
    const char* name;
    std::optional<std::string> previous;
    std::optional<std::string> restore_var;
    StartKind kind;
    bool restored;
    bool persistence;
  } cases[] = {
      {"first run", std::nullopt, std::nullopt, StartKind::FreshStart, false, true},
      {"after clean exit", record(true, 0), std::nullopt, StartKind::FreshStart, false, true},
      {"after crash", record(false, 0), std::nullopt, StartKind::CrashRecovery, true, true},
      {"restore asked", record(true, 0), "1", StartKind::RestoreRequested, true, true},
      {"restore with other value", record(true, 0), "true", StartKind::FreshStart, false, true},
      {"other instance live", record(false, twin.pid()), std::nullopt, StartKind::FreshStart, false,
       false},
      {"restore while other live", record(false, twin.pid()), "1", StartKind::RestoreRequested,
       true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own state folder through XDG_STATE_HOME, so one case's record never
    // reaches the next.
    TempDir tmp("fenra-session");
    ScopedEnv xdg("XDG_STATE_HOME", tmp.path().string());
    const fs::path dir = tmp.path() / "talvio-settings";
    fs::create_directories(dir);
    if (c.previous) write_file(dir / "session.json", *c.previous);
    // state.bin always holds "wifi", so a restored case ends on that page and an unrestored one
    // stays on "home".
    write_file(dir / "state.bin", "wifi");

    PageApp app;
    testing::internal::CaptureStderr();
    // Comparing the optional with "1" is false when the variable is unset, so only an exact "1"
    // passes true.
    SessionPersistence rec = fenra::init_session_store(app, c.restore_var == "1");
    std::string err = testing::internal::GetCapturedStderr();
    // Until the run is recorded (once its first frame is up), the last run's record stays.
    EXPECT_EQ(read_file(dir / "session.json"), c.previous);
    // Recording the run writes this process's record with clean_exit false.
    fenra::record_run_in_progress(rec);

    EXPECT_EQ(rec.start_kind, c.kind);
    EXPECT_EQ(rec.active(), c.persistence);
    EXPECT_EQ(app.page, c.restored ? "wifi" : "home");
    EXPECT_EQ(app.restored.size(), c.restored ? 1u : 0u);
    // The new record keeps the previous run's session id, or null when there was none, takes this
    // process's pid and marks the run unclean.
    if (c.persistence) {
      EXPECT_EQ(rec.store->session_id,
                c.previous ? std::optional<std::string>("sid") : std::nullopt);
      std::string want = R"({"version":1,"session_id":)" +
                         std::string(c.previous ? "\"sid\"" : "null") +
                         R"(,"clean_exit":false,"pid":)" + std::to_string(::getpid()) + "}";
      EXPECT_EQ(read_file(dir / "session.json"), want);
    } else {
      // With persistence off, one line goes to stderr and the previous record is left untouched.
      EXPECT_EQ(err,
                "fenra: another instance of talvio-settings is running; session persistence "
                "disabled\n");
      EXPECT_EQ(read_file(dir / "session.json"), c.previous);
    }
  }
}

// A timer tick writes the state and leaves the run marked unclean. save_session_state then writes
// the state again and marks the run clean.
TEST(SessionSaving, TimerSavesStateAndExitMarksTheRunClean) {
  TempDir tmp("fenra-session");
  ScopedEnv xdg("XDG_STATE_HOME", tmp.path().string());
  const fs::path dir = tmp.path() / "talvio-settings";
  PageApp app;
  SessionPersistence rec = fenra::init_session_store(app, false);
  ASSERT_TRUE(rec.active());
  fenra::record_run_in_progress(rec);

  app.page = "sound";
  fenra::save_timer_tick(rec, app);
  EXPECT_EQ(read_file(dir / "state.bin"), "sound");
  EXPECT_EQ(read_file(dir / "session.json"), own_record(false));

  app.page = "display";
  fenra::save_session_state(rec, app);
  EXPECT_EQ(read_file(dir / "state.bin"), "display");
  EXPECT_EQ(read_file(dir / "session.json"), own_record(true));

  // The next start after that clean exit keeps its own page.
  PageApp next;
  // After that clean exit the next start is fresh, and its page stays "home" although state.bin
  // holds "display".
  SessionPersistence rec2 = fenra::init_session_store(next, false);
  EXPECT_EQ(rec2.start_kind, StartKind::FreshStart);
  EXPECT_EQ(next.page, "home");
}

TEST(SessionSaving, CompositorSessionIdIsRecordedUntilTakenOver) {
  TempDir tmp("fenra-session");
  ScopedEnv xdg("XDG_STATE_HOME", tmp.path().string());
  const fs::path dir = tmp.path() / "talvio-settings";
  PageApp app;
  SessionPersistence rec = fenra::init_session_store(app, false);
  // Each new id replaces the previous one and is written at once. A byte that is not UTF-8 reaches
  // the file as the three bytes expected below.
  fenra::on_session_created(rec, "first");
  fenra::on_session_created(rec, "sid\xff");
  EXPECT_EQ(read_file(dir / "session.json"), R"({"version":1,"session_id":"sid)"
                                             "\xEF\xBF\xBD"
                                             R"(","clean_exit":false,"pid":)" +
                                                 std::to_string(::getpid()) + "}");

  app.page = "wifi";
  fenra::save_timer_tick(rec, app);
  // The record as it stood before the takeover, so the test can show that nothing rewrites it
  // afterwards.
  const auto json_before = read_file(dir / "session.json");

  testing::internal::CaptureStderr();
  // on_session_replaced prints one line, turns persistence off and sets taken_over.
  fenra::on_session_replaced(rec);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "fenra: session taken over by another instance; this one stops persisting state\n");
  EXPECT_FALSE(rec.active());
  EXPECT_TRUE(rec.taken_over);

  // Nothing is written any more: not by the timer, not at exit, not for a new identifier.
  app.page = "sound";
  fenra::save_timer_tick(rec, app);
  fenra::on_session_created(rec, "later");
  fenra::save_session_state(rec, app);
  EXPECT_EQ(read_file(dir / "state.bin"), "wifi");
  EXPECT_EQ(read_file(dir / "session.json"), json_before);
}

}  // namespace
