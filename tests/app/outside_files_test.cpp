// Files from outside the program: a FIFO where the preference file or a desktop entry belongs
// is skipped with a log line and never opened in a way that blocks.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/config.h"
#include "support/temp_env.h"
#include "system/installed_apps.h"

namespace talvio {
namespace {

namespace fs = std::filesystem;

void make_fifo(const fs::path& path) {
  fs::create_directories(path.parent_path());
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// Collects what the program logs for the scope.
class LogCapture {
 public:
  LogCapture()
      : old_(spdlog::default_logger()),
        logger_(std::make_shared<spdlog::logger>(
            "capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(out_))) {
    spdlog::set_default_logger(logger_);
  }
  ~LogCapture() { spdlog::set_default_logger(old_); }
  std::string text() const { return out_.str(); }

 private:
  std::ostringstream out_;
  std::shared_ptr<spdlog::logger> old_, logger_;
};

TEST(OutsideFiles, FifoPreferenceFileIsSkippedWithALogLineAndNeverWrittenOver) {
  test::TempHome home;
  const auto file = *config_path() / "settings.toml";
  make_fifo(file);
  LogCapture log;
  EXPECT_TRUE(read_config().empty());
  EXPECT_EQ(config_get("language"), std::nullopt);
  write_config_key("language", "fi");
  EXPECT_TRUE(fs::is_fifo(file));
  EXPECT_NE(log.text().find("skipping preference file " + file.string() + ": not a regular file"),
            std::string::npos)
      << log.text();
}

TEST(OutsideFiles, FifoDesktopEntryIsSkippedWithALogLine) {
  test::TempDir dir("fifo-desktop");
  make_fifo(dir.path() / "blocker.desktop");
  test::write_file(dir.path() / "editor.desktop",
                   "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n");
  LogCapture log;
  const auto apps = list_installed_apps_in({dir.path()});
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0].name, "Editor");
  EXPECT_NE(log.text().find("skipping desktop entry " + (dir.path() / "blocker.desktop").string() +
                            ": not a regular file"),
            std::string::npos)
      << log.text();
}

}  // namespace
}  // namespace talvio
