/*
 * Exercises the translation layer: locale shortening, a TranslationTable built from entries or
 * laid over packed rows, the checks on packed rows, fallback lookups, translation through the
 * process-wide current locale, placeholder filling and a table built lazily. Tables copied from
 * the same entries are the reference that tables over packed rows must match answer for answer.
 * The current locale is state shared by the whole process, so each test that sets it holds a
 * LocaleGuard. Two tests run threads against a lazy table and against the locale at once.
 */
#include "fenra/translations.h"

#include <gtest/gtest.h>

#include "translations/pack.h"
#include "translations/toolkit_table.h"

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using fenra::PackedTranslationRow;
using fenra::PackedTranslations;
using fenra::TranslationEntry;
using fenra::TranslationTable;

// Restores the process-wide locale so tests stay independent when run in one process.
class LocaleGuard {
 public:
  // Copies the locale into a std::string rather than keeping a view, so the saved code stays
  // readable after the test sets others.
  LocaleGuard() : saved_(fenra::current_locale()) {}
  // Runs when the test's scope ends, so the next test in the same process starts with the locale
  // that was current before.
  ~LocaleGuard() { fenra::set_current_locale(saved_); }

 private:
  std::string saved_;
};

// Five rows over four locales, in locale then key order so they can also be packed; "de" lacks
// home.title and only "en" holds both keys, which lets the fallback tests end in English.
constexpr TranslationEntry kEntries[] = {
    {"de", "home.wifi", "WLAN"},  {"en", "home.title", "Settings"},
    {"en", "home.wifi", "Wi-Fi"}, {"pt", "home.title", "Configurações"},
    {"zh", "home.title", "设置"},
};

// Each case gives what one step of fallback_locale yields: the last "-" part is dropped, but a
// private part goes all at once from the first "-x-", so "zh-Hant-CN-x-private1" gives
// "zh-Hant-CN" and "a-x-x-b" gives "a". A code with no "-", such as "pt_BR", has no shorter form,
// while "-x" shortens to the empty code.
TEST(TranslationFallback, ShortensLocalesAlongTheChain) {
  struct Case {
    std::string_view locale;
    std::optional<std::string_view> shorter;
  };
  const Case cases[] = {
      {"en-US", "en"},           {"zh-Hant-CN-x-private1", "zh-Hant-CN"},
      {"zh-Hant-CN", "zh-Hant"}, {"zh-Hant", "zh"},
      {"zh", std::nullopt},      {"a-x-x-b", "a"},
      {"de", std::nullopt},      {"-x", ""},
      {"", std::nullopt},        {"pt_BR", std::nullopt},
  };
  for (const auto& c : cases) {
    // Streams the locale into the failure message, since the loop would otherwise hide which case
    // failed.
    EXPECT_EQ(fenra::fallback_locale(c.locale), c.shorter) << c.locale;
  }
}

// lookup matches the exact bytes of code and key, so case matters and no shorter locale is tried:
// "pt-BR" misses though "pt" is present. size counts the five pairs, and locales lists each code
// once, sorted, with "en" once despite its two rows.
TEST(TranslationTable, ComparesCodesAndKeysByteForByte) {
  TranslationTable t(kEntries);
  EXPECT_EQ(t.lookup("en", "home.wifi"), "Wi-Fi");
  EXPECT_EQ(t.lookup("EN", "home.wifi"), std::nullopt);
  EXPECT_EQ(t.lookup("en", "Home.wifi"), std::nullopt);
  EXPECT_EQ(t.lookup("pt-BR", "home.title"), std::nullopt);
  EXPECT_EQ(t.size(), 5u);
  EXPECT_EQ(t.locales(), (std::vector<std::string_view>{"de", "en", "pt", "zh"}));
}

// A repeated locale and key pair overwrites the earlier text instead of adding a row, so size
// stays 1.
TEST(TranslationTable, SecondAddOfAPairReplacesTheText) {
  TranslationTable t;
  t.add("en", "a.b", "first");
  t.add("en", "a.b", "second");
  EXPECT_EQ(t.lookup("en", "a.b"), "second");
  EXPECT_EQ(t.size(), 1u);
}

// kEntries packed while compiling, as the toolkit packs its own table.
constexpr auto kPackedEntries =
    fenra::pack_translations<std::size(kEntries), fenra::packed_translation_chars(kEntries)>(
        kEntries);

// Adds lie over the packed rows: the "en" pair now answers "Wireless" while untouched rows still
// answer from the packed strings. Size is 6, the five packed pairs with one replaced plus the new
// "fr" pair, and "fr" takes its sorted place among the locales.
TEST(TranslationTable, AnAddReplacesAPairOfStaticRowsAndAddsNewOnes) {
  TranslationTable t = TranslationTable::over_packed(kPackedEntries.view());
  t.add("en", "home.wifi", "Wireless");
  t.add("fr", "home.wifi", "Wi-Fi");
  EXPECT_EQ(t.lookup("en", "home.wifi"), "Wireless");
  EXPECT_EQ(t.lookup("de", "home.wifi"), "WLAN");
  EXPECT_EQ(t.lookup("fr", "home.wifi"), "Wi-Fi");
  EXPECT_EQ(t.lookup("zh", "home.title"), "设置");
  EXPECT_EQ(t.size(), 6u);
  EXPECT_EQ(t.locales(), (std::vector<std::string_view>{"de", "en", "fr", "pt", "zh"}));
}

// A table over packed rows must answer every lookup, including empty codes, empty keys and absent
// ones, exactly as a table copied from the same rows does.
TEST(TranslationTable, OverPackedRowsAnswersAsACopyDoes) {
  // Sorted, as packed rows must be; duplicates of a pair, the last of which counts.
  static constexpr TranslationEntry kRows[] = {
      {"", "a", "no locale"}, {"de", "", "no key"}, {"de", "a", "A"},      {"de", "a", "A again"},
      {"en", "a", "Eh"},      {"en", "b", "first"}, {"en", "b", "second"}, {"en", "b", "third"},
      {"en", "c", ""},        {"en-GB", "a", "Ay"}, {"zh", "a", "甲"},     {"zh", "b", "乙"},
  };
  // The row count and the character count of the string pool are template arguments, so the packed
  // form is built as a constant.
  static constexpr auto kPacked =
      fenra::pack_translations<std::size(kRows), fenra::packed_translation_chars(kRows)>(kRows);
  // Checked while compiling, so rows out of order stop the build instead of failing a lookup
  // later.
  static_assert(kPacked.view().sorted());
  const TranslationTable copied(kRows);
  const TranslationTable over = TranslationTable::over_packed(kPacked.view());
  // Every locale is paired with every key, present or not, mixing case, empty strings and codes
  // the rows lack.
  for (std::string_view locale : {"", "de", "en", "en-GB", "en-US", "zh", "fr", "EN", "zz"})
    for (std::string_view key : {"", "a", "b", "c", "d", "aa"})
      EXPECT_EQ(over.lookup(locale, key), copied.lookup(locale, key)) << locale << " " << key;
  EXPECT_EQ(over.lookup("en", "b"), "third");
  EXPECT_EQ(over.lookup("de", "a"), "A again");
  EXPECT_EQ(over.size(), copied.size());
  // Twelve rows less the three repeats ("de"/"a" once, "en"/"b" twice) leave 9 pairs.
  EXPECT_EQ(over.size(), 9u);
  EXPECT_EQ(over.locales(), copied.locales());
  // "en-GB-x-a" shortens to "en-GB", which lacks "b", then to "en", whose last "b" row gives
  // "third".
  EXPECT_EQ(fenra::lookup_with_fallback(over, "en-GB-x-a", "b"), "third");
}

// An empty view holds no rows, yet the table still takes adds afterwards.
TEST(TranslationTable, OverNoPackedRowsHoldsNothing) {
  TranslationTable t = TranslationTable::over_packed({});
  EXPECT_EQ(t.lookup("en", "a"), std::nullopt);
  EXPECT_EQ(t.lookup("", ""), std::nullopt);
  EXPECT_EQ(t.size(), 0u);
  EXPECT_TRUE(t.locales().empty());
  t.add("en", "a", "A");
  EXPECT_EQ(t.lookup("en", "a"), "A");
  EXPECT_EQ(t.size(), 1u);
}

// Each row holds six numbers, read here as offset and size of the locale, the key and the text
// within the pool; sorted() holds only when every span lies inside the pool and pairs never go
// backwards, equal pairs being allowed.
TEST(PackedTranslations, SortedOnlyWithRowsInLocaleThenKeyOrderWithinTheStrings) {
  // strings: "de" at 0, "en" at 2, "a" at 4, "b" at 5, "text" at 6
  constexpr std::string_view kStrings = "deenabtext";
  using Rows = std::vector<PackedTranslationRow>;
  struct Case {
    const char* what;
    Rows rows;
    bool sorted;
  };
  // "a text past the end" asks for 6 + 5 = 11 bytes of a 10-byte pool, "an offset past the end"
  // starts a key at 11, and in the last case 4 plus 0xffffffff would wrap to 3 in 32-bit
  // arithmetic, yet the span must still count as past the end.
  const Case cases[] = {
      {"no rows", {}, true},
      {"in order", {{0, 2, 4, 1, 6, 4}, {0, 2, 5, 1, 6, 4}, {2, 2, 4, 1, 6, 4}}, true},
      {"a pair twice", {{0, 2, 4, 1, 6, 4}, {0, 2, 4, 1, 6, 2}}, true},
      {"keys out of order", {{0, 2, 5, 1, 6, 4}, {0, 2, 4, 1, 6, 4}}, false},
      {"locales out of order", {{2, 2, 4, 1, 6, 4}, {0, 2, 5, 1, 6, 4}}, false},
      {"a text past the end", {{0, 2, 4, 1, 6, 5}}, false},
      {"an offset past the end", {{0, 2, 11, 0, 6, 4}}, false},
      {"a size that wraps around", {{0, 2, 4, 0xffffffffu, 6, 4}}, false},
  };
  for (const auto& c : cases) {
    const PackedTranslations packed{kStrings, c.rows};
    EXPECT_EQ(packed.sorted(), c.sorted) << c.what;
  }
  // The second row's text starts at 8 with size 2, so it reads "xt" from inside "text": texts may
  // share bytes of the pool.
  const Rows rows = {{0, 2, 4, 1, 6, 4}, {2, 2, 5, 1, 8, 2}};
  // entries() resolves each row into its three strings.
  const auto entries = PackedTranslations{kStrings, rows}.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].locale, "de");
  EXPECT_EQ(entries[0].key, "a");
  EXPECT_EQ(entries[0].text, "text");
  EXPECT_EQ(entries[1].locale, "en");
  EXPECT_EQ(entries[1].key, "b");
  EXPECT_EQ(entries[1].text, "xt");
}

// Every row of the real table is found under its locale and key (the last row of a pair
// where one repeats), so a table packed out of order fails here rather than for the user.
TEST(ToolkitTranslations, RowsAreSortedAndEveryRowIsFound) {
  // The rows the toolkit ships with, packed as the toolkit packs its own table.
  const PackedTranslations rows = fenra::toolkit_translation_rows();
  ASSERT_TRUE(rows.sorted());
  ASSERT_FALSE(rows.rows.empty());
  // The table the toolkit builds over those rows; every lookup below goes through it.
  const TranslationTable& table = fenra::toolkit_translations();
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    const auto e = rows.entry(i);
    // Skips a row followed by another of the same pair, since only the last of such a run is
    // expected to answer.
    if (i + 1 < rows.rows.size() && rows.locale(i + 1) == e.locale && rows.key(i + 1) == e.key)
      continue;
    EXPECT_EQ(table.lookup(e.locale, e.key), e.text) << e.locale << " " << e.key;
  }
  // Two fixed answers tie the check to real content, not just to agreement between the rows and
  // the table.
  EXPECT_EQ(table.lookup("de", "context_menu.copy"), "Kopieren");
  EXPECT_EQ(table.lookup("en", "date_picker.month_12"), "December");
}

// lookup_with_fallback tries the locale, then each shorter form, then "en"; it answers nothing
// only when English also lacks the key.
TEST(TranslationLookup, FollowsLocaleThenShorterFormsThenEnglish) {
  TranslationTable t(kEntries);
  struct Case {
    std::string_view locale;
    std::string_view key;
    std::optional<std::string_view> text;
  };
  // "pt-BR" ends at "pt", the private-use code walks "zh-Hant-CN", "zh-Hant", "zh", and "pt_BR"
  // has no shorter form, so it goes straight to English.
  const Case cases[] = {
      {"de", "home.wifi", "WLAN"},
      {"de", "home.title", "Settings"},  // key the locale lacks
      {"it", "home.title", "Settings"},  // locale the table lacks
      {"pt-BR", "home.title", "Configurações"},
      {"zh-Hant-CN-x-private1", "home.title", "设置"},
      {"pt_BR", "home.title", "Settings"},  // an underscore is not a separator
      {"de", "no.such.key", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fenra::lookup_with_fallback(t, c.locale, c.key), c.text) << c.locale << " " << c.key;
  }
}

// translate looks up under whatever current_locale holds at the moment of the call, so switching
// the locale changes the next answer with no rebuild.
TEST(TranslationLookup, ReadsTheCurrentLocaleOnEveryCallAndFallsBackToTheKey) {
  LocaleGuard guard;
  TranslationTable t(kEntries);
  fenra::set_current_locale("de");
  EXPECT_EQ(fenra::translate(t, "home.wifi"), "WLAN");
  fenra::set_current_locale("en");
  EXPECT_EQ(fenra::translate(t, "home.wifi"), "Wi-Fi");
  // translate returns the key itself when no locale has it, while try_translate reports the same
  // miss as nullopt.
  EXPECT_EQ(fenra::translate(t, "no.such.key"), "no.such.key");
  EXPECT_EQ(fenra::try_translate(t, "no.such.key"), std::nullopt);
}

// set_current_locale keeps its own copy of the code, and a view returned earlier still reads the
// old code after a later set.
TEST(CurrentLocale, AcceptsAnyTextAndKeepsEarlierSnapshotsValid) {
  LocaleGuard guard;
  fenra::set_current_locale("fr");
  const std::string_view snapshot = fenra::current_locale();
  std::string code = "zh-Hant-CN-x-private1";
  fenra::set_current_locale(code);
  code.assign("overwritten");  // the layer keeps its own copy
  EXPECT_EQ(fenra::current_locale(), "zh-Hant-CN-x-private1");
  EXPECT_EQ(snapshot, "fr");
  // The empty code is accepted and stored as given.
  fenra::set_current_locale("");
  EXPECT_EQ(fenra::current_locale(), "");
}

// interpolate fills each "%{name}" with the value at the same index as the name, in one pass over
// the text.
TEST(Interpolate, FillsNamedPlaceholders) {
  using V = std::vector<std::string_view>;
  struct Case {
    std::string_view text;
    V names;
    V values;
    std::string_view expected;
  };
  // A lone "%" or a "{n}" without "%" stays as text, and a name used twice in the text is filled
  // at each place.
  const Case cases[] = {
      {"Text scale: %{pct}%", {"pct"}, {"120"}, "Text scale: 120%"},
      {"Brightness: %{pct}%", {"pct"}, {"80"}, "Brightness: 80%"},
      {"%{total} 中 %{used} を使用", {"used", "total"}, {"3 GB", "8 GB"}, "8 GB 中 3 GB を使用"},
      {"%{used} used of %{total}", {"used", "total"}, {"3 GB", "8 GB"}, "3 GB used of 8 GB"},
      // missing argument: the placeholder stays as written
      {"Volume: %{pct}%", {"n"}, {"5"}, "Volume: %{pct}%"},
      // unclosed placeholder: the rest of the text stays
      {"Volume: %{pct", {"pct"}, {"5"}, "Volume: %{pct"},
      {"%{a} and %{b", {"a", "b"}, {"1", "2"}, "1 and %{b"},
      // only min(names, values) arguments count
      {"%{a}/%{b}", {"a", "b"}, {"1"}, "1/%{b}"},
      // the first argument of a name wins
      {"%{n}", {"n", "n"}, {"first", "second"}, "first"},
      // values are not expanded again
      {"%{a}", {"a", "b"}, {"%{b}", "x"}, "%{b}"},
      {"%{n}%{n} %", {"n"}, {"7"}, "77 %"},
      {"", {"n"}, {"7"}, ""},
      {"100% {n}", {"n"}, {"7"}, "100% {n}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fenra::interpolate(c.text, c.names, c.values), c.expected) << c.text;
  }
  // The overload taking name and value pairs fills the same way.
  EXPECT_EQ(fenra::interpolate("%{model} (%{n} cores)", {{"model", "A53"}, {"n", "4"}}),
            "A53 (4 cores)");
}

// Counts calls to counted_build across threads; the lazy table test resets it before use.
std::atomic<int> g_builds{0};

// Builder handed to the lazy table; each call bumps the count.
TranslationTable counted_build() {
  g_builds.fetch_add(1);
  // Give the other threads time to arrive while the build runs.
  std::this_thread::yield();
  return TranslationTable(kEntries);
}

// Eight threads call get() at once; the builder must run only once and every thread must receive
// the same table.
TEST(LazyTranslationTable, BuildsOnceWhenManyThreadsAskAtTheSameTime) {
  // A fresh table per run of the test; kept reachable, as a process-wide table would be.
  static auto* kept = new std::vector<const fenra::LazyTranslationTable*>();
  const auto& lazy = *kept->emplace_back(new fenra::LazyTranslationTable(counted_build));
  // Reset before any get(), so the count covers only this table's build.
  g_builds = 0;
  // Constructing the lazy table must not run the builder.
  EXPECT_FALSE(lazy.built());
  std::vector<std::thread> threads;
  std::vector<const TranslationTable*> seen(8, nullptr);
  for (int i = 0; i < 8; ++i) {
    // Each thread writes only its own slot of seen, so no element is written by two threads.
    threads.emplace_back([&, i] { seen[i] = &lazy.get(); });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(g_builds.load(), 1);
  EXPECT_TRUE(lazy.built());
  // Equal pointers mean every thread received the one built table.
  for (const auto* p : seen) EXPECT_EQ(p, seen[0]);
}

// One thread cycles the locale through six codes 20000 times while four readers translate; each
// code leads to one of the expected answers ("it" through English, "de-x-x" through "de"), so any
// answer outside the sets counts as bad.
TEST(TranslationLookup, StaysConsistentWhileTheLocaleChangesOnAnotherThread) {
  LocaleGuard guard;
  TranslationTable t(kEntries);
  std::atomic<bool> stop{false};
  std::thread switcher([&] {
    const std::string_view codes[] = {"de", "en", "pt-BR", "zh", "it", "de-x-x"};
    for (int i = 0; i < 20000; ++i) fenra::set_current_locale(codes[i % 6]);
    // Setting stop after the last switch lets each reader finish its current round and leave.
    stop = true;
  });
  const std::set<std::string_view> wifi = {"WLAN", "Wi-Fi"};
  const std::set<std::string_view> title = {"Settings", "Configurações", "设置"};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&] {
      do {
        if (!wifi.contains(fenra::translate(t, "home.wifi"))) ++bad;
        if (!title.contains(fenra::translate(t, "home.title"))) ++bad;
        // None of the codes set is empty, so an empty view here counts as bad.
        const std::string_view locale = fenra::current_locale();
        if (locale.empty()) ++bad;
      } while (!stop);
    });
  }
  // The switcher is joined first; the readers leave their loops once stop is set.
  switcher.join();
  for (auto& th : readers) th.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
