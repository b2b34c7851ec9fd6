/*
 * Checks how screens are named and identified, and how State builds on those identifiers.
 * page_from_name accepts only seven exact screen names, while PAGE_IDS pairs each page with its
 * identifier at the page's own index. save_state and restore_state round-trip a page through the
 * bytes of that identifier. The remaining cases pin State's fixed app identity, when is_animating
 * reports a job, the one-shot focus request, and the sender placed in the shared open_requests
 * mailbox.
 */
#include "app/page.h"

#include <gtest/gtest.h>

#include "app/page_work.h"
#include "app/state.h"

namespace talvio {
namespace {

TEST(PageFromName, OnlySevenScreenNamesOpenAPage) {
  // Matching is exact: another case, a trailing space, a flag-style prefix or the empty string
  // give no page, and so do home and about.
  const std::vector<std::pair<std::string, std::optional<Page>>> cases = {
      {"wifi", Page::Wifi},
      {"bluetooth", Page::Bluetooth},
      {"cellular", Page::Cellular},
      {"display", Page::Display},
      {"monitors", Page::Monitors},
      {"sound", Page::Sound},
      {"battery", Page::Battery},
      {"Wifi", std::nullopt},
      {"WIFI", std::nullopt},
      {"home", std::nullopt},
      {"about", std::nullopt},
      {"", std::nullopt},
      {"--screen=wifi", std::nullopt},
      {"wifi ", std::nullopt},
  };
  for (const auto& [name, page] : cases) EXPECT_EQ(page_from_name(name), page) << name;
}

TEST(PageIds, EveryPageHasItsIdentifierInOrder) {
  for (std::size_t i = 0; i < PAGE_IDS.size(); ++i) {
    // Each entry's enum value equals its index, so entry 3 must hold the page whose underlying
    // value is 3.
    EXPECT_EQ(static_cast<std::size_t>(PAGE_IDS[i].second), i);
    EXPECT_EQ(page_from_id(PAGE_IDS[i].first), PAGE_IDS[i].second);
  }
  // Multi-word pages use snake_case identifiers.
  EXPECT_EQ(page_id(Page::PortableHotspot), "portable_hotspot");
  EXPECT_EQ(page_id(Page::DateTime), "date_time");
}

std::vector<std::uint8_t> bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(SessionState, SavesThePageIdentifierAndRestoresOnlyExactIdentifiers) {
  State state;
  state.page = Page::PortableHotspot;
  EXPECT_EQ(state.save_state(), bytes("portable_hotspot"));

  // Restore changes the page only for bytes that spell an identifier exactly; uppercase, a
  // trailing newline, non-text bytes and empty input all leave PortableHotspot in place.
  const std::vector<std::pair<std::vector<std::uint8_t>, Page>> cases = {
      {bytes("battery"), Page::Battery},
      {bytes("BATTERY"), Page::PortableHotspot},
      {bytes("battery\n"), Page::PortableHotspot},
      {{0xff, 0xfe}, Page::PortableHotspot},
      {{}, Page::PortableHotspot},
  };
  for (const auto& [input, expected] : cases) {
    State s;
    s.page = Page::PortableHotspot;
    s.restore_state(input);
    EXPECT_EQ(s.page, expected);
  }
}

TEST(AppIdentity, AnswersTheSettingsIdentity) {
  State state;
  EXPECT_EQ(state.app_id(), "talvio-settings");
  auto config = state.window_config();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->title, "Talvio Settings");
  EXPECT_EQ(config->app_id, "talvio-settings");
}

TEST(IsAnimating, OnlyWhileTheShownPageWaitsForItsJob) {
  struct Case {
    Page page;
    bool wifi_scanning, bt_scanning, outputs_busy, expected;
  };
  // Only the busy flag of the shown page counts, so Home never animates and Bluetooth ignores
  // wifi_scanning and outputs_busy.
  const Case cases[] = {
      {Page::Wifi, false, false, false, false},    {Page::Wifi, true, false, false, true},
      {Page::Home, true, true, true, false},       {Page::Bluetooth, false, true, false, true},
      {Page::Bluetooth, true, false, true, false}, {Page::Monitors, false, false, true, true},
  };
  for (const auto& c : cases) {
    State s;
    s.page = c.page;
    s.wifi_scanning = c.wifi_scanning;
    s.bt_scanning = c.bt_scanning;
    s.outputs_busy = c.outputs_busy;
    EXPECT_EQ(s.is_animating(), c.expected) << page_id(c.page);
  }
}

TEST(FocusRequest, IsTakenOnce) {
  State state;
  state.focus_request = "wifi/password";
  EXPECT_EQ(state.take_focus_request(), std::optional<std::string>("wifi/password"));
  // The first take cleared the request.
  EXPECT_EQ(state.take_focus_request(), std::nullopt);
}

TEST(SetSender, StoresTheLoopSenderInTheSharedMailbox) {
  State state;
  // Holding the same handle before set_sender lets the test see what the state stored.
  auto shared = state.open_requests;
  int sent = 0;
  state.set_sender(fenra::MessageSender([&](fenra::Message) { return ++sent > 0; }));
  std::lock_guard lock(shared->mutex);
  ASSERT_TRUE(shared->sender.has_value());
  EXPECT_TRUE(shared->sender->send(fenra::Message{}));
  EXPECT_EQ(sent, 1);
}

}  // namespace
}  // namespace talvio
