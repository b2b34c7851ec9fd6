/*
 * Serves the application's texts from one translation table, built from the packed compiled-in
 * rows by load_translations the first time any lookup runs. Every lookup goes through
 * app_translations, so the first call to try_translate, translate or tr pays for the build. The
 * two tr overloads start from translate's view: one copies it, the other fills its placeholders.
 */
#include "i18n.h"

#include <talvio/app_translation_entries.h>

namespace talvio {

namespace {

// constinit makes the lazy holder constant-initialised, so no other file's static initialiser can
// see it unconstructed.
constinit const fenra::LazyTranslationTable kAppTranslations{load_translations};

}  // namespace

fenra::TranslationTable load_translations() {
  return fenra::TranslationTable::over_packed(app_translation_rows());
}

const fenra::TranslationTable& app_translations() {
  return kAppTranslations.get();
}

bool app_translations_built() {
  return kAppTranslations.built();
}

std::optional<std::string_view> try_translate(std::string_view locale, std::string_view key) {
  return fenra::lookup_with_fallback(app_translations(), locale, key);
}

std::string_view translate(std::string_view key) {
  return fenra::translate(app_translations(), key);
}

std::string tr(std::string_view key) {
  return std::string(translate(key));
}

std::string tr(std::string_view key, std::initializer_list<fenra::TranslationArg> args) {
  return fenra::interpolate(translate(key), args);
}

}  // namespace talvio
