/*
 * Holds one process-wide locale code, starting as "en", behind a mutex; readers get a copy, so a
 * later set never changes text already returned.
 */
#include "app/locale_seam.h"

#include <mutex>

namespace talvio {

namespace {
std::mutex& locale_mutex() {
  static std::mutex m;
  return m;
}
std::string& locale_value() {
  static std::string value = "en";
  return value;
}
}  // namespace

void set_current_locale(std::string code) {
  std::lock_guard lock(locale_mutex());
  locale_value() = std::move(code);
}

std::string current_locale() {
  std::lock_guard lock(locale_mutex());
  return locale_value();
}

}  // namespace talvio
