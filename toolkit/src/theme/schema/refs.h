#pragma once
// Colour literals, the document's named colours, gradients and inset stacks, and the "@name"
// references that stand for them anywhere in the rest of the document.

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fenra/result.h"
#include "fenra/theme.h"

namespace fenra {

// "#RRGGBB", "#RRGGBBAA" (any number of leading '#', or none), "rgb(r, g, b)" or
// "rgba(r, g, b, a)"; the error is the message shown to the theme's author.
Result<Color, std::string> parse_color(std::string_view text);

struct NamedTables {
  std::map<std::string, std::string> colours;    // name -> colour text as written
  std::map<std::string, nlohmann::json> paints;  // gradients and inset stacks
};

// Builds both tables from the document's top level (empty for a document that is no object)
// and resolves the colour references inside every gradient and inset stack.
Result<NamedTables, ThemeError> read_named_tables(const nlohmann::json& doc);

// The bytes that resolving the references to gradients and inset stacks inside `value` adds
// (every copied value, the text of its strings and of its keys), counted without copying
// anything: a short file naming one long text many times would otherwise grow without bound.
std::size_t expanded_reference_size(const nlohmann::json& value,
                                    const std::map<std::string, nlohmann::json>& paints);

// The most bytes reference resolution may add to one theme document.
inline constexpr std::size_t kThemeExpansionLimit = 8u << 20;

// Replaces every reference inside value, in place.
Result<Unit, ThemeError> resolve_refs(nlohmann::json& value,
                                      const std::map<std::string, std::string>& colours,
                                      const std::map<std::string, nlohmann::json>& paints);

}  // namespace fenra
