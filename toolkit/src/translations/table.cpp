/*
 * Holds translations in two places: a map filled by add, keyed by locale then key, and packed rows
 * sorted by locale then key. lookup asks the map first, so a text added at run time overrides the
 * packed one, and only then binary-searches the rows. locales and size merge both sources, and
 * size counts a pair present in both once. LazyTranslationTable builds its table on the first get
 * from any thread and keeps it until the process ends.
 */
#include "fenra/translations.h"

#include <algorithm>

namespace fenra {

// Later entries with the same locale and key overwrite earlier ones, because add replaces an
// existing text.
TranslationTable::TranslationTable(std::span<const TranslationEntry> entries) {
  for (const auto& e : entries) add(e.locale, e.key, e.text);
}

// The map stays empty, so every lookup falls through to the packed rows, which must be sorted for
// the searches below.
TranslationTable TranslationTable::over_packed(PackedTranslations packed) {
  TranslationTable t;
  t.packed_ = packed;
  return t;
}

std::vector<TranslationEntry> PackedTranslations::entries() const {
  std::vector<TranslationEntry> all;
  all.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) all.push_back(entry(i));
  return all;
}

namespace {

// The first packed row after every row whose (locale, key) is at most the given pair; with
// `whole_locale` the first row of a later locale.
std::size_t packed_upper_bound(const PackedTranslations& p, std::string_view locale,
                               std::string_view key, bool whole_locale) {
  std::size_t first = 0;
  std::size_t count = p.rows.size();
  // Upper-bound halving. Rows (de,a),(de,c),(en,a), query (de,c): i=1 is at most the query, so
  // first=2 and count=1; i=2 (en) is greater, so count=0 and 2 is returned.
  while (count > 0) {
    const std::size_t step = count / 2;
    const std::size_t i = first + step;
    const auto row_locale = p.locale(i);
    const bool at_most =
        row_locale < locale || (row_locale == locale && (whole_locale || p.key(i) <= key));
    if (at_most) {
      first = i + 1;
      count -= step + 1;
    } else {
      count = step;
    }
  }
  return first;
}

}  // namespace

std::optional<std::string_view> TranslationTable::packed_lookup(std::string_view locale,
                                                                std::string_view key) const {
  // The last row of the pair, so that a later duplicate wins.
  const std::size_t end = packed_upper_bound(packed_, locale, key, false);
  if (end == 0) return std::nullopt;
  const auto row = packed_.entry(end - 1);
  // The row before the bound is the largest pair not above the query, and it is a hit only when it
  // equals the query.
  if (row.locale != locale || row.key != key) return std::nullopt;
  return row.text;
}

void TranslationTable::add(std::string_view locale, std::string_view key, std::string_view text) {
  auto it = locales_.find(locale);
  if (it == locales_.end()) it = locales_.emplace(std::string(locale), Texts{}).first;
  auto& texts = it->second;
  auto found = texts.find(key);
  if (found == texts.end()) {
    texts.emplace(std::string(key), std::string(text));
  } else {
    found->second.assign(text);
  }
}

std::vector<std::string_view> TranslationTable::locales() const {
  std::vector<std::string_view> codes;
  codes.reserve(locales_.size());
  for (const auto& [code, texts] : locales_) codes.emplace_back(code);
  // One search per locale rather than a pass over every row.
  for (std::size_t i = 0; i < packed_.rows.size();) {
    const auto code = packed_.locale(i);
    codes.push_back(code);
    // Always forward, even over rows out of order.
    i = std::max(i + 1, packed_upper_bound(packed_, code, {}, true));
  }
  // The map and the packed rows can name the same locale, so sorting and then removing adjacent
  // repeats leaves each code once.
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

std::optional<std::string_view> TranslationTable::lookup(std::string_view locale,
                                                         std::string_view key) const {
  if (auto l = locales_.find(locale); l != locales_.end()) {
    if (auto t = l->second.find(key); t != l->second.end()) return std::string_view(t->second);
  }
  return packed_lookup(locale, key);
}

std::size_t TranslationTable::size() const {
  std::size_t n = 0;
  // A packed pair counts once, at the last row of a run of equal neighbours, which is the same row
  // packed_lookup picks.
  for (std::size_t i = 0; i < packed_.rows.size(); ++i)
    if (i + 1 == packed_.rows.size() || packed_.locale(i) != packed_.locale(i + 1) ||
        packed_.key(i) != packed_.key(i + 1))
      ++n;
  for (const auto& [code, texts] : locales_)
    for (const auto& [key, text] : texts)
      if (!packed_lookup(code, key)) ++n;
  return n;
}

const TranslationTable& LazyTranslationTable::get() const {
  // Once the table is published, readers skip call_once; this acquire pairs with the release
  // store, so the table's contents are seen fully built.
  if (const auto* t = table_.load(std::memory_order_acquire)) return *t;
  std::call_once(once_, [this] {
    // Deliberately never freed: texts handed out must outlive every caller.
    table_.store(new TranslationTable(build_()), std::memory_order_release);
  });
  return *table_.load(std::memory_order_acquire);
}

bool LazyTranslationTable::built() const {
  return table_.load(std::memory_order_acquire) != nullptr;
}

}  // namespace fenra
