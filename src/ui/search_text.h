#pragma once
// How the home page compares a search with page titles: white space trimmed and letters
// lower-cased by Unicode's rules, so a query matches in every language.

#include <string>
#include <string_view>

namespace talvio {

// The text without leading and trailing Unicode white space, lower-cased by Unicode case
// mapping; invalid UTF-8 is replaced, never passed through.
std::string search_query(std::string_view text);
// The text lower-cased by Unicode case mapping.
std::string search_lower(std::string_view text);
// Whether the lower-cased title contains the query as a contiguous run.
bool title_matches(std::string_view title, std::string_view query);

}  // namespace talvio
