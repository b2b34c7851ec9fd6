/*
 * Fills "%{name}" placeholders in a text with matching values. The initializer-list form splits
 * its arguments into parallel name and value spans and passes them to the span form.
 */
#include <algorithm>

#include "fenra/translations.h"

namespace fenra {

std::string interpolate(std::string_view text, std::span<const std::string_view> names,
                        std::span<const std::string_view> values) {
  // Entries beyond the shorter of the two spans are ignored.
  const std::size_t argc = std::min(names.size(), values.size());
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find("%{", i);
    if (open == std::string_view::npos) break;
    // The name runs to the first '}', so "%{a%{b}" looks up the name "a%{b".
    const std::size_t close = text.find('}', open + 2);
    if (close == std::string_view::npos) break;  // unclosed: the rest is copied as it stands
    out.append(text.substr(i, open - i));
    const std::string_view name = text.substr(open + 2, close - open - 2);
    std::size_t a = 0;
    while (a < argc && names[a] != name) ++a;
    // The first matching name wins, and a placeholder with no match is copied verbatim, braces
    // included: "Hi %{who}" with who="world" gives "Hi world", while "%{x}" with no x stays
    // "%{x}".
    if (a < argc) {
      out.append(values[a]);
    } else {
      out.append(text.substr(open, close + 1 - open));
    }
    i = close + 1;
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

std::string interpolate(std::string_view text, std::initializer_list<TranslationArg> args) {
  std::vector<std::string_view> names;
  std::vector<std::string_view> values;
  names.reserve(args.size());
  values.reserve(args.size());
  for (const auto& a : args) {
    names.push_back(a.name);
    values.push_back(a.value);
  }
  return interpolate(text, names, values);
}

}  // namespace fenra
