/*
 * Checks the escape key on each listed page. On Home it ends the run and sends no message. On
 * every other page it keeps the run and sends a GoHome message.
 */
#include <gtest/gtest.h>

#include "app/msg.h"
#include "app/state.h"

namespace talvio {
namespace {

TEST(Escape, EndsTheRunOnTheHomePageAndGoesHomeEverywhereElse) {
  for (auto page : {Page::Home, Page::Wifi, Page::Battery, Page::DateTime}) {
    State s;
    s.page = page;
    auto outcome = s.on_escape();
    const bool home = page == Page::Home;
    EXPECT_EQ(outcome.end_run, home) << page_id(page);
    const auto* msg = outcome.message.get<Msg>();
    if (home) {
      EXPECT_EQ(msg, nullptr);
    } else {
      ASSERT_NE(msg, nullptr) << page_id(page);
      EXPECT_TRUE(std::holds_alternative<Msg::GoHome>(msg->value)) << page_id(page);
    }
  }
}

}  // namespace
}  // namespace talvio
