/*
 * Builds the about page from a filled-in fixture state and checks its layout, its fact rows and
 * its messages through the tree helpers. The page root is a scroll whose child column holds the
 * rows, so column_of unwraps those two levels before spacing and child kinds are read. Titles,
 * details and subtitles are then checked row by row. The last test confirms that only the header's
 * back button sends anything.
 */
#include "ui/about_page.h"

#include "page_fixture.h"

namespace talvio::test {
namespace {

using fenra::Element;

class AboutPage : public PageTest {};

// Dereferences both casts without checking, so it must only be given roots that are a Scroll
// wrapping a Column.
const Element::Column& column_of(const Element& root) {
  return *root.as<Element::Scroll>()->child->as<Element::Column>();
}

TEST_F(AboutPage, FactRowsInOrderWithTheirValuesAndNoMessages) {
  state.hostname = "pinephone";
  state.user_name = "ana";
  state.os_name = "Talvio OS 2";
  state.kernel_release = "6.6.1";
  state.cpu_model = "Cortex-A53";
  state.cpu_cores = 4;
  // 3 << 20 kB is 3 GiB, which the Memory row prints with one decimal as "3.0 GB".
  state.mem_used_kb = 3ull << 20;  // 3 GiB
  state.mem_total_kb = 8ull << 20;
  // One day, two hours and five minutes, which the Uptime row renders as "1d 2h 5m".
  state.uptime_s = 86400 + 2 * 3600 + 5 * 60;
  state.ipv4_address = "192.168.1.20";
  const auto root = about_page(state);
  const auto& page = column_of(root);
  EXPECT_EQ(page.spacing, fenra::Length::px(4));
  EXPECT_EQ(page.padding, fenra::Length::px(24));
  ASSERT_EQ(page.children.size(), 13u);
  // Dividers separate the pairs; the filler spacer comes last.
  for (std::size_t i : {3u, 6u, 9u}) EXPECT_NE(page.children[i].as<Element::Divider>(), nullptr);
  EXPECT_NE(page.children[12].as<Element::Spacer>(), nullptr);

  EXPECT_EQ(tree::titles(root),
            (std::vector<std::string>{"Device name", "User", "Operating System", "Kernel",
                                      "Processor", "Memory", "Uptime", "IP address"}));
  const std::pair<const char*, const char*> details[] = {
      {"Device name", "pinephone"},        {"User", "ana"},
      {"Operating System", "Talvio OS 2"}, {"Kernel", "6.6.1"},
      {"Memory", "3.0 GB / 8.0 GB"},       {"Uptime", "1d 2h 5m"},
      {"IP address", "192.168.1.20"}};
  // Fact rows are plain read-outs: each shows its value as detail, has no subtitle and carries no
  // message.
  for (const auto& [title, detail] : details) {
    const auto* row = tree::item(root, title);
    ASSERT_NE(row, nullptr) << title;
    EXPECT_EQ(row->detail, detail) << title;
    EXPECT_FALSE(row->subtitle) << title;
    EXPECT_FALSE(msg_of(row->message)) << title;
  }
  // Processor is the exception: model and core count go in the subtitle and the detail stays
  // empty.
  const auto* cpu = tree::item(root, "Processor");
  EXPECT_EQ(cpu->subtitle, "Cortex-A53 (4 cores)");
  EXPECT_FALSE(cpu->detail);
  // The header's back button is the only control.
  const auto buttons = tree::all<Element::Button>(root);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(msg_of(buttons[0]->message), Msg(Msg::GoHome{}));
}

TEST_F(AboutPage, MissingAddressReadsNotConnectedAndOneCoreKeepsThePlural) {
  state.cpu_model = "Unknown CPU";
  state.cpu_cores = 1;
  state.ipv4_address.reset();
  const auto root = about_page(state);
  EXPECT_EQ(tree::item(root, "IP address")->detail, "Not connected");
  // The count is never made singular, so one core reads "1 cores"; fixture memory left at zero
  // prints as "0 B / 0 B".
  EXPECT_EQ(tree::item(root, "Processor")->subtitle, "Unknown CPU (1 cores)");
  EXPECT_EQ(tree::item(root, "Memory")->detail, "0 B / 0 B");
}

TEST_F(AboutPage, UptimeShowsMinutesHoursAndDaysOnlyOnceReached) {
  // Each unit appears only once reached: seconds are dropped, so 59 reads "0m", 3600 first brings
  // hours as "1h 0m", and 86400 first brings days.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0m"},       {59, "0m"},         {60, "1m"},          {3599, "59m"},
      {3600, "1h 0m"}, {86399, "23h 59m"}, {86400, "1d 0h 0m"},
  };
  for (const auto& [s, expected] : cases) EXPECT_EQ(uptime_text(s), expected) << s;
}

TEST_F(AboutPage, TitlesFollowTheLocale) {
  fenra::set_current_locale("de");
  const auto root = about_page(state);
  // Under the "de" locale the first title must come from the translation table and differ from the
  // English text.
  EXPECT_EQ(tree::titles(root).front(), tr("about.device_name"));
  EXPECT_NE(tree::titles(root).front(), "Device name");
}

}  // namespace
}  // namespace talvio::test
