// Small helpers for reading what command-line tools print: trimming, line cutting and
// number parsing, shared by the readers of the system snapshot and the update check.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvio::tool_text {

// Removes Unicode white space from both ends; the input must be valid UTF-8.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
// Removes ASCII white space (space, \t, \n, \v, \f, \r) from both ends; other bytes stay.
std::string_view trim_ascii(std::string_view text);

// Splits at Unicode white space; runs of it separate once and the ends give no empty words.
std::vector<std::string_view> words(std::string_view text);

// Cuts text into lines at "\n", dropping a "\r" before it; a final newline adds no empty line.
std::vector<std::string_view> lines(std::string_view text);

// The most bytes of one fact that a page shows from a tool's output or a system file (an
// operator name, the SELinux mode, the host name, a device name): far above any real one.
inline constexpr std::size_t kFactBytes = 256;

// The text cut to at most `max_bytes` without splitting a character (valid UTF-8 in).
std::string_view cut_to(std::string_view text, std::size_t max_bytes);

// A fact as a page shows it: the first line of the text that is not blank, trimmed at both
// ends, cut to at most `max_bytes` without splitting a character. The input must be valid UTF-8.
std::string fact_line(std::string_view text, std::size_t max_bytes = kFactBytes);

// True when the text starts with a Unicode white-space character.
bool starts_with_white_space(std::string_view text);

// Parses an unsigned 32-bit decimal: ASCII digits with an optional leading "+", nothing else.
std::optional<unsigned> parse_u32(std::string_view text);

// Parses a decimal floating-point number (optional sign, fraction, exponent) covering the text.
std::optional<float> parse_f32(std::string_view text);

}  // namespace talvio::tool_text
