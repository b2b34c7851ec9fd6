/*
 * Unicode-aware trimming, splitting and number parsing for tool output. The two private helpers
 * decode one UTF-8 sequence at the start or the end of a text and test its code point against
 * is_white_space. trim, words and fact_line are built on those two helpers. fact_line chains
 * trim_start, a cut at the first line break, cut_to and trim_end. The number parsers accept only
 * text that from_chars consumes to its very end.
 */
#include "system/tool_text.h"

#include <charconv>
#include <cstdint>

#include "fenra/utf8.h"

namespace talvio::tool_text {
namespace {

// A byte sequence that fails to decode never counts as white space.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Length of the white-space character at the start of `s`, 0 when there is none.
std::size_t white_at(std::string_view s) {
  if (s.empty()) return 0;
  const fenra::Utf8Sequence d = fenra::utf8_sequence_at(s);
  return d.valid && is_white_space(d.code) ? d.length : 0;
}

// Length of the white-space character that ends `s`, 0 when there is none.
std::size_t white_before_end(std::string_view s) {
  // Walks back over at most three continuation bytes to the lead byte of the last character; for
  // text ending E3 80 80, back 1 and 2 are continuations and back 3 stops at E3, so start is size
  // minus 3.
  std::size_t start = s.size();
  for (std::size_t back = 1; back <= 4 && back <= s.size(); ++back) {
    start = s.size() - back;
    if (!fenra::utf8_continuation(s[start])) break;
  }
  // Reached only for empty text, since the loop sets start at least once otherwise.
  if (start == s.size()) return 0;
  const std::string_view tail = s.substr(start);
  const fenra::Utf8Sequence d = fenra::utf8_sequence_at(tail);
  // The sequence must end exactly at the end of the text, so a lone run of continuation bytes is
  // not taken for white space.
  return d.valid && d.length == tail.size() && is_white_space(d.code) ? d.length : 0;
}

}  // namespace

std::string_view trim_start(std::string_view text) {
  while (std::size_t n = white_at(text)) text.remove_prefix(n);
  return text;
}

std::string_view trim_end(std::string_view text) {
  while (std::size_t n = white_before_end(text)) text.remove_suffix(n);
  return text;
}

std::string_view trim(std::string_view text) {
  return trim_end(trim_start(text));
}

std::string_view trim_ascii(std::string_view text) {
  constexpr std::string_view kBlank = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(kBlank);
  // All-blank text gives an empty view.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlank);
  return text.substr(first, last - first + 1);
}

std::string_view cut_to(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  return text.substr(0, fenra::utf8_char_start(text, max_bytes));
}

std::string fact_line(std::string_view text, std::size_t max_bytes) {
  text = trim_start(text);
  // Leading blank lines are already gone, because "\n" counts as white space, so this keeps the
  // first line that is not blank.
  text = text.substr(0, text.find_first_of("\r\n"));
  // The text is cut before its end is trimmed, so white space that the cut exposes is removed too.
  return std::string(trim_end(cut_to(text, max_bytes)));
}

bool starts_with_white_space(std::string_view text) {
  return white_at(text) != 0;
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  text = trim_start(text);
  while (!text.empty()) {
    std::size_t end = 0;
    while (end < text.size() && white_at(text.substr(end)) == 0) {
      const fenra::Utf8Sequence d = fenra::utf8_sequence_at(text.substr(end));
      end += d.length;
    }
    out.push_back(text.substr(0, end));
    text = trim_start(text.substr(end));
  }
  return out;
}

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // Only a "\r" just before "\n" is dropped; a last line without "\n" keeps a trailing "\r".
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

std::optional<unsigned> parse_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value above 4294967295 gives result_out_of_range and so nothing.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<float> parse_f32(std::string_view text) {
  // from_chars takes no leading "+", which decimal notation allows.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // "+-5" is refused; otherwise from_chars would read the minus left after the "+" is dropped.
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also accepts "inf" and "nan", which callers such as text_scale_from must filter; an
  // out-of-range value gives nothing.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace talvio::tool_text
