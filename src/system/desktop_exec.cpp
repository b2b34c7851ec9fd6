#include "system/desktop_exec.h"

namespace talvio {

namespace {

// The escapes of any string value: \s, \n, \t, \r and \\. Other backslashes are left for the
// quoting rules to read.
std::string unescape_value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out.push_back(value[i]);
      continue;
    }
    switch (value[i + 1]) {
      case 's':
        out.push_back(' ');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case '\\':
        out.push_back('\\');
        break;
      default:
        out.push_back('\\');
        out.push_back(value[i + 1]);
        break;
    }
    ++i;
  }
  return out;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

bool is_quoted_escape(char c) {
  return c == '"' || c == '`' || c == '$' || c == '\\';
}

// One argument as it is being read.
struct Word {
  std::string text;
  bool started = false;  // a character, a quote or a field code was read
  bool literal = false;  // a character or a quote was read: the argument stays even when empty
  bool icon = false;     // the argument so far is one %i
};

}  // namespace

std::optional<std::vector<std::string>> exec_command(std::string_view value,
                                                     const ExecContext& context) {
  const std::string s = unescape_value(value);
  std::vector<std::string> out;
  std::size_t used = 0;  // bytes of the arguments in `out`, each with its NUL
  Word word;
  // False when the command would pass its limit.
  auto finish = [&] {
    if (word.icon && !word.literal && word.text.empty()) {
      if (!context.icon.empty()) {
        used += sizeof("--icon") + context.icon.size() + 1;
        if (used > kExecCommandBytes) return false;
        out.emplace_back("--icon");
        out.push_back(context.icon);
      }
    } else if (word.literal || !word.text.empty()) {
      used += word.text.size() + 1;
      if (used > kExecCommandBytes) return false;
      out.push_back(std::move(word.text));
    }
    word = Word{};
    return true;
  };
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (used + word.text.size() > kExecCommandBytes) return std::nullopt;
    if (!quoted && is_blank(c)) {
      if (word.started && !finish()) return std::nullopt;
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
      word.started = word.literal = true;
      word.icon = false;
      continue;
    }
    if (quoted && c == '\\' && i + 1 < s.size() && is_quoted_escape(s[i + 1])) {
      word.text.push_back(s[++i]);
      word.started = word.literal = true;
      word.icon = false;
      continue;
    }
    if (c != '%') {
      word.text.push_back(c);
      word.started = word.literal = true;
      word.icon = false;
      continue;
    }
    if (i + 1 == s.size()) return std::nullopt;
    const char code = s[++i];
    const bool alone = !word.started;
    word.started = true;
    word.icon = false;
    switch (code) {
      case '%':
        word.text.push_back('%');
        word.literal = true;
        break;
      case 'f':
      case 'F':
      case 'u':
      case 'U':
      case 'd':
      case 'D':
      case 'n':
      case 'N':
      case 'v':
      case 'm':
        break;
      case 'i':
        word.icon = alone;
        break;
      case 'c':
        word.text += context.name;
        break;
      case 'k':
        word.text += context.file;
        break;
      default:
        return std::nullopt;
    }
  }
  if (quoted) return std::nullopt;
  if (word.started && !finish()) return std::nullopt;
  return out;
}

}  // namespace talvio
