/*
 * Chooses which text type to receive from the types an offer announced, by a fixed preference. The
 * overload for an offer searches a copy taken under its lock.
 */
#include "clipboard/clipboard_mime.h"

#include <algorithm>

namespace fenra {

std::optional<std::string> preferred_text_mime(const std::vector<std::string>& offered) {
  // The first wanted type present wins, whatever the offer's order: {"UTF8_STRING", "text/plain"}
  // gives "text/plain".
  for (const char* want : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"})
    if (std::find(offered.begin(), offered.end(), want) != offered.end()) return want;
  return std::nullopt;
}

std::optional<std::string> preferred_text_mime(OfferMimes& offer) {
  std::vector<std::string> copy;
  {
    std::lock_guard<std::mutex> lock(offer.mu);
    copy = offer.types;
  }
  return preferred_text_mime(copy);
}

}  // namespace fenra
