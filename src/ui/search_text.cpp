#include "ui/search_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace talvio {

namespace {

icu::UnicodeString lowered(icu::UnicodeString s) {
  // The root locale: the same mapping whatever the interface language.
  s.toLower(icu::Locale::getRoot());
  return s;
}

std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace

std::string search_query(std::string_view text) {
  const auto s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  int32_t start = 0;
  int32_t end = s.length();
  while (start < end) {
    const UChar32 c = s.char32At(start);
    if (!u_isUWhiteSpace(c)) break;
    start = s.moveIndex32(start, 1);
  }
  while (end > start) {
    const int32_t prev = s.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(s.char32At(prev))) break;
    end = prev;
  }
  return utf8(lowered(icu::UnicodeString(s, start, end - start)));
}

std::string search_lower(std::string_view text) {
  return utf8(lowered(icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))));
}

bool title_matches(std::string_view title, std::string_view query) {
  return search_lower(title).find(query) != std::string::npos;
}

}  // namespace talvio
