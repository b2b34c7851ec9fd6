// The session files: their exact shape, the reader's rules, the state directory, crash-safe
// writes and how the start of a run is classified.
#include "session/session_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_env.h"

namespace {

namespace fs = std::filesystem;
using fenra::SessionFile;
using fenra::SessionStore;
using fenra::StartKind;
using talvio::test::read_file;
using talvio::test::TempDir;
using talvio::test::write_file;

// Copies a string's characters into the byte vector the state functions take, embedded NUL bytes
// included.
std::vector<std::uint8_t> bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(SessionFileFormat, IsCompactJsonInFixedKeyOrderAndReadsBack) {
  struct Case {
    SessionFile file;
    std::string json;
  } cases[] = {
      {{1, std::nullopt, false, 977},
       R"({"version":1,"session_id":null,"clean_exit":false,"pid":977})"},
      {{1, "ab\"c\\\n\x01é", true, 4294967295u},
       "{\"version\":1,\"session_id\":\"ab\\\"c\\\\\\n\\u0001é\",\"clean_exit\":true,\"pid\":"
       "4294967295}"},
  };
  // Each case is checked both ways: the file encodes to the text, and the text decodes back to the
  // same file.
  for (const auto& c : cases) {
    EXPECT_EQ(fenra::encode_session_file(c.file), c.json);
    EXPECT_EQ(fenra::decode_session_file(c.json), c.file) << c.json;
  }
}

// The reader takes either an object with the keys in any order or an array of the four values in
// order, and session_id may be left out. A duplicate key is refused at the top level, even an
// unknown one, but inside an unknown key's value it is skipped unread. Counts must be plain
// unsigned decimals that fit in 32 bits, with no leading zero.
TEST(SessionFileFormat, ReaderAcceptsAndRefusesByItsRules) {
  struct Case {
    std::string text;
    std::optional<SessionFile> want;
  } cases[] = {
      // Accepted: keys in any order, unknown keys skipped whatever they hold, white space
      // around the value, no session id, the array of the four values.
      {R"( {"pid":5,"extra":{"a":[1,2.5e3,null]},"clean_exit":true,"version":1} )",
       SessionFile{1, std::nullopt, true, 5}},
      {"\t{\"version\":1,\"clean_exit\":false,\"pid\":4294967295}\r\n",
       SessionFile{1, std::nullopt, false, 4294967295u}},
      {R"({"version":1,"session_id":"a\"\\\/\b\f\n\r\t\ud83d\ude00","clean_exit":false,"pid":0})",
       SessionFile{1, "a\"\\/\b\f\n\r\t\xF0\x9F\x98\x80", false, 0}},
      {R"([1,"s\u00e9",false,0])", SessionFile{1, "sé", false, 0}},
      {R"([1,null,true,7])", SessionFile{1, std::nullopt, true, 7}},
      {R"({"x":{"version":2,"version":3},"version":1,"clean_exit":false,"pid":1})",
       SessionFile{1, std::nullopt, false, 1}},
      // A field missing, or the wrong version.
      {R"({"version":1,"session_id":"x","clean_exit":false})", std::nullopt},
      {R"({"session_id":"x","clean_exit":false,"pid":1})", std::nullopt},
      {R"({"version":1,"session_id":"x","pid":1})", std::nullopt},
      {R"({"version":2,"session_id":null,"clean_exit":false,"pid":1})", std::nullopt},
      {R"([2,null,false,1])", std::nullopt},
      // Anything after the value.
      {R"({"version":1,"session_id":null,"clean_exit":false,"pid":1}x)", std::nullopt},
      {R"({"version":1,"clean_exit":false,"pid":1}{})", std::nullopt},
      {R"([1,null,false,1] 2)", std::nullopt},
      // A key given twice.
      {R"({"version":1,"version":1,"clean_exit":false,"pid":1})", std::nullopt},
      {R"({"version":1,"clean_exit":false,"pid":1,"pid":1})", std::nullopt},
      {R"({"version":1,"clean_exit":false,"clean_exit":false,"pid":1})", std::nullopt},
      {R"({"version":1,"session_id":null,"session_id":"a","clean_exit":false,"pid":1})",
       std::nullopt},
      {R"({"version":1,"x":1,"x":1,"clean_exit":false,"pid":1})", std::nullopt},
      // A fraction, an exponent or a sign in a count, or one beyond 32 bits.
      {R"({"version":1,"clean_exit":false,"pid":1.0})", std::nullopt},
      {R"({"version":1,"clean_exit":false,"pid":1e2})", std::nullopt},
      {R"({"version":1.0,"clean_exit":false,"pid":1})", std::nullopt},
      {R"({"version":1e0,"clean_exit":false,"pid":1})", std::nullopt},
      {R"({"version":10E-1,"clean_exit":false,"pid":1})", std::nullopt},
      {R"({"version":1,"clean_exit":false,"pid":-1})", std::nullopt},
      {R"({"version":1,"clean_exit":false,"pid":-0})", std::nullopt},
      {R"({"version":1,"clean_exit":false,"pid":4294967296})", std::nullopt},
      {R"({"version":4294967297,"clean_exit":false,"pid":1})", std::nullopt},
      {R"({"version":1,"clean_exit":false,"pid":18446744073709551616})", std::nullopt},
      {R"([1,null,false,4294967296])", std::nullopt},
      // Another type.
      {R"({"version":1,"clean_exit":0,"pid":1})", std::nullopt},
      {R"({"version":1,"clean_exit":"false","pid":1})", std::nullopt},
      {R"({"version":1,"clean_exit":null,"pid":1})", std::nullopt},
      {R"({"version":"1","clean_exit":false,"pid":1})", std::nullopt},
      {R"({"version":1,"clean_exit":false,"pid":[1]})", std::nullopt},
      {R"({"version":1,"session_id":5,"clean_exit":false,"pid":1})", std::nullopt},
      {R"({"version":1,"session_id":{},"clean_exit":false,"pid":1})", std::nullopt},
      {R"([1,[],false,1])", std::nullopt},
      // An array of other than four values, or no object or array at all.
      {R"([1,null,false])", std::nullopt},
      {R"([1,null,false,1,1])", std::nullopt},
      {R"([])", std::nullopt},
      {R"(1)", std::nullopt},
      {R"("x")", std::nullopt},
      {R"(null)", std::nullopt},
      // Not JSON.
      {R"({"version":1,"clean_exit":false,"pid":1)", std::nullopt},
      {R"({"version":1,"clean_exit":false,"pid":01})", std::nullopt},
      {R"({"version":1,"clean_exit":false,"pid":1,})", std::nullopt},
      {R"({'version':1,"clean_exit":false,"pid":1})", std::nullopt},
      {R"({"version":1,"clean_exit":False,"pid":1})", std::nullopt},
      {R"({"version":1,/* */"clean_exit":false,"pid":1})", std::nullopt},
      {R"({"version":1,"session_id":"\ud800","clean_exit":false,"pid":1})", std::nullopt},
      {R"({"version":1,"session_id":"\x","clean_exit":false,"pid":1})", std::nullopt},
      {"{\"version\":1,\"session_id\":\"a\tb\",\"clean_exit\":false,\"pid\":1}", std::nullopt},
      {"{\"version\":1,\"session_id\":\"\xff\",\"clean_exit\":false,\"pid\":1}", std::nullopt},
      {"{\"version\":1,\"session_id\":\"\xed\xa0\x80\",\"clean_exit\":false,\"pid\":1}",
       std::nullopt},
      {"\xEF\xBB\xBF{\"version\":1,\"clean_exit\":false,\"pid\":1}", std::nullopt},
      {std::string("{\"version\":1,\"clean_exit\":false,\"pid\":1}\0", 41), std::nullopt},
      {std::string("{\"version\":1,\"clean_exit\":false,\"pid\":1}\0x", 42), std::nullopt},
      {std::string("{\"version\":1,\"session_id\":\"a\0\",\"clean_exit\":false,\"pid\":1}", 58),
       std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
  };
  // PrintToString makes control and NUL bytes visible in a failing case's text.
  for (const auto& c : cases)
    EXPECT_EQ(fenra::decode_session_file(c.text), c.want) << testing::PrintToString(c.text);
}

// open_with takes the app id, then XDG_STATE_HOME and HOME as optionals. An absolute
// XDG_STATE_HOME gives <xdg>/<app_id>, and an empty or relative one falls back to
// <home>/.local/state/<app_id>. A missing, empty or relative home is then refused, and so is an
// app id of "", ".", ".." or one with a slash.
TEST(SessionStoreOpen, DerivesThePrivateStateDirectoryOrRefuses) {
  TempDir tmp("fenra-session");
  const std::string base = tmp.path().string();
  struct Case {
    std::optional<std::string> xdg, home;
    std::string app_id;
    std::optional<fs::path> dir;
  } cases[] = {
      {base + "/xdg", base + "/h1", "talvio-settings", fs::path(base) / "xdg" / "talvio-settings"},
      {"", base + "/h2", "talvio-settings",
       fs::path(base) / "h2" / ".local" / "state" / "talvio-settings"},
      {std::nullopt, std::nullopt, "talvio-settings", std::nullopt},
      // A relative folder would be one of the working directory: it counts as unset.
      {"state", base + "/h3", "talvio-settings",
       fs::path(base) / "h3" / ".local" / "state" / "talvio-settings"},
      {"state", "home", "talvio-settings", std::nullopt},
      {std::nullopt, "", "talvio-settings", std::nullopt},
      {base + "/x3", std::nullopt, "..", std::nullopt},
      {base + "/x4", std::nullopt, ".", std::nullopt},
      {base + "/x5", std::nullopt, "", std::nullopt},
      {base + "/x6", std::nullopt, "a/b", std::nullopt},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    auto store = SessionStore::open_with(c.app_id, c.xdg, c.home);
    std::string err = testing::internal::GetCapturedStderr();
    // The captured stderr is appended, so a mismatch shows what open_with printed.
    ASSERT_EQ(store.has_value(), c.dir.has_value()) << c.app_id << err;
    if (!store) {
      EXPECT_EQ(err,
                "fenra: session state disabled: cannot derive a state directory for app_id \"" +
                    c.app_id + "\"\n");
      continue;
    }
    EXPECT_EQ(store->dir, *c.dir);
    // A new folder holds no record yet, so there is no session id to pick up.
    EXPECT_FALSE(store->session_id);
    // Every folder made on the way is private to the user.
    for (fs::path p = *c.dir; p.string().size() > base.size(); p = p.parent_path()) {
      struct stat st;
      ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
      EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }
  }
}

// The path is printed with the invalid byte replaced, followed by the OS error text and its errno.
// The errno is 20 here because a component of the path is a file.
TEST(SessionStoreOpen, AFolderThatCannotBeMadeIsNamedAsText) {
  TempDir tmp("fenra-session");
  // A file where a folder of the path should be, under a name that is not UTF-8.
  const std::string blocked = tmp.path().string() + "/st\xff" + "te";
  write_file(blocked, "");
  testing::internal::CaptureStderr();
  auto store = SessionStore::open_with("talvio-settings", blocked, std::nullopt);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(store);
  EXPECT_EQ(err, "fenra: session state disabled: cannot create " + tmp.path().string() +
                     "/st\xEF\xBF\xBDte/talvio-settings: Not a directory (os error 20)\n");
}

TEST(SessionStoreFiles, SessionRecordCarriesCleanExitPidAndSessionId) {
  TempDir tmp("fenra-session");
  auto store = SessionStore::open_with("app", tmp.path().string(), std::nullopt);
  ASSERT_TRUE(store);
  const auto pid = std::to_string(::getpid());
  // The record takes this process's pid and the store's session_id, which is null while there is
  // none.
  fenra::write_session_file(*store, false);
  EXPECT_EQ(read_file(store->dir / "session.json"),
            R"({"version":1,"session_id":null,"clean_exit":false,"pid":)" + pid + "}");
  store->session_id = "s-1";
  fenra::write_session_file(*store, true);
  EXPECT_EQ(read_file(store->dir / "session.json"),
            R"({"version":1,"session_id":"s-1","clean_exit":true,"pid":)" + pid + "}");
  // A reopened store picks the identifier up again.
  auto again = SessionStore::open_with("app", tmp.path().string(), std::nullopt);
  ASSERT_TRUE(again);
  // open_with reads the record already in the folder and takes its session id from it.
  EXPECT_EQ(again->session_id, "s-1");
}

TEST(SessionStoreFiles, StateBytesAreWrittenOnlyWhenChangedAndRemovedWhenNone) {
  TempDir tmp("fenra-session");
  auto store = SessionStore::open_with("app", tmp.path().string(), std::nullopt);
  ASSERT_TRUE(store);
  const fs::path state = store->dir / "state.bin";
  // With no state.bin yet, read_state gives none.
  EXPECT_FALSE(fenra::read_state(*store));
  const std::string_view opaque("wifi\0x", 6);
  // The embedded NUL byte must survive the write and the read unchanged.
  fenra::write_state(*store, bytes(opaque));
  EXPECT_EQ(read_file(state), std::string(opaque));
  EXPECT_EQ(fenra::read_state(*store), bytes(opaque));
  struct stat st;
  ASSERT_EQ(::stat(state.c_str(), &st), 0);
  // The state file is private to the user: mode 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The same bytes again touch nothing: the file removed behind the store stays gone.
  fs::remove(state);
  // write_state compares the new bytes with last_state, the bytes it last wrote, and skips a write
  // when they match, so the removed file is not made again.
  fenra::write_state(*store, bytes(opaque));
  EXPECT_FALSE(fs::exists(state));
  fenra::write_state(*store, bytes("home"));
  EXPECT_EQ(read_file(state), "home");
  // std::nullopt removes the file and clears last_state, so the next bytes are written whatever
  // they are.
  fenra::write_state(*store, std::nullopt);
  EXPECT_FALSE(fs::exists(state));
  EXPECT_FALSE(store->last_state);
  write_file(state, "");
  // An empty state.bin reads as no state, not as zero bytes.
  EXPECT_FALSE(fenra::read_state(*store));
}

TEST(SessionStoreFiles, FailedWriteKeepsThePreviousFileAndRetriesNextTime) {
  TempDir tmp("fenra-session");
  auto store = SessionStore::open_with("app", tmp.path().string(), std::nullopt);
  ASSERT_TRUE(store);
  const fs::path state = store->dir / "state.bin";
  fenra::write_state(*store, bytes("wifi"));
  // A folder where the temporary file must go makes the write fail, even for root.
  fs::create_directory(store->dir / "state.bin.tmp");
  testing::internal::CaptureStderr();
  fenra::write_state(*store, bytes("sound"));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(state), "wifi");
  // The message names the file, then the OS error with its errno, 21 for a directory in the way.
  EXPECT_EQ(err, "fenra: session state: cannot write state.bin: Is a directory (os error 21)\n");
  // last_state keeps the bytes of the last successful write. The same "sound" is therefore tried
  // again next time instead of being skipped as unchanged.
  EXPECT_EQ(store->last_state, bytes("wifi"));
  fs::remove(store->dir / "state.bin.tmp");
  fenra::write_state(*store, bytes("sound"));
  EXPECT_EQ(read_file(state), "sound");

  // The session record fails the same way and leaves the old text in place.
  fs::create_directory(store->dir / "session.json.tmp");
  write_file(store->dir / "session.json", "previous");
  testing::internal::CaptureStderr();
  fenra::write_session_file(*store, true);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(store->dir / "session.json"), "previous");
  EXPECT_EQ(err, "fenra: session state: cannot write session.json: Is a directory (os error 21)\n");
}

// A stale temporary file beside the target does not block the write, and none of its bytes end up
// in the target. After success the temporary file is gone.
TEST(SessionStoreFiles, LeftoverTemporaryFileIsOverwritten) {
  TempDir tmp("fenra-session");
  const fs::path target = tmp.path() / "f";
  write_file(tmp.path() / "f.tmp", "stale stale stale");
  ASSERT_TRUE(fenra::write_atomically(target, bytes("new")));
  EXPECT_EQ(read_file(target), "new");
  EXPECT_FALSE(fs::exists(tmp.path() / "f.tmp"));
}

// probe_start_kind takes the store, the restore flag, a /proc-like root and this process's pid. A
// missing, clean or wrong-version record gives a fresh start. An unclean record is a crash unless
// its pid runs the same executable as ours, the " (deleted)" form included; an unrelated or
// unreadable executable, or our own pid, still counts as a crash. The restore flag gives
// RestoreRequested even when another instance is live.
TEST(StartKindProbe, FollowsThePreviousRunsRecord) {
  TempDir tmp("fenra-session");
  auto store = SessionStore::open_with("app", tmp.path().string(), std::nullopt);
  ASSERT_TRUE(store);
  // Processes as /proc shows them: their executables. We are 77, running the program.
  TempDir proc("fenra-proc");
  // A fake process is a numbered folder holding an exe symlink whose target need not exist, since
  // the probe works from the link's text.
  auto process = [&](int pid, const std::string& exe) {
    fs::create_directory(proc.path() / std::to_string(pid));
    fs::create_symlink(exe, proc.path() / std::to_string(pid) / "exe");
  };
  process(77, "/usr/bin/fenra-app");
  process(4242, "/usr/bin/fenra-app");            // another instance
  process(4243, "/usr/bin/fenra-app (deleted)");  // one started before an update
  process(4244, "/usr/bin/unrelated");            // whoever has the pid now
  fs::create_directory(proc.path() / "4245");     // one whose executable cannot be read
  struct Case {
    std::optional<std::string> file;
    bool restore;
    StartKind want;
  } cases[] = {
      {std::nullopt, false, StartKind::FreshStart},
      {R"({"version":1,"session_id":null,"clean_exit":true,"pid":4242})", false,
       StartKind::FreshStart},
      {R"({"version":2,"session_id":null,"clean_exit":false,"pid":4242})", false,
       StartKind::FreshStart},
      {R"({"version":1,"session_id":null,"clean_exit":false,"pid":0})", false,
       StartKind::CrashRecovery},
      {R"({"version":1,"session_id":null,"clean_exit":false,"pid":99})", false,
       StartKind::CrashRecovery},
      {R"({"version":1,"session_id":null,"clean_exit":false,"pid":4242})", false,
       StartKind::OtherInstanceLive},
      {R"({"version":1,"session_id":null,"clean_exit":false,"pid":4243})", false,
       StartKind::OtherInstanceLive},
      {R"({"version":1,"session_id":null,"clean_exit":false,"pid":4244})", false,
       StartKind::CrashRecovery},
      {R"({"version":1,"session_id":null,"clean_exit":false,"pid":4245})", false,
       StartKind::CrashRecovery},
      {R"({"version":1,"session_id":null,"clean_exit":false,"pid":77})", false,
       StartKind::CrashRecovery},
      {R"({"version":1,"session_id":null,"clean_exit":false,"pid":4242})", true,
       StartKind::RestoreRequested},
  };
  // Each case starts with no record and then writes its own, if it has one.
  for (const auto& c : cases) {
    fs::remove(store->dir / "session.json");
    if (c.file) write_file(store->dir / "session.json", *c.file);
    EXPECT_EQ(fenra::probe_start_kind(*store, c.restore, proc.path(), 77), c.want)
        << c.file.value_or("(none)");
  }
}

// Without the last two arguments, the probe reads the real /proc and this process's own pid.
TEST(StartKindProbe, ALiveProcessOfThisProgramIsAnotherInstanceAndOurOwnPidIsNot) {
  TempDir tmp("fenra-session");
  auto store = SessionStore::open_with("app", tmp.path().string(), std::nullopt);
  ASSERT_TRUE(store);
  auto record = [&](pid_t pid) {
    write_file(
        store->dir / "session.json",
        R"({"version":1,"session_id":null,"clean_exit":false,"pid":)" + std::to_string(pid) + "}");
  };
  // Our own parent runs another program; pid 1 runs the system's init.
  for (pid_t other : {::getppid(), pid_t{1}}) {
    // The parent runs another program and pid 1 runs init, so neither matches this executable and
    // the unclean record reads as a crash.
    record(other);
    EXPECT_EQ(fenra::probe_start_kind(*store, false), StartKind::CrashRecovery) << other;
  }
  // Our own pid never counts as another instance, even though it runs this executable.
  record(::getpid());
  EXPECT_EQ(fenra::probe_start_kind(*store, false), StartKind::CrashRecovery);
  // A second copy of this very program is another instance.
  const pid_t twin = ::fork();
  ASSERT_GE(twin, 0);
  // The forked child runs the very same executable, so a record naming it is OtherInstanceLive. It
  // pauses until it is killed and reaped below, and leaves only through _exit.
  if (twin == 0) {
    ::pause();
    ::_exit(0);
  }
  record(twin);
  EXPECT_EQ(fenra::probe_start_kind(*store, false), StartKind::OtherInstanceLive);
  ::kill(twin, SIGKILL);
  ::waitpid(twin, nullptr, 0);
}

// Limits are checked on the file size before anything is read: 1048576 bytes for state.bin and
// 65536 for session.json. Each file over its limit reads as none and prints one line with its full
// path.
TEST(SessionStoreFiles, OversizedFilesAreRefusedUnreadWithOneLineEach) {
  TempDir tmp("fenra-session");
  auto store = SessionStore::open_with("app", tmp.path().string(), std::nullopt);
  ASSERT_TRUE(store);
  const fs::path state = store->dir / "state.bin", record = store->dir / "session.json";
  // Sparse: half a gigabyte that takes no room on the disk.
  write_file(state, "wifi");
  // 512ull << 20 is 536870912 bytes; resize_file extends the file without writing data.
  fs::resize_file(state, 512ull << 20);
  // The 70000 x's alone take the record past its 65536-byte limit.
  write_file(record, R"({"version":1,"session_id":")" + std::string(70000, 'x') +
                         R"(","clean_exit":false,"pid":0})");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(fenra::read_state(*store));
  EXPECT_FALSE(fenra::read_session_file(store->dir));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[fenra session] skipping " + state.string() +
                     ": larger than 1048576 bytes\n"
                     "[fenra session] skipping " +
                     record.string() + ": larger than 65536 bytes\n");
  // Files within the limits read as before.
  fs::resize_file(state, fenra::kStateFileLimit);
  // A file of exactly kStateFileLimit bytes is read whole, so the limit itself is allowed.
  EXPECT_EQ(fenra::read_state(*store)->size(), fenra::kStateFileLimit);
}

}  // namespace
