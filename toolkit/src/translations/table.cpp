#include "fenra/translations.h"

namespace fenra {

TranslationTable::TranslationTable(std::span<const TranslationEntry> entries) {
  for (const auto& e : entries) add(e.locale, e.key, e.text);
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
  // std::map over std::string already iterates in ascending byte order.
  for (const auto& [code, texts] : locales_) codes.emplace_back(code);
  return codes;
}

std::optional<std::string_view> TranslationTable::lookup(std::string_view locale,
                                                         std::string_view key) const {
  auto l = locales_.find(locale);
  if (l == locales_.end()) return std::nullopt;
  auto t = l->second.find(key);
  if (t == l->second.end()) return std::nullopt;
  return std::string_view(t->second);
}

std::size_t TranslationTable::size() const {
  std::size_t n = 0;
  for (const auto& [code, texts] : locales_) n += texts.size();
  return n;
}

const TranslationTable& LazyTranslationTable::get() const {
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
