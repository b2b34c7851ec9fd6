#pragma once
// The application's translation table as compiled-in data, generated at build time from the
// per-locale files under translations/. Locales in ascending byte order of their code, keys in
// ascending byte order within each locale.

#include <fenra/translations.h>

#include <span>

namespace talvio {

std::span<const fenra::TranslationEntry> app_translation_entries();

}  // namespace talvio
