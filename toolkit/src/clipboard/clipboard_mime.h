#pragma once
// The one MIME type in which offered text is received.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fenra {

// The types an offer announced, filled by the data-offer listener.
struct OfferMimes {
  std::mutex mu;
  std::vector<std::string> types;
};

// "text/plain;charset=utf-8", else "text/plain", else "UTF8_STRING", by this preference and
// byte-exact; none when the offer carries none of them.
std::optional<std::string> preferred_text_mime(const std::vector<std::string>& offered);
std::optional<std::string> preferred_text_mime(OfferMimes& offer);

}  // namespace fenra
