#include "ui/search_text.h"

#include "fenra/unicode.h"

namespace talvio {

namespace {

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
  return fenra::unicode_trim_lower(text);
}

std::string search_lower(std::string_view text) {
  if (ascii(text)) return ascii_lower(text);
  return fenra::unicode_lower(text);
}

bool title_matches(std::string_view title, std::string_view query) {
  return search_lower(title).find(query) != std::string::npos;
}

}  // namespace talvio
