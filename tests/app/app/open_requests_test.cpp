// The mailbox between the single-instance service and the window's loop, without a bus: offers
// made as the service makes them, one thread each, and takes made as the loop's poll hook does.

#include "app/open_requests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace talvio {
namespace {

using namespace std::chrono_literals;

// Far longer than any step here takes, also on a busy machine: no verdict rests on it.
constexpr std::chrono::milliseconds kLimit{60000};

// An offer of a loop that has no time for it: answered busy at once, unless answered otherwise.
OpenAnswer offer_to_busy_loop(OpenRequests& requests, const std::string& screen,
                              const std::string& caller) {
  return open_screen(requests, screen, caller, 0ms);
}

struct Offered {
  OpenAnswer answer;
  std::vector<std::string> taken;  // what the loop took meanwhile, in order
};

// An offer made while the loop runs: the loop takes whatever is put in, until the offer is
// answered.
Offered offer_to_running_loop(OpenRequests& requests, const std::string& screen,
                              const std::string& caller) {
  auto answer =
      std::async(std::launch::async, [&] { return open_screen(requests, screen, caller, kLimit); });
  std::vector<std::string> taken;
  const auto end = std::chrono::steady_clock::now() + kLimit;
  while (answer.wait_for(1ms) != std::future_status::ready &&
         std::chrono::steady_clock::now() < end) {
    for (auto& s : take_open_screens(requests)) taken.push_back(std::move(s));
  }
  return {answer.get(), taken};
}

TEST(OpenRequests, APageAskedForBeforeTheLoopsFirstTurnStaysForItButIsTakenOnlyByIt) {
  for (const bool loop_has_sender : {false, true}) {
    SCOPED_TRACE(loop_has_sender ? "the loop's sender is set" : "no loop yet");
    OpenRequests requests;
    int woken = 0;
    if (loop_has_sender)
      requests.sender = fenra::MessageSender([&](fenra::Message) { return ++woken > 0; });
    // Before the first turn a start is told busy, as at a busy loop, and not that its page is
    // shown: the run may still die before its loop ever turns. The page stays all the same.
    EXPECT_EQ(offer_to_busy_loop(requests, "wifi", ":1.7"), OpenAnswer::Busy);
    EXPECT_EQ(offer_to_busy_loop(requests, "sound", ":1.8"), OpenAnswer::Busy);
    EXPECT_EQ(woken, loop_has_sender ? 2 : 0);
    // Offered again, wifi waits on the page it left: the first turn takes it once, and answers
    // it taken.
    Offered again = offer_to_running_loop(requests, "wifi", ":1.7");
    EXPECT_EQ(again.answer, OpenAnswer::Taken);
    EXPECT_EQ(again.taken, (std::vector<std::string>{"wifi", "sound"}));
    // The other start, offering again after that turn, is told its page is taken.
    EXPECT_EQ(offer_to_busy_loop(requests, "sound", ":1.8"), OpenAnswer::Taken);
    // From the first turn on, a page waits for the loop: a busy one takes it out again.
    EXPECT_EQ(offer_to_busy_loop(requests, "battery", ":1.9"), OpenAnswer::Busy);
    EXPECT_TRUE(take_open_screens(requests).empty());
  }
}

TEST(OpenRequests, ARunThatClosesBeforeItsFirstTurnTellsEveryStartItShowsNothing) {
  OpenRequests requests;
  EXPECT_EQ(offer_to_busy_loop(requests, "wifi", ":1.7"), OpenAnswer::Busy);
  auto waiting = std::async(std::launch::async,
                            [&] { return open_screen(requests, "sound", ":1.8", kLimit); });
  // Its start-up fails while sound waits: the run leaves without a loop.
  while (waiting.wait_for(1ms) != std::future_status::ready) {
    std::lock_guard lock(requests.mutex);
    if (requests.waiting.size() == 2) break;
  }
  close_open_requests(requests);
  EXPECT_EQ(waiting.get(), OpenAnswer::Closing);
  EXPECT_EQ(offer_to_busy_loop(requests, "wifi", ":1.7"), OpenAnswer::Closing);
  EXPECT_TRUE(take_open_screens(requests).empty());
}

TEST(OpenRequests, StartsToldBusyKeepThePlaceOfTheirFirstOfferSoTheLastStartsPageIsShownLast) {
  // The starts asked for their pages in this order while the loop was busy. The loop comes back
  // while one of them offers its page again; the others offer theirs again afterwards, the
  // first start last (its offer can come at any time). A later start that asks for no page, or
  // for one that does not exist, hides none asked for before it.
  const struct {
    std::vector<const char*> starts;
    const char* back_during;
    std::vector<const char*> then_offer;
    std::vector<std::string> shown;
  } kCases[] = {
      {{"wifi", "sound", "battery"}, "wifi", {"battery", "sound"}, {"wifi", "battery"}},
      {{"wifi", "sound", "battery"}, "sound", {"battery", "wifi"}, {"sound", "battery"}},
      {{"wifi", "sound", "battery"}, "battery", {"sound", "wifi"}, {"battery"}},
      {{"wifi", ""}, "", {"wifi"}, {"wifi"}},
      {{"battery", "no-such-page"}, "no-such-page", {"battery"}, {"battery"}},
      {{"wifi", ""}, "wifi", {""}, {"wifi"}},
      {{"", "sound"}, "", {"sound"}, {"sound"}},
  };
  const auto caller_of = [](const std::string& screen) { return ":1.caller-" + screen; };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("back during '") + c.back_during + "' of " +
                 std::to_string(c.starts.size()) + " starts");
    OpenRequests requests;
    EXPECT_TRUE(take_open_screens(requests).empty());  // the loop's first turn
    for (const char* screen : c.starts)
      EXPECT_EQ(offer_to_busy_loop(requests, screen, caller_of(screen)), OpenAnswer::Busy);

    std::vector<std::string> shown;
    Offered back = offer_to_running_loop(requests, c.back_during, caller_of(c.back_during));
    EXPECT_EQ(back.answer, OpenAnswer::Taken);
    shown.insert(shown.end(), back.taken.begin(), back.taken.end());
    for (const char* screen : c.then_offer) {
      // Each start is told its page is taken: the window shows it, or a page asked for later.
      Offered again = offer_to_running_loop(requests, screen, caller_of(screen));
      EXPECT_EQ(again.answer, OpenAnswer::Taken) << screen;
      shown.insert(shown.end(), again.taken.begin(), again.taken.end());
    }
    EXPECT_EQ(shown, c.shown);
    // Answered, the starts are forgotten: a new offer of the same caller is a new request.
    EXPECT_TRUE(requests.busy_callers.empty());
  }
}

TEST(OpenRequests, AnOfferWithoutACallerOrAfterTheCloseKeepsNoPlace) {
  OpenRequests requests;
  EXPECT_TRUE(take_open_screens(requests).empty());
  EXPECT_EQ(offer_to_busy_loop(requests, "wifi", ""), OpenAnswer::Busy);
  EXPECT_EQ(offer_to_busy_loop(requests, "sound", ":1.4"), OpenAnswer::Busy);
  EXPECT_EQ(offer_to_running_loop(requests, "battery", ":1.5").taken,
            std::vector<std::string>{"battery"});
  // Nothing tells an unknown caller's next offer from a new one: it comes after battery.
  EXPECT_EQ(offer_to_running_loop(requests, "wifi", "").taken, std::vector<std::string>{"wifi"});
  close_open_requests(requests);
  EXPECT_EQ(offer_to_busy_loop(requests, "sound", ":1.4"), OpenAnswer::Closing);
  EXPECT_TRUE(take_open_screens(requests).empty());
}

TEST(OpenRequests, TheMailboxKeepsAtMostItsLimitsInNamesAndBytes) {
  OpenRequests requests;
  // Before the first turn, an offer waits on its page until a flood pushes it out: it is told
  // busy then, not that its page is taken.
  auto pushed_out = std::async(std::launch::async,
                               [&] { return open_screen(requests, "wifi", ":1.first", kLimit); });
  while (pushed_out.wait_for(1ms) != std::future_status::ready) {
    std::lock_guard lock(requests.mutex);
    if (!requests.waiting.empty()) break;
  }
  // A peer flooding the service during start-up, every other name a mebibyte long: the newest
  // names are kept, and of those only the pages' names keep their text.
  const char* const kPages[] = {"sound", "battery", "display"};
  std::vector<std::string> pages;
  for (std::size_t i = 0; i < kKeptScreensLimit + 6; ++i) {
    const bool page = i % 2 == 0;
    const std::string name = page ? kPages[i / 2 % 3] : std::string(std::size_t{1} << 20, 'x');
    if (page && i >= 6) pages.push_back(name);
    EXPECT_EQ(offer_to_busy_loop(requests, name, ":1.flood" + std::to_string(i)), OpenAnswer::Busy);
  }
  ASSERT_EQ(pushed_out.wait_for(kLimit), std::future_status::ready);
  EXPECT_EQ(pushed_out.get(), OpenAnswer::Busy);
  {
    std::lock_guard lock(requests.mutex);
    std::size_t bytes = 0;
    for (const auto& w : requests.waiting) bytes += w.screen.size();
    EXPECT_EQ(requests.waiting.size(), kKeptScreensLimit);
    EXPECT_LE(bytes, kKeptScreensLimit * std::string_view("bluetooth").size());
  }
  // Compared whole, without printing a mebibyte name should one come back.
  const std::vector<std::string> taken = take_open_screens(requests);
  EXPECT_TRUE(taken == pages) << taken.size() << " names taken, " << pages.size() << " expected";
  // As many busy callers: the oldest are forgotten.
  requests.busy_callers.clear();
  for (std::size_t i = 0; i < kBusyCallersLimit + 2; ++i)
    EXPECT_EQ(offer_to_busy_loop(requests, "wifi", ":1." + std::to_string(i)), OpenAnswer::Busy);
  ASSERT_EQ(requests.busy_callers.size(), kBusyCallersLimit);
  EXPECT_EQ(requests.busy_callers.front().name, ":1.2");
}

}  // namespace
}  // namespace talvio
