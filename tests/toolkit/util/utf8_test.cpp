#include "fenra/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace fenra {
namespace {

TEST(Utf8Text, WellFormedSequencesOnly) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"\xc3\xa9t\xc3\xa9", true},         // été
      {"\xe0\xa4\x95\xe0\xa4\xbf", true},  // कि
      {"\xf0\x9f\x98\x80", true},          // an emoji
      {"\xff\xfe", false},
      {"\xc0\x80", false},          // overlong NUL
      {"\xe0\x80\xaf", false},      // overlong '/'
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xc3", false},              // cut short
      {"a\xe2\x82", false},         // cut short at the end
  };
  for (const auto& c : cases)
    EXPECT_EQ(valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(Utf8Text, LossyReadingReplacesEachIllFormedSequenceOnce) {
  const std::string r = "\xef\xbf\xbd";  // U+FFFD
  struct Case {
    std::string bytes, text;
  };
  const Case cases[] = {
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\xed\xa0\x80", r + r + r},  // a surrogate: no start of a character at all
      {"\xff"
       "A",
       r + "A"},
      {"\xe2\x82", r},         // one character cut short
      {"\xe2\x82x", r + "x"},  // the same before more text
      {"\xf0\x9f\x98", r},     // an emoji cut short
      {"sid\xff", "sid" + r},
  };
  for (const auto& c : cases)
    EXPECT_EQ(utf8_lossy(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace fenra
