// The mailbox between the single-instance service and the window's loop, without a bus: offers
// made as the service makes them, one thread each, and takes made as the loop's poll hook does.

#include "app/open_requests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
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

TEST(OpenRequests, APageAskedForBeforeTheLoopsFirstTurnIsKeptAndAnsweredAtOnce) {
  for (const bool loop_has_sender : {false, true}) {
    SCOPED_TRACE(loop_has_sender ? "the loop's sender is set" : "no loop yet");
    OpenRequests requests;
    int woken = 0;
    if (loop_has_sender)
      requests.sender = fenra::MessageSender([&](fenra::Message) { return ++woken > 0; });
    // However long the start-up takes, the start is answered without waiting for it.
    auto answers = std::async(std::launch::async, [&] {
      return std::vector<OpenAnswer>{open_screen(requests, "wifi", ":1.7", kLimit),
                                     open_screen(requests, "sound", ":1.8", kLimit)};
    });
    ASSERT_EQ(answers.wait_for(kLimit), std::future_status::ready);
    EXPECT_EQ(answers.get(), std::vector<OpenAnswer>(2, OpenAnswer::Taken));
    EXPECT_EQ(woken, loop_has_sender ? 2 : 0);
    EXPECT_EQ(take_open_screens(requests), (std::vector<std::string>{"wifi", "sound"}));
    // From the first turn on, a page waits for the loop: a busy one answers busy.
    EXPECT_EQ(offer_to_busy_loop(requests, "battery", ":1.9"), OpenAnswer::Busy);
    EXPECT_TRUE(take_open_screens(requests).empty());
  }
}

TEST(OpenRequests, StartsToldBusyKeepThePlaceOfTheirFirstOfferSoTheLastStartsPageIsShownLast) {
  // Three starts asked for wifi, sound and battery, in this order, while the loop was busy.
  // The loop comes back while one of them offers its page again; the others offer theirs
  // again afterwards, the first start last (its offer can come at any time).
  const struct {
    const char* back_during;
    std::vector<const char*> then_offer;
    std::vector<std::string> shown;
  } kCases[] = {
      {"wifi", {"battery", "sound"}, {"wifi", "battery"}},
      {"sound", {"battery", "wifi"}, {"sound", "battery"}},
      {"battery", {"sound", "wifi"}, {"battery"}},
  };
  const auto caller_of = [](const std::string& screen) { return ":1." + screen; };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.back_during);
    OpenRequests requests;
    EXPECT_TRUE(take_open_screens(requests).empty());  // the loop's first turn
    for (const char* screen : {"wifi", "sound", "battery"})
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

TEST(OpenRequests, TheMailboxKeepsAtMostItsLimits) {
  OpenRequests requests;
  // A peer flooding the service during start-up: the newest names are kept.
  std::vector<std::string> sent;
  for (std::size_t i = 0; i < kKeptScreensLimit + 6; ++i) {
    sent.push_back("page" + std::to_string(i));
    EXPECT_EQ(open_screen(requests, sent.back(), "", kLimit), OpenAnswer::Taken);
  }
  EXPECT_EQ(take_open_screens(requests),
            std::vector<std::string>(sent.end() - kKeptScreensLimit, sent.end()));
  // As many busy callers: the oldest are forgotten.
  for (std::size_t i = 0; i < kBusyCallersLimit + 2; ++i)
    EXPECT_EQ(offer_to_busy_loop(requests, "wifi", ":1." + std::to_string(i)), OpenAnswer::Busy);
  ASSERT_EQ(requests.busy_callers.size(), kBusyCallersLimit);
  EXPECT_EQ(requests.busy_callers.front().name, ":1.2");
}

}  // namespace
}  // namespace talvio
