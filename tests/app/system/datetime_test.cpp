// Automatic time and the manual clock through a fake timedatectl that records its arguments.

#include "system/datetime.h"

#include <gtest/gtest.h>

#include "support/fake_tools.h"

namespace talvio {
namespace {

using test::FakeTools;
using Argv = std::vector<std::string>;

// The exact argument list for reading the NTP property. respond answers only this list.
const Argv kShowNtp = {"show", "-p", "NTP", "--value"};

// ntp_answer_is_on trims the surrounding whitespace and then needs exactly lowercase yes. "  yes
// \t\n" passes, YES and "yes please" do not, and empty output means off.
TEST(DateTime, OnlyAPlainYesMeansAutomaticTime) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"yes\n", true}, {"  yes \t\n", true}, {"YES\n", false},
      {"no\n", false}, {"", false},          {"yes please\n", false},
  };
  for (const auto& [output, on] : cases) {
    SCOPED_TRACE(output);
    EXPECT_EQ(ntp_answer_is_on(output), on);
  }
}

TEST(DateTime, NtpQueryAsksTimedatectlForTheNtpProperty) {
  FakeTools tools;
  tools.respond("timedatectl", kShowNtp, "yes\n");
  auto path = tools.first_on_path();
  EXPECT_TRUE(ntp_enabled());
  EXPECT_EQ(tools.calls("timedatectl"), std::vector<Argv>{kShowNtp});
}

// The tool exits 1, so both calls return false. Both are still recorded, with false and true as
// their own arguments.
TEST(DateTime, NtpSwitchWritesTrueOrFalse) {
  FakeTools tools;
  tools.install("timedatectl", "", 1);  // a refusal
  auto path = tools.first_on_path();
  EXPECT_FALSE(set_ntp(false));
  EXPECT_FALSE(set_ntp(true));
  EXPECT_EQ(tools.calls("timedatectl"),
            (std::vector<Argv>{{"set-ntp", "false"}, {"set-ntp", "true"}}));
}

// The date and time go as one argument, space included, and only exit status 0 counts as success.
TEST(DateTime, SetTimeSucceedsOnlyOnExitStatusZeroAndPassesTheTextAsOneArgument) {
  const std::string text = "2024-03-07 09:05:00";
  for (const auto& [status, ok] : std::vector<std::pair<int, bool>>{{0, true}, {1, false}}) {
    SCOPED_TRACE(status);
    FakeTools tools;
    tools.install("timedatectl", "", status);
    auto path = tools.first_on_path();
    EXPECT_EQ(set_system_time(text), ok);
    EXPECT_EQ(tools.calls("timedatectl"), (std::vector<Argv>{{"set-time", text}}));
  }
}

// A script that kills itself with TERM leaves no exit status, and that must count as failure.
TEST(DateTime, TimeEndedBySignalFails) {
  FakeTools tools;
  tools.install_script("timedatectl", "kill -TERM $$");
  auto path = tools.first_on_path();
  EXPECT_FALSE(set_system_time("2024-03-07 09:05:00"));
}

// Without timedatectl, reading NTP gives false, meaning manual time, and both changes fail.
TEST(DateTime, MissingToolReadsAsManualTimeAndAFailedChange) {
  FakeTools tools;  // nothing installed
  auto path = tools.only_on_path();
  EXPECT_FALSE(ntp_enabled());
  EXPECT_FALSE(set_ntp(true));
  EXPECT_FALSE(set_system_time("2024-03-07 09:05:00"));
}

// Month, day, hour, minute and second are padded to two digits and the year to at least four, so
// 987 becomes 0987 while 12345 keeps all five digits.
TEST(DateTime, ManualTextPadsEveryPart) {
  struct Case {
    std::int32_t year;
    std::uint8_t month, day, hour, minute, second;
    const char* text;
  };
  const std::vector<Case> cases = {
      {2024, 3, 7, 9, 5, 0, "2024-03-07 09:05:00"},
      {987, 12, 31, 7, 59, 3, "0987-12-31 07:59:03"},
      {12345, 1, 1, 23, 0, 0, "12345-01-01 23:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(manual_datetime_text(c.year, c.month, c.day, c.hour, c.minute, c.second), c.text);
  }
}

}  // namespace
}  // namespace talvio
