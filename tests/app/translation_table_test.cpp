// Checks of the compiled-in translation table in its own terms: which locales, in which order,
// the same keys in each as in English, and what every text may hold.

#include <gtest/gtest.h>
#include <talvio/app_translation_entries.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using fenra::TranslationEntry;
using Entries = std::vector<TranslationEntry>;

// The locales in build order. Which keys each holds is checked against English below, so a new
// key changes no count here.
constexpr std::string_view kLocales[] = {"de", "en", "es", "fr", "hi",
                                         "ja", "ko", "pt", "ru", "zh"};
// The keys that all locales but English and Spanish leave to the English text.
const std::set<std::string_view> kEnglishOnlyElsewhere = {
    "accessibility.interface_auto", "accessibility.interface_scale", "display.scale_link"};

// Accepts a non-empty run of lowercase ASCII letters and '_' only. "sign_in" passes; "", "Wifi",
// "wifi2" and "pct%" fail.
bool is_key_part(std::string_view s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

// Splits at the first dot, and both sides must be key parts. "home.title" passes. "no.such.key"
// fails, because the right side "such.key" holds a dot.
bool is_key(std::string_view key) {
  const auto dot = key.find('.');
  return dot != std::string_view::npos && is_key_part(key.substr(0, dot)) &&
         is_key_part(key.substr(dot + 1));
}

// Names of the "%{name}" placeholders in order of appearance; sets `stray` when a brace is left
// outside a well-formed placeholder.
std::vector<std::string> placeholders(std::string_view text, bool& stray) {
  std::vector<std::string> names;
  stray = false;
  // The scan goes byte by byte. A well-formed placeholder moves i to its '}', so that brace is not
  // counted as stray.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "%{") {
      const auto close = text.find('}', i + 2);
      const auto name =
          close == std::string_view::npos ? std::string_view() : text.substr(i + 2, close - i - 2);
      // The name is empty when no '}' follows. It also fails when it holds anything other than
      // lowercase letters and '_'. Example: "चमक: %{pct%" has no '}' at all, so the name is empty
      // and stray is set. The loop then moves on one byte, and the lone '{' that follows also
      // counts as stray.
      if (!is_key_part(name)) {
        stray = true;
        continue;
      }
      names.emplace_back(name);
      i = close;
    } else if (text[i] == '{' || text[i] == '}') {
      stray = true;
    }
  }
  return names;
}

// Code points that count as blanks at either end of a text.
bool starts_or_ends_blank(std::string_view text) {
  // Each entry is the UTF-8 byte form of one blank, compared against the bytes at the start and
  // end only. Blanks inside a text are allowed, as in the French "Préférence : …".
  static const std::string_view kBlanks[] = {" ",      "\t",     "\n",     "\r",
                                             "\u00a0", "\u2002", "\u2003", "\u2009",
                                             "\u200a", "\u200b", "\u202f", "\u3000"};
  for (auto b : kBlanks) {
    if (text.starts_with(b) || text.ends_with(b)) return true;
  }
  return false;
}

// Well-formed UTF-8 without control characters.
bool is_clean_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte: below 0x80 gives 1, 110xxxxx gives 2, 1110xxxx gives 3,
    // 11110xxx gives 4. Anything else, such as a continuation byte in lead position, gives 0 and
    // fails.
    std::size_t len = c < 0x80           ? 1
                      : (c >> 5) == 0x6  ? 2
                      : (c >> 4) == 0xE  ? 3
                      : (c >> 3) == 0x1E ? 4
                                         : 0;
    // A sequence cut off by the end fails. Example: "Gespeichert\xc3" has lead 0xC3, so len is 2,
    // but only one byte remains.
    if (len == 0 || i + len > text.size()) return false;
    // Only single-byte controls are rejected here: bytes below 0x20 (as in "Off\ren") and DEL.
    if (len == 1 && (c < 0x20 || c == 0x7F)) return false;
    for (std::size_t k = 1; k < len; ++k) {
      // Every byte after the lead must have the form 10xxxxxx.
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

std::string where(const TranslationEntry& e) {
  return std::string(e.locale) + " " + std::string(e.key);
}

// Every rule the table must keep, as a list of problems (empty when the table is sound).
std::vector<std::string> table_problems(const Entries& entries) {
  std::vector<std::string> problems;
  // Locales: consecutive runs in build order.
  std::vector<std::string_view> runs;
  // Collapses the rows into the sequence of locale runs. A locale split into two runs, missing
  // (nine runs once "ko" is erased) or out of place makes the sequence differ from kLocales.
  for (const auto& e : entries)
    if (runs.empty() || runs.back() != e.locale) runs.push_back(e.locale);
  if (!std::equal(runs.begin(), runs.end(), std::begin(kLocales), std::end(kLocales)))
    problems.push_back("locales or their order differ");

  // emplace keeps the first English text when a key repeats.
  std::map<std::string_view, std::string_view> english;
  for (const auto& e : entries) {
    if (e.locale == "en") english.emplace(e.key, e.text);
  }

  std::map<std::string_view, std::set<std::string_view>> keys_of;
  const TranslationEntry* previous = nullptr;
  for (const auto& e : entries) {
    if (!is_key(e.key) && e.key != "_meta.endonym") problems.push_back("bad key " + where(e));
    // string_view < compares bytes. An equal key counts as out of order too, so a duplicate row is
    // reported. previous crosses locale boundaries, but it is compared only within a locale.
    if (previous && previous->locale == e.locale && !(previous->key < e.key)) {
      problems.push_back("not in ascending byte order (or twice): " + where(e));
    }
    previous = &e;
    keys_of[e.locale].insert(e.key);

    if (e.text.empty()) problems.push_back("empty text: " + where(e));
    if (starts_or_ends_blank(e.text)) problems.push_back("leading or trailing blank: " + where(e));
    if (!is_clean_utf8(e.text)) problems.push_back("bad UTF-8 or control character: " + where(e));
    bool stray = false;
    auto names = placeholders(e.text, stray);
    if (stray) problems.push_back("brace outside a placeholder: " + where(e));
    auto found = english.find(e.key);
    // A key that English lacks has nothing to compare placeholders with, so the rest of the checks
    // for that row are skipped.
    if (found == english.end()) {
      problems.push_back("key without English text: " + where(e));
      continue;
    }
    bool ignored = false;
    // Stray braces in the English text are ignored here, because the English row reports them
    // itself.
    auto expected_names = placeholders(found->second, ignored);
    // The names are sorted before comparing, so a locale may reorder them ("ja" puts %{total}
    // first) but not rename, drop or add any.
    std::sort(names.begin(), names.end());
    std::sort(expected_names.begin(), expected_names.end());
    if (names != expected_names)
      problems.push_back("placeholders differ from English: " + where(e));
    // After sorting, repeats sit next to each other. "%{n} Min. (%{n})" gives [n, n] and is
    // reported both here and as differing from English's [n].
    if (std::adjacent_find(names.begin(), names.end()) != names.end()) {
      problems.push_back("placeholder repeated: " + where(e));
    }
  }

  for (const auto& code : kLocales) {
    for (const auto& [key, text] : english) {
      // Each locale must hold every English key, except the three keys in kEnglishOnlyElsewhere.
      // Only "en" and "es" may hold those, and every other locale must not.
      const bool wanted = code == "en" || code == "es" || !kEnglishOnlyElsewhere.contains(key);
      // operator[] creates an empty set for a locale with no rows, so all its keys are reported
      // missing.
      const bool present = keys_of[code].contains(key);
      if (wanted && !present)
        problems.push_back("missing: " + std::string(code) + " " + std::string(key));
      if (!wanted && present)
        problems.push_back("extra: " + std::string(code) + " " + std::string(key));
    }
  }
  return problems;
}

// Copies the generated rows into a vector that a test case can change without touching the table.
Entries real_entries() {
  auto span = talvio::app_translation_rows().entries();
  return Entries(span.begin(), span.end());
}

std::size_t index_of(const Entries& entries, std::string_view locale, std::string_view key) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].locale == locale && entries[i].key == key) return i;
  }
  // When the row is missing, this returns 0 after recording the failure, so the caller goes on
  // with the first row.
  ADD_FAILURE() << "no entry " << locale << " " << key;
  return 0;
}

TEST(AppTranslationTable, KeepsEveryRuleOfShapeAndText) {
  const auto problems = table_problems(real_entries());
  for (const auto& p : problems) ADD_FAILURE() << p;
  EXPECT_TRUE(problems.empty());
}

// Each case breaks one rule in a fresh copy of the real table, and table_problems must report at
// least one problem for it.
TEST(AppTranslationTable, ChecksCatchEachKindOfFault) {
  struct Case {
    const char* fault;
    void (*mutate)(Entries&);
  };
  const Case cases[] = {
      {"missing entry", [](Entries& e) { e.erase(e.begin() + index_of(e, "fr", "wifi.saved")); }},
      {"extra entry (a key the locale must leave to English)",
       [](Entries& e) {
         // "display.scale_link" sorts before "display.sleep" ('c' < 'l'), so inserting it there
         // keeps the byte order. Only the rule on English-only keys is broken.
         e.insert(e.begin() + index_of(e, "de", "display.sleep"),
                  {"de", "display.scale_link", "Skalierung von Oberfläche und Text"});
       }},
      {"key unknown to English",
       [](Entries& e) {
         e.insert(e.begin() + index_of(e, "ru", "wifi.sign_in_sub") + 1,
                  {"ru", "wifi.zzz", "Лишний"});
       }},
      {"entry twice",
       [](Entries& e) {
         // The copy sits directly before the original, so two equal keys are adjacent and fail the
         // strict order check.
         e.insert(e.begin() + index_of(e, "ja", "wifi.open"), e[index_of(e, "ja", "wifi.open")]);
       }},
      {"keys out of order",
       [](Entries& e) {
         // "home.apps" sorts before "home.battery", so swapping them breaks the byte order within
         // "ko".
         std::swap(e[index_of(e, "ko", "home.apps")], e[index_of(e, "ko", "home.battery")]);
       }},
      {"placeholder renamed",
       [](Entries& e) { e[index_of(e, "es", "sound.volume")].text = "Volumen: %{pc} %"; }},
      {"placeholder dropped",
       [](Entries& e) { e[index_of(e, "zh", "common.used_of")].text = "已用 %{used}"; }},
      {"placeholder twice",
       [](Entries& e) { e[index_of(e, "de", "common.minutes")].text = "%{n} Min. (%{n})"; }},
      {"stray brace", [](Entries& e) { e[index_of(e, "pt", "home.title")].text = "Definições}"; }},
      {"unclosed placeholder",
       [](Entries& e) { e[index_of(e, "hi", "display.brightness")].text = "चमक: %{pct%"; }},
      {"trailing blank",
       [](Entries& e) { e[index_of(e, "fr", "home.title")].text = "Paramètres "; }},
      {"leading no-break space",
       [](Entries& e) { e[index_of(e, "fr", "home.apps")].text = "\u00a0Applications"; }},
      {"empty text", [](Entries& e) { e[index_of(e, "en", "wifi.open")].text = ""; }},
      {"control character", [](Entries& e) { e[index_of(e, "de", "wifi.open")].text = "Off\ren"; }},
      {"broken UTF-8",
       [](Entries& e) { e[index_of(e, "de", "wifi.saved")].text = "Gespeichert\xc3"; }},
      {"locale missing",
       [](Entries& e) {
         // Removing all "ko" rows leaves nine locale runs, and every English key reported missing
         // for "ko".
         std::erase_if(e, [](const TranslationEntry& x) { return x.locale == "ko"; });
       }},
  };
  for (const auto& c : cases) {
    auto entries = real_entries();
    c.mutate(entries);
    EXPECT_FALSE(table_problems(entries).empty()) << c.fault;
  }
}

TEST(AppTranslationTable, GivenTextsStandAsWritten) {
  struct Case {
    std::string_view locale, key, text;
  };
  const Case cases[] = {
      {"de", "_meta.endonym", "Deutsch"},
      {"en", "_meta.endonym", "English"},
      {"es", "_meta.endonym", "Español"},
      {"fr", "_meta.endonym", "Français"},
      {"hi", "_meta.endonym", "हिन्दी"},
      {"ja", "_meta.endonym", "日本語"},
      {"ko", "_meta.endonym", "한국어"},
      {"pt", "_meta.endonym", "Português"},
      {"ru", "_meta.endonym", "Русский"},
      {"zh", "_meta.endonym", "中文"},
      {"de", "common.used_of", "%{used} von %{total} belegt"},
      {"hi", "common.used_of", "%{total} में से %{used} उपयोग में"},
      {"ja", "common.used_of", "%{total} 中 %{used} を使用"},
      {"ko", "common.used_of", "%{total} 중 %{used} 사용"},
      {"ru", "common.used_of", "Занято %{used} из %{total}"},
      {"zh", "common.used_of", "已用 %{used}，共 %{total}"},
      {"ja", "about.cores", "%{model}（%{n} コア）"},
      {"ko", "about.cores", "%{model} (%{n}코어)"},
      {"hi", "battery.until_empty", "खत्म होने में %{t}"},
      {"zh", "battery.until_empty", "%{t}后电量耗尽"},
      {"ko", "common.minutes", "%{n}분"},
      {"ko", "updater.update_available", "업데이트 1개 사용 가능"},
      {"ru", "updater.update_available", "Доступно 1 обновление"},
      {"fr", "themes.preference", "Préférence : %{pref} (actuellement %{mode})"},
      {"ja", "display.landscape_inv", "↓ 横向き"},
      {"en", "apps.loading", "Loading installed apps…"},
      {"en", "bt.pairing_failed", "Pairing failed — put the device in pairing mode and retry"},
      {"en", "themes.auto_hint", "Auto follows the time of day (dark 19:00–07:00)."},
      {"en", "display.brightness", "Brightness: %{pct}%"},
      {"en", "wifi.sign_in_sub", "This network requires a browser login"},
  };
  const auto entries = real_entries();
  for (const auto& c : cases) {
    // Compares byte for byte, so the exact punctuation, spaces and placeholder positions of each
    // listed text are held fixed.
    EXPECT_EQ(entries[index_of(entries, c.locale, c.key)].text, c.text) << c.locale << " " << c.key;
  }
}

// A text identical to the English one is a forgotten translation unless the word is the same in
// that language (names, abbreviations, loanwords).
TEST(AppTranslationTable, NoLocaleCopiesEnglishExceptWordsItShares) {
  // "*" allows any locale to share the English text. Otherwise, only the listed locales may.
  const std::map<std::string_view, std::set<std::string_view>> shared = {
      {"cellular.imei", {"*"}},
      {"interconnectivity.nfc", {"*"}},
      {"interconnectivity.usb", {"*"}},
      {"more_connectivity.vpn", {"*"}},
      {"security.selinux", {"*"}},
      {"home.bluetooth", {"de", "es", "fr", "ja", "pt", "ru"}},
      {"home.wifi", {"es", "fr", "ja", "ko", "pt", "ru"}},
      {"about.kernel", {"de", "es", "pt"}},
      {"home.apps", {"de"}},
      {"security.firewall", {"de", "pt"}},
      {"updater.status", {"de"}},
      {"wallpaper.name", {"de"}},
      {"common.minutes", {"es", "fr", "pt"}},
      {"common.total", {"es", "fr", "pt"}},
      {"datetime.date", {"fr"}},
      {"datetime.minute", {"de", "fr"}},
      {"datetime.month_april", {"de"}},
      {"datetime.month_august", {"de"}},
      {"datetime.month_november", {"de"}},
      {"datetime.month_september", {"de"}},
      {"datetime.spoken_date", {"fr", "hi"}},
      {"display.portrait", {"fr"}},
      {"display.portrait_inv", {"fr"}},
      {"display.rotation", {"fr"}},
      {"sound.volume", {"pt"}},
  };
  const auto entries = real_entries();
  std::map<std::string_view, std::string_view> english;
  for (const auto& e : entries) {
    if (e.locale == "en") english.emplace(e.key, e.text);
  }
  for (const auto& e : entries) {
    // For a key English lacks, operator[] yields an empty text. A non-empty row then differs from
    // it and is skipped here.
    if (e.locale == "en" || english[e.key] != e.text) continue;
    auto allowed = shared.find(e.key);
    const bool ok = allowed != shared.end() &&
                    (allowed->second.contains("*") || allowed->second.contains(e.locale));
    EXPECT_TRUE(ok) << "untranslated: " << where(e) << " \"" << e.text << "\"";
  }
}

}  // namespace
