// The session files under a writer killed at any moment: what is left is always the old
// content or the new one, whole.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "session/session_store.h"
#include "support/kill_loop.h"
#include "support/temp_env.h"

namespace fenra {
namespace {

TEST(SessionFiles, WriterKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
  talvio::test::TempDir state_home("session-kill");
  auto opened = SessionStore::open_with("kill-test", state_home.path().string(), std::nullopt);
  ASSERT_TRUE(opened);
  SessionStore store = *opened;

  const std::vector<std::uint8_t> a(300000, 'a'), b(300000, 'b');
  write_state(store, a);
  write_session_file(store, false);

  struct Case {
    const char* file;
    std::function<void()> write_forever;
    std::function<bool(const std::string&)> whole;
  } cases[] = {
      {"state.bin",
       [&] {
         SessionStore s = store;
         for (;;) {
           s.last_state.reset();
           write_state(s, b);
           s.last_state.reset();
           write_state(s, a);
         }
       },
       [&](const std::string& content) {
         return content == std::string(a.begin(), a.end()) ||
                content == std::string(b.begin(), b.end());
       }},
      {"session.json",
       [&] {
         for (;;) {
           write_session_file(store, false);
           write_session_file(store, true);
         }
       },
       // The writer is another process, so its records carry its own pid: a whole record is
       // one that reads back and writes out to the same text.
       [&](const std::string& content) {
         const auto f = decode_session_file(content);
         return f && encode_session_file(*f) == content;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto report = talvio::test::kill_while_writing(c.write_forever, store.dir / c.file, 150);
    EXPECT_EQ(report.rounds, 150);
    for (const auto& content : report.contents)
      EXPECT_TRUE(c.whole(content)) << "torn file of " << content.size() << " bytes";
    for (const auto& name : report.names) {
      EXPECT_TRUE(name == "state.bin" || name == "session.json" || name == "state.bin.tmp" ||
                  name == "session.json.tmp")
          << name;
    }
  }
}

}  // namespace
}  // namespace fenra
