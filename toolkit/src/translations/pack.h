#pragma once
// Packing a hand-written translation table at compile time (the toolkit's own words), so that
// the entries themselves never reach the program:
//   constexpr TranslationEntry kEntries[] = {...};  // sorted
//   constexpr auto kPacked =
//       pack_translations<std::size(kEntries), packed_translation_chars(kEntries)>(kEntries);
//   static_assert(kPacked.view().sorted());

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fenra/translations.h"

namespace fenra {

// Storage of a table packed at compile time; see `pack_translations`.
template <std::size_t Rows, std::size_t Chars>
struct PackedTranslationData {
  std::array<char, Chars> strings{};
  std::array<PackedTranslationRow, Rows> rows{};

  constexpr PackedTranslations view() const {
    return {std::string_view(strings.data(), strings.size()), rows};
  }
};

namespace detail {
// Lays the entries' strings out one after another, a locale code once for its run of rows;
// writes them and the rows when given storage. Returns the number of characters.
constexpr std::size_t lay_out_translations(std::span<const TranslationEntry> entries, char* strings,
                                           PackedTranslationRow* rows) {
  std::size_t used = 0;
  const auto place = [&](std::string_view s) {
    const auto offset = static_cast<std::uint32_t>(used);
    if (strings)
      for (char c : s) strings[used++] = c;
    else
      used += s.size();
    return offset;
  };
  std::uint32_t locale_offset = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    if (i == 0 || entries[i - 1].locale != e.locale) locale_offset = place(e.locale);
    const auto key_offset = place(e.key);
    const auto text_offset = place(e.text);
    if (rows)
      rows[i] = {locale_offset, static_cast<std::uint32_t>(e.locale.size()),
                 key_offset,    static_cast<std::uint32_t>(e.key.size()),
                 text_offset,   static_cast<std::uint32_t>(e.text.size())};
  }
  return used;
}
}  // namespace detail

// Characters a table of these entries needs when packed.
constexpr std::size_t packed_translation_chars(std::span<const TranslationEntry> entries) {
  return detail::lay_out_translations(entries, nullptr, nullptr);
}

// Packs a hand-written table at compile time.
template <std::size_t Rows, std::size_t Chars>
consteval PackedTranslationData<Rows, Chars> pack_translations(
    std::span<const TranslationEntry, Rows> entries) {
  PackedTranslationData<Rows, Chars> data;
  detail::lay_out_translations(entries, data.strings.data(), data.rows.data());
  return data;
}

}  // namespace fenra
