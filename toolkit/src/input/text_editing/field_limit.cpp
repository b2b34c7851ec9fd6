#include "input/text_editing/field_limit.h"

namespace fenra {

std::string_view fit_text(std::string_view text, std::size_t room) {
  if (text.size() <= room) return text;
  std::size_t end = room;
  // Back to the start of the character the cut falls in.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace fenra
