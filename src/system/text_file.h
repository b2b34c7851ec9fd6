#pragma once
// Small helpers for the kernel's one-value files and the numbers in them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace talvio {

// The whole file, or nothing when it cannot be read or is not valid UTF-8.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

// An unsigned decimal number filling the whole text; an optional leading '+' is accepted.
std::optional<std::uint64_t> parse_unsigned(std::string_view s);

// A decimal floating-point number filling the whole text.
std::optional<double> parse_float(std::string_view s);

}  // namespace talvio
