/*
 * Parses colour text into Color values, builds the document's top-level tables of named colours
 * and paint definitions, and replaces "@name" and "@name/AA" strings with what those tables hold.
 * read_named_tables runs first: it checks the tables and resolves the colour references inside
 * every paint definition, so resolve_refs can later paste a paint in place.
 * expanded_reference_size lets a caller measure what the paint references would add before
 * resolve_refs copies anything. Both JSON walks use explicit stacks rather than recursion.
 */
#include "theme/schema/refs.h"

#include <fmt/format.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace fenra {

using nlohmann::json;

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view strip(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Any number of leading '#' is dropped, so "##ff0000", "ff0000" and "#ff0000" all read alike.
std::string_view skip_hashes(std::string_view s) {
  while (!s.empty() && s.front() == '#') s.remove_prefix(1);
  return s;
}

// Only the digits after the hashes are checked, and there must be exactly 6 or 8 of them, so a
// 3-digit short form is refused.
bool is_hex_colour_body(std::string_view s) {
  if (s.size() != 6 && s.size() != 8) return false;
  for (char c : s) {
    if (!is_hex(c)) return false;
  }
  return true;
}

// A plain decimal number: optional sign, digits with an optional fraction, optional exponent.
// Words such as "inf" or "nan" and percentages are not numbers here.
std::optional<double> parse_decimal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // The count covers integer and fraction digits together, so ".5" and "5." pass while "." or "-"
  // alone fail.
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp_digits;
    // An exponent marker needs at least one digit: "1e" and "1e+" are refused.
    if (exp_digits == 0) return std::nullopt;
  }
  // Any trailing character, such as '%' or an inner space, rejects the whole text.
  if (i != s.size()) return std::nullopt;
  const std::string copy(s);
  return std::strtod(copy.c_str(), nullptr);
}

// Splits on every comma and strips each piece; a trailing comma adds an empty last part, so "1,2,"
// gives three parts, and channel later refuses the empty one.
std::vector<std::string_view> split_parts(std::string_view inner) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto comma = inner.find(',');
    parts.push_back(strip(inner.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    inner.remove_prefix(comma + 1);
  }
  return parts;
}

// Channels must lie in 0–255 and are scaled to 0–1, so "128" gives about 0.502; values such as 256
// or -1 are refused, not clamped.
std::optional<float> channel(std::string_view s) {
  const auto v = parse_decimal(s);
  if (!v || !(*v >= 0.0 && *v <= 255.0)) return std::nullopt;
  return static_cast<float>(*v / 255.0);
}

// Alpha is already on the 0–1 scale and is clamped rather than refused: "1.5" becomes 1.0 and
// "-0.2" becomes 0.
std::optional<float> alpha(std::string_view s) {
  const auto v = parse_decimal(s);
  if (!v) return std::nullopt;
  return static_cast<float>(*v < 0.0 ? 0.0 : (*v > 1.0 ? 1.0 : *v));
}

std::optional<Color> parse_functional(std::string_view inner, bool with_alpha) {
  const auto parts = split_parts(inner);
  // The part count must match the function form, so "rgb(1,2,3,4)" and "rgba(1,2,3)" both fail.
  if (parts.size() != (with_alpha ? 4u : 3u)) return std::nullopt;
  const auto r = channel(parts[0]), g = channel(parts[1]), b = channel(parts[2]);
  if (!r || !g || !b) return std::nullopt;
  float a = 1.0f;
  if (with_alpha) {
    const auto av = alpha(parts[3]);
    if (!av) return std::nullopt;
    a = *av;
  }
  return Color{*r, *g, *b, a};
}

std::optional<Color> parse_any(std::string_view s) {
  if (s.starts_with("rgba(")) {
    // The length check keeps the substr in bounds; "rgba()" leaves an empty inner text, which
    // becomes one empty part and fails the count.
    if (s.size() < 6 || !s.ends_with(")")) return std::nullopt;
    return parse_functional(s.substr(5, s.size() - 6), true);
  }
  if (s.starts_with("rgb(")) {
    if (s.size() < 5 || !s.ends_with(")")) return std::nullopt;
    return parse_functional(s.substr(4, s.size() - 5), false);
  }
  const auto hex = skip_hashes(s);
  if (!is_hex_colour_body(hex)) return std::nullopt;
  // Each pair of hex digits is one byte over 255: for "FF8000", byte(0) is 15*16+15 = 255, giving
  // 1.0, and byte(2) is 8*16 = 128, giving about 0.502. Six digits give alpha 1.0.
  auto byte = [&](std::size_t i) {
    return static_cast<float>(hex_value(hex[i]) * 16 + hex_value(hex[i + 1])) / 255.0f;
  };
  return Color{byte(0), byte(2), byte(4), hex.size() == 8 ? byte(6) : 1.0f};
}

ThemeError invalid(std::string text) {
  return ThemeError{ThemeError::InvalidColour{std::move(text)}};
}

}  // namespace

Result<Color, std::string> parse_color(std::string_view text) {
  // Surrounding whitespace is dropped before parsing, and the error quotes the stripped text.
  const auto s = strip(text);
  if (auto c = parse_any(s)) return *c;
  return make_err(
      fmt::format("invalid colour `{}` (expected `#RRGGBB`, `#RRGGBBAA` or `rgb[a](…)`)", s));
}

Result<NamedTables, ThemeError> read_named_tables(const json& doc) {
  NamedTables t;
  // A document that is not an object yields empty tables, not an error.
  if (!doc.is_object()) return t;
  if (auto it = doc.find("colors"); it != doc.end()) {
    if (!it->is_object()) return make_err(invalid("`colors` must be an object"));
    for (const auto& [name, value] : it->items()) {
      if (!value.is_string())
        return make_err(invalid(fmt::format("`colors.{}` must be a hex string", name)));
      const auto& text = value.get_ref<const std::string&>();
      // Named colours accept only the hex forms, because resolve_refs splices their hex digits,
      // and possibly an alpha override, into a new "#…" string.
      if (!is_hex_colour_body(skip_hashes(text))) {
        return make_err(
            invalid(fmt::format("`colors.{}` = `{}` (expected #RRGGBB or #RRGGBBAA)", name, text)));
      }
      // The text is kept as written, hashes included; resolve_refs normalises them when it
      // substitutes.
      t.colours.emplace(name, text);
    }
  }
  if (auto it = doc.find("gradients"); it != doc.end()) {
    if (!it->is_object()) return make_err(invalid("`gradients` must be an object"));
    for (const auto& [name, value] : it->items()) {
      if (!value.is_object()) {
        return make_err(invalid(fmt::format("`gradients.{}` must be paint object", name)));
      }
      t.paints.emplace(name, value);
    }
  }
  if (auto it = doc.find("inset_stacks"); it != doc.end()) {
    if (!it->is_object()) return make_err(invalid("`inset_stacks` must be an object"));
    // Every inset stack is type-checked before any name clash is looked for, and the stacks are
    // added only after both passes.
    for (const auto& [name, value] : it->items()) {
      if (!value.is_array()) {
        return make_err(invalid(
            fmt::format("`inset_stacks.{}` must be array of inset-shadow definitions", name)));
      }
    }
    for (const auto& [name, value] : it->items()) {
      // Gradients and inset stacks share one paints map, where emplace would keep the gradient and
      // drop the stack without a word, so a shared name is refused.
      if (t.paints.contains(name)) {
        return make_err(invalid(
            fmt::format("name `{}` is defined in both `gradients` and `inset_stacks`", name)));
      }
    }
    for (const auto& [name, value] : it->items()) t.paints.emplace(name, value);
  }
  // Definitions may name colours only, so no chain of definitions can lead back to itself.
  const std::map<std::string, json> no_paints;
  // Resolution happens in place in the stored definitions, so later copies already hold plain
  // colour strings.
  for (auto& [name, value] : t.paints) {
    auto r = resolve_refs(value, t.colours, no_paints);
    if (!r) return make_err(r.error());
  }
  return t;
}

namespace {

// What a copy of `value` holds: each value itself, the text of every string and every key.
std::size_t value_bytes(const json& value) {
  // Each node adds sizeof(json), strings add their length and objects add each key's length;
  // numbers, booleans and null count only the node.
  std::size_t n = 0;
  std::vector<const json*> todo{&value};
  while (!todo.empty()) {
    const json* v = todo.back();
    todo.pop_back();
    n += sizeof(json);
    if (v->is_string()) {
      n += v->get_ref<const std::string&>().size();
    } else if (v->is_object()) {
      for (const auto& [key, child] : v->items()) {
        n += key.size();
        todo.push_back(&child);
      }
    } else if (v->is_array()) {
      for (const auto& child : *v) todo.push_back(&child);
    }
  }
  return n;
}

}  // namespace

std::size_t expanded_reference_size(const json& value, const std::map<std::string, json>& paints) {
  // Each paint is sized once up front, so a document naming one large gradient many times costs
  // one lookup per reference.
  std::map<std::string, std::size_t> sizes;
  for (const auto& [name, paint] : paints) sizes.emplace(name, value_bytes(paint));
  std::size_t total = 0;
  std::vector<const json*> todo{&value};
  while (!todo.empty()) {
    const json* v = todo.back();
    todo.pop_back();
    if (v->is_object() || v->is_array()) {
      for (const auto& child : *v) todo.push_back(&child);
      continue;
    }
    if (!v->is_string()) continue;
    const auto& s = v->get_ref<const std::string&>();
    if (s.empty() || s.front() != '@') continue;
    // The name ends before the first '/': for "@glow/80" the slash is at 5, so substr(1, 4) gives
    // "glow". Colour names and unknown names are not in sizes and add nothing.
    const std::string name =
        s.substr(1, s.find('/') == std::string::npos ? std::string::npos : s.find('/') - 1);
    if (auto it = sizes.find(name); it != sizes.end()) {
      total += it->second;
      // After an early return the value only shows that the limit was passed; it is not the full
      // total.
      if (total > kThemeExpansionLimit) return total;  // enough to refuse; no need to go on
    }
  }
  return total;
}

Result<Unit, ThemeError> resolve_refs(json& value,
                                      const std::map<std::string, std::string>& colours,
                                      const std::map<std::string, json>& paints) {
  // Walked with an explicit stack: a document nested very deeply must not exhaust the
  // program's own stack.
  std::vector<json*> todo{&value};
  while (!todo.empty()) {
    json* v = todo.back();
    todo.pop_back();
    if (v->is_object() || v->is_array()) {
      // Pushed in reverse so that the first key (or element) is handled first.
      std::vector<json*> children;
      for (auto& child : *v) children.push_back(&child);
      for (auto it = children.rbegin(); it != children.rend(); ++it) todo.push_back(*it);
      continue;
    }
    if (!v->is_string()) continue;
    // The string is copied because ref and name view into it while *v is overwritten below.
    const std::string s = v->get<std::string>();
    if (s.empty() || s.front() != '@') continue;
    const std::string_view ref = std::string_view(s).substr(1);
    const auto slash = ref.find('/');
    const std::string name(ref.substr(0, slash));
    const std::optional<std::string> alpha_override =
        slash == std::string_view::npos ? std::nullopt
                                        : std::optional<std::string>(ref.substr(slash + 1));
    // Paints are looked up before colours, so a name present in both `colors` and a paint table
    // resolves to the paint.
    if (auto p = paints.find(name); p != paints.end()) {
      if (alpha_override) {
        return make_err(invalid(
            fmt::format("@{} is a paint/inset token — alpha override `/{}` is not applicable", name,
                        *alpha_override)));
      }
      // Inside a copied definition a reference may name a colour only, so a definition that
      // names another definition (or itself) fails instead of expanding without end.
      json copy = p->second;
      static const std::map<std::string, json> no_paints;
      // The copy is resolved rather than the table entry, so the stored definition stays as it was
      // for the next reference to it.
      if (auto r = resolve_refs(copy, colours, no_paints); !r) return r;
      *v = std::move(copy);
      continue;
    }
    if (auto c = colours.find(name); c != colours.end()) {
      // Any leading hashes are dropped before one '#' is added, so a colour written "##1a2b3c"
      // arrives as "#1a2b3c".
      const std::string hex(skip_hashes(c->second));
      if (!alpha_override) {
        *v = "#" + hex;
        continue;
      }
      if (alpha_override->size() != 2 || !is_hex((*alpha_override)[0]) ||
          !is_hex((*alpha_override)[1])) {
        return make_err(
            invalid(fmt::format("@{}/{} (alpha must be two hex digits)", name, *alpha_override)));
      }
      *v = "#" + hex.substr(0, 6) + *alpha_override;
      continue;
    }
    // A name found in neither table ends the walk; replacements already made in value stay in
    // place.
    return make_err(ThemeError{ThemeError::UnknownReference{name}});
  }
  return Unit{};
}

}  // namespace fenra
