/*
 * Checks that month and weekday labels follow the process-wide current locale, fall back to
 * English for a locale without them, and give "?" out of range. It also checks toolkit translation
 * lookup with regional variants and missing keys, and parse_clamped_digits.
 */
#include "widget/date_labels.h"

#include <gtest/gtest.h>

#include "fenra/translations.h"
#include "translations/toolkit_table.h"

namespace fenra {
namespace {

// Restores the process-wide locale after each test.
class LocaleGuard {
 public:
  // The previous locale is saved before switching and set back when the guard leaves scope, once
  // for each loop case.
  explicit LocaleGuard(std::string_view code) : saved_(current_locale()) {
    set_current_locale(code);
  }
  ~LocaleGuard() { set_current_locale(saved_); }

 private:
  std::string saved_;
};

struct LabelCase {
  const char* locale;
  std::string (*label)(std::uint8_t);
  std::uint8_t n;
  const char* expected;
};

TEST(DatePickerLabels, NamesInTheCurrentLocale) {
  // Months run from 1 to 12 and weekdays from 0 to 6, with 4 giving Thursday's initial; region
  // codes written with "_" or "-" both resolve.
  const LabelCase cases[] = {
      {"de", month_label, 3, "März"},
      {"ja", month_label, 3, "March"},
      {"en", month_label, 0, "?"},
      {"en", month_label, 13, "?"},
      {"en", weekday_short_label, 4, "T"},
      {"de", weekday_short_label, 4, "D"},
      {"it", weekday_short_label, 4, "G"},
      {"en", weekday_short_label, 7, "?"},
      {"pt_BR", month_label, 12, "Dezembro"},
      {"fr-CA", month_label, 8, "Août"},
  };
  for (const auto& c : cases) {
    LocaleGuard g(c.locale);
    EXPECT_EQ(c.label(c.n), c.expected) << c.locale << " " << int(c.n);
  }
}

TEST(ToolkitTranslations, LocaleVariantsAndMissingKeys) {
  {
    LocaleGuard g("pt");
    // "pt_BR" has its own entry, which overrides the base "pt" one.
    EXPECT_EQ(toolkit_translate("context_menu.delete"), "Eliminar");
  }
  {
    LocaleGuard g("pt_BR");
    EXPECT_EQ(toolkit_translate("context_menu.delete"), "Excluir");
  }
  {
    LocaleGuard g("ko");
    EXPECT_EQ(toolkit_translate("date_picker.month_1"), "January");
    // A key no locale has yields an empty result rather than text.
    EXPECT_FALSE(toolkit_translate("date_picker.month_13"));
  }
  EXPECT_TRUE(toolkit_translations_built());
  // 23 keys across 7 locales.
  EXPECT_EQ(toolkit_translations().size(), 23u * 7u);
  EXPECT_EQ(toolkit_translations().locales().size(), 7u);
}

TEST(DigitParsing, ReadsDigitsAndCaps) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> expected;
  } cases[] = {
      {"12:34", 59u},      {"-5", 5u},          {"abc", std::nullopt},
      {"", std::nullopt},  {"007", 7u},         {"99999999999", std::nullopt},
      {"4294967295", 59u}, {"٣", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_clamped_digits(c.text, 59), c.expected) << c.text;
}

}  // namespace
}  // namespace fenra
