#pragma once
// The application's texts: every fixed text a page shows is a translation key looked up here in
// the process-wide current locale (fenra::current_locale), with fallback to English and then to
// the key itself.
//
//   tr("wifi.password")                                  -> "Password" / "Passwort" / ...
//   tr("display.brightness", {{"pct", "80"}})            -> "Brightness: 80%"
//
// The locale is set with fenra::set_current_locale; the next lookup uses it.

#include <fenra/translations.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace talvio {

// A fresh table with every entry of the compiled-in data.
fenra::TranslationTable load_translations();

// The process-wide table, built by load_translations on the first lookup, then read without
// locks and never freed.
const fenra::TranslationTable& app_translations();
// Whether the first lookup has happened.
bool app_translations_built();

// The text of the key in the locale, its shorter forms, then English; nothing if none has it.
std::optional<std::string_view> try_translate(std::string_view locale, std::string_view key);
// The key's text in the current locale, or the key itself. Valid until the process ends.
std::string_view translate(std::string_view key);

// A copy of translate(key), for a widget's text.
std::string tr(std::string_view key);
// translate(key) with its named placeholders filled by the values the page formatted.
std::string tr(std::string_view key, std::initializer_list<fenra::TranslationArg> args);

}  // namespace talvio
