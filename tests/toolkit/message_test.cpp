/*
 * Checks that a default Message holds nothing, and that a copy of a string Message still yields
 * the string but nothing for another type.
 */
#include "fenra/message.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Message, DefaultIsAbsent) {
  fenra::Message m;
  EXPECT_FALSE(m.has_value());
  EXPECT_EQ(m.get<int>(), nullptr);
}

TEST(Message, CopiesShareThePayloadAndKeepItsType) {
  auto m = fenra::Message::of(std::string("wifi"));
  fenra::Message copy = m;
  ASSERT_NE(copy.get<std::string>(), nullptr);
  EXPECT_EQ(*copy.get<std::string>(), "wifi");
  EXPECT_EQ(copy.get<int>(), nullptr);
}

}  // namespace
