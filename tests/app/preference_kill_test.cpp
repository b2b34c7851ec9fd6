// The preference file under a writer killed at any moment: what is left is always the old
// content or the new one, whole.
#include <gtest/gtest.h>

#include <string>

#include "app/config.h"
#include "support/kill_loop.h"
#include "support/temp_env.h"

namespace talvio {
namespace {

TEST(PreferenceFile, WriterKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
  test::TempHome home;
  // Large values make each write long enough for kills to land inside it.
  const std::string a(200000, 'a'), b(200000, 'b');
  write_config_key("language", a);
  const auto file = *config_path() / "settings.toml";
  const std::string content_a = "language=" + a + "\n", content_b = "language=" + b + "\n";
  ASSERT_EQ(test::read_file(file), content_a);

  const auto report = test::kill_while_writing(
      [&] {
        for (;;) {
          write_config_key("language", b);
          write_config_key("language", a);
        }
      },
      file, 200);
  EXPECT_EQ(report.rounds, 200);
  for (const auto& content : report.contents) {
    EXPECT_TRUE(content == content_a || content == content_b)
        << "torn file of " << content.size() << " bytes";
  }
  // At most the one temporary file of an interrupted write is left beside it.
  for (const auto& name : report.names)
    EXPECT_TRUE(name == "settings.toml" || name == "settings.toml.new") << name;
}

}  // namespace
}  // namespace talvio
