#pragma once
// Translation layer shared by the toolkit and the application: text tables keyed by locale and
// key, one process-wide current locale, the fallback chain from a locale to English, and the
// filling of named placeholders such as "%{pct}".
//
// Typical owner of a table (the application's texts, packed by the build's generator):
//
//   const fenra::TranslationTable& my_table() {
//     static const fenra::LazyTranslationTable table{[] {
//       return fenra::TranslationTable::over_packed(generated_rows());
//     }};
//     return table.get();
//   }
//
// and a lookup in the current locale: `fenra::translate(my_table(), "a.b")`.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fenra {

// One (locale, key, text) row of a table, as static data.
struct TranslationEntry {
  std::string_view locale;
  std::string_view key;
  std::string_view text;
};

// Where one row's locale code, key and text lie in the strings of a packed table.
struct PackedTranslationRow {
  std::uint32_t locale_offset;
  std::uint32_t locale_size;
  std::uint32_t key_offset;
  std::uint32_t key_size;
  std::uint32_t text_offset;
  std::uint32_t text_size;
};

// A table as static data without pointers: every code, key and text within one run of
// characters, and rows of offsets into it. Rows of TranslationEntry hold pointers, which a
// position-independent program must relocate at load, turning the whole table into private
// memory of every process; packed rows stay in shared read-only pages and only the pages a
// lookup reads are ever loaded.
// Rows are sorted by locale, then key, byte for byte; of rows with the same pair the last one
// counts. Generated and compile-time packed tables guarantee that order; `sorted` checks it.
struct PackedTranslations {
  std::string_view strings;
  std::span<const PackedTranslationRow> rows;

  constexpr std::string_view locale(std::size_t i) const {
    return strings.substr(rows[i].locale_offset, rows[i].locale_size);
  }
  constexpr std::string_view key(std::size_t i) const {
    return strings.substr(rows[i].key_offset, rows[i].key_size);
  }
  constexpr TranslationEntry entry(std::size_t i) const {
    return {locale(i), key(i), strings.substr(rows[i].text_offset, rows[i].text_size)};
  }
  // Whether every row lies within the strings and the rows are in (locale, key) order.
  constexpr bool sorted() const {
    const auto fits = [this](std::uint32_t offset, std::uint32_t size) {
      return offset <= strings.size() && size <= strings.size() - offset;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& r = rows[i];
      if (!fits(r.locale_offset, r.locale_size) || !fits(r.key_offset, r.key_size) ||
          !fits(r.text_offset, r.text_size))
        return false;
      if (i > 0 &&
          (locale(i - 1) > locale(i) || (locale(i - 1) == locale(i) && key(i - 1) > key(i))))
        return false;
    }
    return true;
  }
  // All rows as entries, in their order; the views point into `strings`.
  std::vector<TranslationEntry> entries() const;
};

// Locale code -> (key -> text). Codes and keys compare byte for byte, never normalised.
// Texts returned by `lookup` stay valid as long as the table lives.
class TranslationTable {
 public:
  TranslationTable() = default;
  // Adds the entries in their order.
  explicit TranslationTable(std::span<const TranslationEntry> entries);
  // Over packed rows that live as long as the process, read where they lie: nothing is copied
  // or indexed up front, a lookup searches the rows. The rows must be `sorted`; of rows with
  // the same pair the last counts, and later adds still replace a pair.
  static TranslationTable over_packed(PackedTranslations packed);

  // Stores the text under (locale, key); a second add of the same pair replaces the text.
  void add(std::string_view locale, std::string_view key, std::string_view text);

  // All locale codes, in ascending byte order.
  std::vector<std::string_view> locales() const;
  // The text stored under exactly this locale and key. Allocates nothing.
  std::optional<std::string_view> lookup(std::string_view locale, std::string_view key) const;
  // Number of (locale, key) entries.
  std::size_t size() const;

 private:
  using Texts = std::map<std::string, std::string, std::less<>>;
  std::map<std::string, Texts, std::less<>> locales_;
  // Packed rows, read where they lie; a pair in locales_ hides its row.
  PackedTranslations packed_;
  std::optional<std::string_view> packed_lookup(std::string_view locale,
                                                std::string_view key) const;
};

// The next, shorter locale to try after a miss: the part before the last '-', with trailing
// "-x" private-use markers removed (possibly empty); nothing when the locale has no '-'.
// "zh-Hant-CN-x-private1" -> "zh-Hant-CN" -> "zh-Hant" -> "zh" -> nothing.
std::optional<std::string_view> fallback_locale(std::string_view locale);

// Looks the key up in the locale, then in its shorter forms, then in "en".
std::optional<std::string_view> lookup_with_fallback(const TranslationTable& table,
                                                     std::string_view locale, std::string_view key);

// The process-wide interface locale; "en" until something sets it. The view stays valid for the
// life of the process, whatever is set later. Reading takes no lock.
std::string_view current_locale();
// Replaces the current locale with the layer's own copy of the code; any text is accepted.
// Safe while other threads read the locale or look texts up.
void set_current_locale(std::string_view code);

// The key's text in the current locale (read afresh on every call) with fallback to English,
// or nothing.
std::optional<std::string_view> try_translate(const TranslationTable& table, std::string_view key);
// As try_translate, and the key itself when no locale holds it.
std::string_view translate(const TranslationTable& table, std::string_view key);

// Fills "%{name}" placeholders. Only the first min(names, values) arguments count; the first
// argument of a name wins. A placeholder without an argument, a '%' that opens none and an
// unclosed "%{" stay as written; values are inserted as they are, never expanded again.
std::string interpolate(std::string_view text, std::span<const std::string_view> names,
                        std::span<const std::string_view> values);

// One named argument, for the common case of names and values written side by side.
struct TranslationArg {
  std::string_view name;
  std::string_view value;
};
std::string interpolate(std::string_view text, std::initializer_list<TranslationArg> args);

// A table built on first use: once per process, even when several threads ask at the same
// time (later callers wait and then read the same table), and never freed, so the texts it
// hands out stay valid until the process ends. After the build it is read without locks.
class LazyTranslationTable {
 public:
  using Builder = TranslationTable (*)();
  constexpr explicit LazyTranslationTable(Builder build) : build_(build) {}
  LazyTranslationTable(const LazyTranslationTable&) = delete;
  LazyTranslationTable& operator=(const LazyTranslationTable&) = delete;

  const TranslationTable& get() const;
  // Whether the first use has happened (for tests of the build-once rule).
  bool built() const;

 private:
  Builder build_;
  mutable std::once_flag once_;
  mutable std::atomic<const TranslationTable*> table_{nullptr};
};

}  // namespace fenra
