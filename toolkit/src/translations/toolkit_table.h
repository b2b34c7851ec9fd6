#pragma once
// The toolkit's own words (text-field context menu, date picker), in the current locale.

#include <optional>
#include <string_view>

#include "fenra/translations.h"

namespace fenra {

// The toolkit's rows as packed into the program.
PackedTranslations toolkit_translation_rows();

// The toolkit's table, built on first use.
const TranslationTable& toolkit_translations();
bool toolkit_translations_built();

// The key's text in the current locale, then its shorter forms, then English; none when no
// locale has the key (callers then show the key itself).
std::optional<std::string_view> toolkit_translate(std::string_view key);

}  // namespace fenra
