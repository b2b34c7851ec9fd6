#pragma once
// The Unicode library's own answers about grapheme clusters, asked directly, for the tests to
// hold the toolkit's against.

#include <gtest/gtest.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace fenra::test {

// Where the library's clusters of `text` start, in bytes; the end is not among them.
inline std::vector<std::size_t> library_grapheme_starts(std::string_view text) {
  UErrorCode err = U_ZERO_ERROR;
  UText ut = UTEXT_INITIALIZER;
  utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &err);
  UBreakIterator* breaks = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err);
  ubrk_setUText(breaks, &ut, &err);
  EXPECT_TRUE(U_SUCCESS(err)) << u_errorName(err);
  std::vector<std::size_t> out;
  if (U_SUCCESS(err))
    for (int32_t at = ubrk_first(breaks); at != UBRK_DONE; at = ubrk_next(breaks))
      if (static_cast<std::size_t>(at) < text.size()) out.push_back(static_cast<std::size_t>(at));
  ubrk_close(breaks);
  utext_close(&ut);
  return out;
}

// A character drawn onto the one before it or joining it to the next: a combining mark, a vowel
// sign, a joiner, a skin tone.
inline bool library_extends(char32_t c) {
  const auto kind = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
  return kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK;
}

}  // namespace fenra::test
