#pragma once
// The toolkit's lines on standard error. A line that others read word for word (the messages
// the toolkit documents, with their "fenra: " or "[fenra] " beginnings) is written exactly as
// given with `log_line`; every other note says which part of the toolkit wrote it, through
// `log_note`, as "[fenra <part>] ...".

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>

namespace fenra {

// Writes `line` and a line feed to standard error in one write, so that lines written by
// different threads never interleave.
void write_log_line(std::string_view line);

template <class... Args>
void log_line(fmt::format_string<Args...> format, Args&&... args) {
  write_log_line(fmt::format(format, std::forward<Args>(args)...));
}

// "[fenra <part>] " and the text; `part` is the toolkit folder the note comes from ("theme",
// "session", ...).
template <class... Args>
std::string note_text(std::string_view part, fmt::format_string<Args...> format, Args&&... args) {
  return fmt::format("[fenra {}] {}", part, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void log_note(std::string_view part, fmt::format_string<Args...> format, Args&&... args) {
  write_log_line(note_text(part, format, std::forward<Args>(args)...));
}

// Writes the line, then ends the process at once: for broken invariants.
[[noreturn]] void log_line_and_abort(std::string_view line);

}  // namespace fenra
