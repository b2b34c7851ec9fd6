/*
 * Cuts text to the room left in a field without ending inside a UTF-8 character.
 */
#include "input/text_editing/field_limit.h"

#include "fenra/utf8.h"

namespace fenra {

std::string_view fit_text(std::string_view text, std::size_t room) {
  if (text.size() <= room) return text;
  return text.substr(0, utf8_char_start(text, room));
}

}  // namespace fenra
