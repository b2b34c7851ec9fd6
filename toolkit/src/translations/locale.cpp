#include <atomic>
#include <mutex>
#include <set>

#include "fenra/translations.h"

namespace fenra {

namespace {

// Readers load the pointer without a lock. Every code ever set is kept until the process ends,
// so a view handed out earlier never dangles when the locale changes; the set of distinct codes
// a process sees is tiny (the language page offers ten).
std::atomic<const std::string*> g_current{nullptr};  // nullptr stands for "en"

std::mutex& interned_mutex() {
  static std::mutex m;
  return m;
}

const std::string* intern(std::string_view code) {
  static auto* codes = new std::set<std::string, std::less<>>();
  std::lock_guard lock(interned_mutex());
  auto it = codes->find(code);
  if (it == codes->end()) it = codes->emplace(code).first;
  return &*it;
}

}  // namespace

std::string_view current_locale() {
  const std::string* code = g_current.load(std::memory_order_acquire);
  return code ? std::string_view(*code) : std::string_view("en");
}

void set_current_locale(std::string_view code) {
  g_current.store(intern(code), std::memory_order_release);
}

std::optional<std::string_view> fallback_locale(std::string_view locale) {
  const auto dash = locale.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view shorter = locale.substr(0, dash);
  while (shorter.ends_with("-x")) shorter.remove_suffix(2);
  return shorter;
}

std::optional<std::string_view> lookup_with_fallback(const TranslationTable& table,
                                                     std::string_view locale,
                                                     std::string_view key) {
  std::optional<std::string_view> l = locale;
  while (l) {
    if (auto text = table.lookup(*l, key)) return text;
    l = fallback_locale(*l);
  }
  return table.lookup("en", key);
}

std::optional<std::string_view> try_translate(const TranslationTable& table, std::string_view key) {
  return lookup_with_fallback(table, current_locale(), key);
}

std::string_view translate(const TranslationTable& table, std::string_view key) {
  return try_translate(table, key).value_or(key);
}

}  // namespace fenra
