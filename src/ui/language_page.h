#pragma once
// The language page: the system locale as read at start-up and the choice among the
// interface languages, each named in itself.

#include <array>
#include <string_view>

#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

struct LanguageName {
  std::string_view code;
  std::string_view endonym;
};

// The interface languages in the order the page lists them, the same codes start-up accepts.
inline constexpr std::array<LanguageName, 10> LANGUAGE_NAMES = {{
    {"en", "English"},
    {"es", "Espa\u00f1ol"},
    {"zh", "\u4e2d\u6587"},
    {"hi", "\u0939\u093f\u0928\u094d\u0926\u0940"},
    {"fr", "Fran\u00e7ais"},
    {"de", "Deutsch"},
    {"pt", "Portugu\u00eas"},
    {"ja", "\u65e5\u672c\u8a9e"},
    {"ru", "\u0420\u0443\u0441\u0441\u043a\u0438\u0439"},
    {"ko", "\ud55c\uad6d\uc5b4"},
}};

fenra::Element language_page(const State& state);

}  // namespace talvio
