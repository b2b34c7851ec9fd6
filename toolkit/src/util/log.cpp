/*
 * Writes each line and its line feed to standard error with a single fwrite, and aborts after the
 * fatal form.
 */
#include "util/log.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fenra {

void write_log_line(std::string_view line) {
  std::string whole;
  whole.reserve(line.size() + 1);
  whole.append(line);
  whole.push_back('\n');
  std::fwrite(whole.data(), 1, whole.size(), stderr);
}

void log_line_and_abort(std::string_view line) {
  write_log_line(line);
  std::abort();
}

}  // namespace fenra
