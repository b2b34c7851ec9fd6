#pragma once
// The command line of a desktop entry's "Exec" value, as the Desktop Entry format defines it:
// the string escapes of the value, then arguments separated by blanks, an argument quoted in
// double quotes holding blanks, and the field codes. No shell ever sees the command.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvio {

// What the field codes of an entry stand for, from the entry itself.
struct ExecContext {
  std::string name;  // %c
  std::string icon;  // %i: "--icon" and this, when not empty
  std::string file;  // %k: the entry's own file
};

// The most bytes a command may come to, each argument counted with the terminating NUL the
// system adds: the field codes copy the name, the icon and the file path into it, so a short
// value could otherwise stand for gigabytes.
inline constexpr std::size_t kExecCommandBytes = 1u << 20;

// The program and its arguments. %f, %F, %u, %U (no file or address is ever handed over) and
// the deprecated %d, %D, %n, %N, %v, %m stand for nothing, and an argument made of such codes
// alone is dropped; %% is a "%". Outside quotes every character but the blank and the quote is
// taken as it stands; inside them a backslash makes the next '"', '`', '$' or '\' literal.
// None for a value that breaks the format: an unclosed quote, or an unknown or unfinished
// field code, or a command past kExecCommandBytes. An empty list is a valid command that starts
// nothing.
std::optional<std::vector<std::string>> exec_command(std::string_view value,
                                                     const ExecContext& context);

}  // namespace talvio
