#include "system/update_check.h"

#include "system/tool_text.h"

namespace talvio {

namespace tt = tool_text;

std::uint32_t count_dnf_update_lines(std::string_view stdout_bytes) {
  const std::string text = tt::decode_utf8_lossy(stdout_bytes);
  std::uint32_t n = 0;
  for (std::string_view line : tt::lines(text)) {
    if (line.empty() || line.starts_with("Last metadata") || tt::starts_with_white_space(line))
      continue;
    ++n;
  }
  return n;
}

std::uint32_t count_apt_update_lines(std::string_view stdout_bytes) {
  const std::string text = tt::decode_utf8_lossy(stdout_bytes);
  std::uint32_t n = 0;
  for (std::string_view line : tt::lines(text))
    if (line.find('/') != std::string_view::npos) ++n;
  return n;
}

}  // namespace talvio
