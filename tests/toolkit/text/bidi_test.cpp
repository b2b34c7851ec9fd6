/*
 * Checks fenra's bidirectional runs against FriBidi. bidi_paragraph_separator must agree with
 * FriBidi's paragraph-separator class for every code point. visual_runs must give the library's
 * answer for ASCII text without calling it. With the library only the first paragraph is split
 * into runs, in visual order. With nullptr as the library, the first paragraph becomes one
 * left-to-right run.
 */
#include "text/bidi.h"

#include <fribidi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fenra::BidiRun;

// Prints each character as a decimal code point, so traces stay readable for control and non-Latin
// characters.
std::string describe(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) out += std::to_string(static_cast<std::uint32_t>(c)) + " ";
  return out;
}

TEST(BidiRuns, ParagraphsEndWhereTheLibraryEndsThemForEveryCodePoint) {
  int disagreements = 0;
  // Walks every code point up to U+10FFFF but stops after ten disagreements to keep the failure
  // report short.
  for (char32_t c = 0; c <= 0x10FFFF && disagreements < 10; ++c) {
    const bool theirs = fribidi_get_bidi_type(c) == FRIBIDI_TYPE_BS;
    if (fenra::bidi_paragraph_separator(c) == theirs) continue;
    ++disagreements;
    ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c)
                  << " ends a paragraph: " << theirs;
  }
}

TEST(BidiRuns, PlainAsciiGetsTheLibrarysAnswerWithoutAskingIt) {
  const fenra::BidiLibrary* library = fenra::bidi_library();
  ASSERT_NE(library, nullptr);
  std::vector<std::u32string> texts = {
      U"",           U"Display",          U"Wi-Fi & Networks", U"(1 + 2) = [3]", U"  spaced  ",
      U"a\nb",       U"\r\nafter",        U"x\x1cy\x1dz\x1e",  U"-42.5%",        U"#!/bin/sh",
      U"1, 2, 3\t4", U"{\"key\": \"v\"}", U"a\x1b[0m",
  };
  // Every ASCII code point alone, first, last and between letters and digits.
  for (char32_t c = 0; c < 0x80; ++c) {
    texts.push_back(std::u32string(1, c));
    texts.push_back(std::u32string(1, c) + U"ab 12");
    texts.push_back(U"ab 12" + std::u32string(1, c));
    texts.push_back(U"ab" + std::u32string(1, c) + U"12");
  }
  for (const auto& text : texts) {
    SCOPED_TRACE(describe(text));
    // The one-argument form must match the result computed with the library passed in explicitly.
    EXPECT_EQ(fenra::visual_runs(text), fenra::visual_runs(text, library));
  }
}

TEST(BidiRuns, RightToLeftTextIsReorderedInItsFirstParagraph) {
  struct Case {
    std::u32string text;
    // Each run is start, end and level, listed left to right on screen. In the Arabic case the
    // digits 4..7 at level 2 come before the word and space 0..4 at level 1. Text after a newline
    // or U+2029 is dropped, so a leading separator gives no runs.
    std::vector<BidiRun> runs;
  } cases[] = {
      {U"\u05e9\u05dc\u05d5\u05dd", {{0, 4, 1}}},
      {U"abc \u05e9\u05dc\u05d5\u05dd def", {{0, 4, 0}, {4, 8, 1}, {8, 12, 0}}},
      {U"\u0639\u062f\u062f 123", {{4, 7, 2}, {0, 4, 1}}},
      {U"\u05d0\u05d1\nabc", {{0, 2, 1}}},
      {U"\u00e9t\u00e9", {{0, 3, 0}}},
      {U"\u2029\u05d0", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.text));
    EXPECT_EQ(fenra::visual_runs(c.text), c.runs);
  }
}

TEST(BidiRuns, WithoutTheLibraryTheFirstParagraphIsOneLeftToRightRun) {
  struct Case {
    std::u32string text;
    // U+0085 ends the first paragraph at 7 and U+2029 at 1. An empty first paragraph gives no runs
    // at all.
    std::vector<BidiRun> runs;
  } cases[] = {
      {U"\u05e9\u05dc\u05d5\u05dd", {{0, 4, 0}}},
      {U"abc \u0639\u062f\u062f\u0085def", {{0, 7, 0}}},
      {U"\u05d0\u2029\u05d1", {{0, 1, 0}}},
      {U"plain", {{0, 5, 0}}},
      {U"\n\u05d0", {}},
      {U"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.text));
    EXPECT_EQ(fenra::visual_runs(c.text, nullptr), c.runs);
  }
}

}  // namespace
