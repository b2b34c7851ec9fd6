#pragma once
// Unicode white space in UTF-8 texts read from desktop entries and command lines.

#include <string>
#include <string_view>
#include <vector>

namespace talvio {

// Trims Unicode white space from both ends of valid UTF-8.
std::string_view trim_unicode_space(std::string_view text);

// Cuts valid UTF-8 into words at runs of Unicode white space; no word is empty.
std::vector<std::string> split_unicode_space(std::string_view text);

}  // namespace talvio
