#pragma once
// A text as a JSON string literal, for the few places that write JSON by hand (the session
// file, requests to the compositor).

#include <string>
#include <string_view>

namespace fenra {

// `text` between double quotes with the quote, the backslash and every control character
// escaped (\b \f \n \r \t, others as \u00XX), so the result stays on one line. All other bytes
// are copied as they are: UTF-8 text stays readable, and bytes that are not valid UTF-8 are
// passed on unchanged rather than dropped or replaced.
std::string json_string(std::string_view text);

}  // namespace fenra
