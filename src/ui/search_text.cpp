#include "ui/search_text.h"

#include "fenra/unicode.h"

namespace talvio {

// Plain ASCII text never wakes the Unicode library: the home page is drawn without it.
std::string search_query(std::string_view text) {
  return fenra::unicode_trim_lower(text);
}

std::string search_lower(std::string_view text) {
  return fenra::unicode_lower(text);
}

bool title_matches(std::string_view title, std::string_view query) {
  return search_lower(title).find(query) != std::string::npos;
}

}  // namespace talvio
