// The application's lookup over its real table: fallback order, the key as last resort,
// placeholders, build-once and changes of the current locale while other threads look up.

#include <gtest/gtest.h>
#include <talvio/app_translation_entries.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "i18n.h"

namespace {

// Saves the process-wide current locale when built and restores it when destroyed. A test that
// switches locales therefore leaves the next test with the locale it started with, even when a
// failed ASSERT leaves the test early.
class LocaleGuard {
 public:
  LocaleGuard() : saved_(fenra::current_locale()) {}
  ~LocaleGuard() { fenra::set_current_locale(saved_); }

 private:
  std::string saved_;
};

// Scans the generated rows in order and returns the first text stored for the locale and key. When
// none is found it records a non-fatal failure and returns an empty view, so the comparison that
// uses it fails as well.
std::string_view stored(std::string_view locale, std::string_view key) {
  for (const auto& e : talvio::app_translation_rows().entries()) {
    if (e.locale == locale && e.key == key) return e.text;
  }
  ADD_FAILURE() << "no entry " << locale << " " << key;
  return {};
}

TEST(AppTranslations, CurrentLocaleThenEnglishThenTheKey) {
  LocaleGuard guard;
  struct Case {
    std::string_view locale, key, expected;
  };
  const Case cases[] = {
      {"de", "home.wifi", "WLAN"},
      {"de", "display.scale_link", "Interface and text scale"},
      {"es", "display.scale_link", "Escala de la interfaz y del texto"},
      {"ko", "accessibility.interface_scale", "Interface scale: %{pct}%"},
      {"ko", "home.title", "설정"},
      {"it", "home.title", "Settings"},
      {"EN", "home.title", "Settings"},
      {"en", "updater.update_available", "1 update available"},
      {"fr", "no.such.key", "no.such.key"},
      {"en", "no.such.key", "no.such.key"},
  };
  for (const auto& c : cases) {
    fenra::set_current_locale(c.locale);
    EXPECT_EQ(talvio::translate(c.key), c.expected) << c.locale << " " << c.key;
  }
}

// "it" is not among the table's locales, so each key of an "en" row must resolve to exactly that
// English text.
TEST(AppTranslations, LocaleTheTableLacksShowsEveryEnglishText) {
  LocaleGuard guard;
  fenra::set_current_locale("it");
  for (const auto& e : talvio::app_translation_rows().entries()) {
    if (e.locale == "en") {
      EXPECT_EQ(talvio::translate(e.key), e.text) << e.key;
    }
  }
}

// try_translate takes the locale as an argument and leaves the current one alone, so no guard is
// needed. "pt-BR" and the long "zh-…" tag fall back to their first subtag. "pt_BR" is expected to
// give the English text, not the Portuguese one. A key that is nowhere yields nullopt rather than
// the key.
TEST(AppTranslations, LongerLocalesFallToTheirLanguage) {
  EXPECT_EQ(talvio::try_translate("pt-BR", "home.title"), stored("pt", "home.title"));
  EXPECT_EQ(talvio::try_translate("zh-Hant-CN-x-private1", "home.title"),
            stored("zh", "home.title"));
  EXPECT_EQ(talvio::try_translate("pt_BR", "home.title"), "Settings");
  EXPECT_EQ(talvio::try_translate("de", "no.such.key"), std::nullopt);
}

TEST(AppTranslations, EveryLocaleNamesItself) {
  LocaleGuard guard;
  const std::map<std::string_view, std::string_view> endonyms = {
      {"de", "Deutsch"}, {"en", "English"}, {"es", "Español"}, {"fr", "Français"},
      {"hi", "हिन्दी"},   {"ja", "日本語"},  {"ko", "한국어"},  {"pt", "Português"},
      {"ru", "Русский"}, {"zh", "中文"}};
  // The table must hold exactly the ten locales named here, no more.
  EXPECT_EQ(talvio::app_translations().locales().size(), endonyms.size());
  for (auto [code, name] : endonyms) {
    fenra::set_current_locale(code);
    EXPECT_EQ(talvio::translate("_meta.endonym"), name);
  }
}

// Values are matched to placeholders by name, so "ja" fills %{total} first and still gets the
// right sentence.
TEST(AppTranslations, FillsPlaceholdersInTheLocalesOrder) {
  LocaleGuard guard;
  struct Case {
    std::string_view locale, expected;
  };
  const Case cases[] = {
      {"en", "3 GB used of 8 GB"},
      {"ja", "8 GB 中 3 GB を使用"},
      {"de", "3 GB von 8 GB belegt"},
  };
  for (const auto& c : cases) {
    fenra::set_current_locale(c.locale);
    EXPECT_EQ(talvio::tr("common.used_of", {{"used", "3 GB"}, {"total", "8 GB"}}), c.expected);
  }
  fenra::set_current_locale("en");
  EXPECT_EQ(talvio::tr("display.brightness", {{"pct", "80"}}), "Brightness: 80%");
  // A placeholder with no matching value stays as written, and a value with no placeholder is
  // dropped.
  EXPECT_EQ(talvio::tr("sound.volume", {{"n", "5"}}), "Volume: %{pct}%");
  // An unknown key comes back unchanged, even when values are given.
  EXPECT_EQ(talvio::tr("no.such.key", {{"n", "5"}}), "no.such.key");
  EXPECT_EQ(talvio::tr("home.title"), "Settings");
}

// The first translate builds the table. Building must not reset the chosen locale, and later calls
// must return the same table object rather than a rebuilt one.
TEST(AppTranslations, BuildingTheTableLeavesTheChosenLocaleAndHappensOnce) {
  LocaleGuard guard;
  fenra::set_current_locale("fr");
  EXPECT_EQ(talvio::translate("home.title"), stored("fr", "home.title"));
  EXPECT_TRUE(talvio::app_translations_built());
  EXPECT_EQ(fenra::current_locale(), "fr");
  const auto* first = &talvio::app_translations();
  fenra::set_current_locale("ko");
  EXPECT_EQ(talvio::translate("home.title"), stored("ko", "home.title"));
  EXPECT_EQ(&talvio::app_translations(), first);
  // The built table holds one entry for each generated row.
  EXPECT_EQ(talvio::app_translations().size(), talvio::app_translation_rows().entries().size());
}

// Four reader threads cycle through every key while the main thread switches the locale. Any
// result that no locale gives for that key counts as bad, including the bare key or a mixed
// result. So does a used_of result that still holds a '%', which means a placeholder was not
// filled.
TEST(AppTranslations, LookupsOnSeveralThreadsWhileTheLocaleChanges) {
  LocaleGuard guard;
  // Every text a key may show in any locale.
  std::map<std::string_view, std::set<std::string_view>> allowed;
  std::vector<std::string_view> keys;
  for (const auto& e : talvio::app_translation_rows().entries()) {
    // The first time a key is seen its set is empty, so each key enters keys once however many
    // locales hold it.
    if (allowed[e.key].empty()) keys.push_back(e.key);
    allowed[e.key].insert(e.text);
  }
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&] {
      std::size_t i = 0;
      while (!stop.load()) {
        const auto key = keys[i++ % keys.size()];
        if (!allowed[key].contains(talvio::translate(key))) ++bad;
        if (talvio::tr("common.used_of", {{"used", "1"}, {"total", "2"}}).find('%') !=
            std::string::npos) {
          ++bad;
        }
      }
    });
  }
  const std::string_view codes[] = {"de", "en", "es", "fr", "hi", "ja",
                                    "ko", "pt", "ru", "zh", "it", "pt-BR"};
  // 20000 switches cycle through all 12 codes, including "it" and "pt-BR", which the table lacks.
  // Readers therefore also see the English fallback and the language fallback.
  for (int i = 0; i < 20000; ++i) fenra::set_current_locale(codes[i % std::size(codes)]);
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(bad.load(), 0);
}

// Every row of the generated table is found under its locale and key (the last row of a pair
// where one repeats), so a generator that packs rows out of order fails here.
TEST(AppTranslations, RowsAreSortedAndEveryRowIsFound) {
  const fenra::PackedTranslations rows = talvio::app_translation_rows();
  ASSERT_TRUE(rows.sorted());
  ASSERT_FALSE(rows.rows.empty());
  const fenra::TranslationTable& table = talvio::app_translations();
  std::set<std::string_view> locales;
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    const auto e = rows.entry(i);
    locales.insert(e.locale);
    // A row is skipped when the next row has the same locale and key.
    if (i + 1 < rows.rows.size() && rows.locale(i + 1) == e.locale && rows.key(i + 1) == e.key)
      continue;
    EXPECT_EQ(table.lookup(e.locale, e.key), e.text) << e.locale << " " << e.key;
  }
  // Ten distinct locale codes appear in the rows. The std::set iterates them in ascending order,
  // which is the order table.locales() must return.
  EXPECT_EQ(locales.size(), 10u);
  EXPECT_EQ(table.locales(), std::vector<std::string_view>(locales.begin(), locales.end()));
}

}  // namespace
