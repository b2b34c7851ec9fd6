#pragma once
// The application's translation table as compiled-in data, generated at build time from the
// per-locale files under translations/. Locales in ascending byte order of their code, keys in
// ascending byte order within each locale.

#include <fenra/translations.h>

namespace talvio {

// The rows as the program holds them: offsets into one run of characters.
fenra::PackedTranslations app_translation_rows();

}  // namespace talvio
