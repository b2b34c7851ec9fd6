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

// The reading a character at a time, which the word-at-a-time check must agree with.
bool valid_one_at_a_time(std::string_view s) {
  while (!s.empty()) {
    const Utf8Sequence c = utf8_sequence_at(s);
    if (!c.valid) return false;
    s.remove_prefix(c.length);
  }
  return true;
}

TEST(Utf8Text, WordAtATimeCheckAgreesWithOneCharacterAtATime) {
  // Each piece is put after 0 to 40 ASCII bytes and before 0 to 20, so that it falls at every
  // place within and across the words read together.
  struct Case {
    std::string piece;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"\x7f", true},
      {"\xc3\xa9", true},          // é
      {"\xc2\x80", true},          // the first two-byte character
      {"\xdf\xbf", true},          // the last one
      {"\xe2\x82\xac", true},      // €
      {"\xef\xbf\xbf", true},      // U+FFFF
      {"\xf0\x90\x80\x80", true},  // the first four-byte character
      {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF
      {"\xc3\xa9\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true},
      {"\x80", false},  // a continuation byte alone
      {"\xbf", false},
      {"\xc1\xbf", false},  // overlong two-byte form
      {"\xc0\x80", false},
      {"\xc3", false},              // cut short
      {"\xc3\x41", false},          // a two-byte start before ASCII
      {"\xc3\xc3\xa9", false},      // a two-byte start before another start
      {"\xdf\xc0", false},          // second byte past the continuation range
      {"\xe0\x9f\xbf", false},      // overlong three-byte form
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xe2\x82", false},          // cut short
      {"\xf0\x8f\xbf\xbf", false},  // overlong four-byte form
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xf5\x80\x80\x80", false},
      {"\xff", false},
      {"\xfe", false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(valid_one_at_a_time(c.piece), c.valid) << testing::PrintToString(c.piece);
    for (std::size_t before = 0; before <= 40; ++before) {
      for (std::size_t after = 0; after <= 20; ++after) {
        const std::string s = std::string(before, 'a') + c.piece + std::string(after, 'z');
        ASSERT_EQ(valid_utf8(s), c.valid) << testing::PrintToString(s);
        // The same piece twice, far apart, and once more at the end cut short by a byte.
        const std::string twice = s + std::string(before, 'b') + c.piece;
        ASSERT_EQ(valid_utf8(twice), valid_one_at_a_time(twice)) << testing::PrintToString(twice);
        if (!c.piece.empty()) {
          const std::string cut = s + c.piece.substr(0, c.piece.size() - 1);
          ASSERT_EQ(valid_utf8(cut), valid_one_at_a_time(cut)) << testing::PrintToString(cut);
        }
      }
    }
  }
}

TEST(Utf8Text, OnlyBytesFrom80ToBfGoOnWithACharacter) {
  struct Case {
    unsigned char byte;
    bool continues;
  };
  const Case cases[] = {
      {0x00, false}, {'a', false},  {0x7f, false}, {0x80, true},  {0xa9, true},  {0xbf, true},
      {0xc0, false}, {0xc3, false}, {0xe2, false}, {0xf0, false}, {0xf8, false}, {0xff, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(utf8_continuation(static_cast<char>(c.byte)), c.continues) << int{c.byte};
}

TEST(Utf8Text, AnOffsetInsideACharacterStepsBackToItsFirstByte) {
  // a, é (1-2), € (3-5), an emoji (6-9): ten bytes.
  const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
  struct Case {
    std::string bytes;
    std::size_t at, start;
  };
  const Case cases[] = {
      {"", 0, 0},   {"", 3, 0},     {text, 0, 0},   {text, 1, 1},        {text, 2, 1},
      {text, 3, 3}, {text, 4, 3},   {text, 5, 3},   {text, 6, 6},        {text, 7, 6},
      {text, 9, 6}, {text, 10, 10}, {text, 12, 10}, {"\x80\x80z", 1, 0}, {"\x80\x80z", 2, 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(utf8_char_start(c.bytes, c.at), c.start)
        << testing::PrintToString(c.bytes) << " at " << c.at;
}

TEST(Utf8Text, AsciiRunEndsAtTheFirstByteAboveAscii) {
  for (std::size_t size = 0; size <= 40; ++size) {
    for (std::size_t from = 0; from <= size; ++from) {
      for (std::size_t high = 0; high <= size; ++high) {
        std::string s(size, 'a');
        if (high < size) s[high] = '\x80';
        const std::size_t expected = high >= from ? high : size;
        EXPECT_EQ(ascii_run_end(s, from), expected)
            << "size " << size << " from " << from << " high " << high;
      }
    }
  }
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
