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

// Plain ASCII text, such as every English title and most queries, gets the same result from
// its own bytes: Unicode's lower-case mapping and white space agree with ASCII's there. The
// home page is then drawn without waking the Unicode library.
bool ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool ascii_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::string search_query(std::string_view text) {
  if (ascii(text)) {
    while (!text.empty() && ascii_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && ascii_space(text.back())) text.remove_suffix(1);
    return ascii_lower(text);
  }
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
  if (ascii(text)) return ascii_lower(text);
  return utf8(lowered(icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))));
}

bool title_matches(std::string_view title, std::string_view query) {
  return search_lower(title).find(query) != std::string::npos;
}

}  // namespace talvio
