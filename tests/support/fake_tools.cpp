#include "support/fake_tools.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>

namespace talvio::test {

namespace fs = std::filesystem;

namespace {

void check_name(std::string_view name) {
  if (name.empty()) throw std::invalid_argument("empty tool name");
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.';
    if (!ok) throw std::invalid_argument(fmt::format("unusable tool name {}", name));
  }
}

// Arguments joined with the unit separator, the form the script compares "$*" against.
std::string join_args(const std::vector<std::string>& args) {
  std::string key;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) key += '\x1f';
    key += args[i];
  }
  return key;
}

}  // namespace

FakeTools::FakeTools() : dir_("talvio-fakebin") {
  fs::create_directories(dir_.path() / ".state");
}

void FakeTools::write_script(std::string_view name, std::string_view body) {
  check_name(name);
  const fs::path state = dir_.path() / ".state";
  // Each call appends its record with one write (one printf of the shell's own, which
  // writes once for a record that fits its 8 KB buffer), so that calls running at the same time
  // never mix their records, and no process is started for it. Record: the argument count on
  // one line, then each argument followed by a NUL byte.
  std::string script = fmt::format(
      "#!/bin/sh\n"
      "FAKE_DIR='{0}'\n"
      "s='{1}'\n"
      "n='{2}'\n"
      "f='%d\\n'; for a in \"$@\"; do f=\"$f%s\\\\000\"; done\n"
      "printf \"$f\" \"$#\" \"$@\" >> \"$s/$n.calls\"\n"
      "{3}",
      dir_.path().string(), state.string(), name, body);
  fs::path path = dir_.path() / std::string(name);
  fs::path tmp = path;
  tmp += ".new";
  write_file(tmp, script);
  fs::permissions(tmp, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
  fs::rename(tmp, path);
}

namespace {

// The text as one single-quoted shell word (the shell keeps every byte but NUL).
std::string shell_word(std::string_view text) {
  std::string q = "'";
  for (char c : text) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

}  // namespace

// Under a heavily loaded machine every process a fake tool starts costs time that counts
// against the program's tool limits: the answers are written into the script, so that a call
// starts no process beyond its recording (and a cat for output holding NUL bytes).
std::string FakeTools::answer_lines(const std::string& name, const std::string& tag,
                                    const Answer& a) {
  const fs::path state = dir_.path() / ".state";
  std::string lines;
  auto emit = [&](const std::string& text, const char* stream, const char* redirect) {
    if (text.empty()) return;
    if (text.find('\0') == std::string::npos) {
      lines += fmt::format("printf '%s' {}{}\n", shell_word(text), redirect);
    } else {
      const fs::path file = state / fmt::format("{}.{}.{}", name, tag, stream);
      write_file(file, text);
      lines += fmt::format("/bin/cat {}{}\n", shell_word(file.string()), redirect);
    }
  };
  emit(a.out, "out", "");
  emit(a.err, "err", " >&2");
  lines += fmt::format("exit {}\n", a.exit_code);
  return lines;
}

void FakeTools::write_canned(const std::string& name) {
  const Canned& c = canned_.at(name);
  // The argument list joined with the unit separator, compared with each rule's.
  std::string body = "IFS='\x1f'; key=\"$*\"; unset IFS\n";
  for (std::size_t i = 0; i < c.rules.size(); ++i) {
    body += fmt::format("if [ \"$key\" = {} ]; then\n", shell_word(c.rules[i].key));
    body += answer_lines(name, fmt::format("rule{}", i), c.rules[i].answer);
    body += "fi\n";
  }
  body += answer_lines(name, "default", c.fallback);
  write_script(name, body);
}

void FakeTools::install(std::string_view name, std::string_view out, int exit_code,
                        std::string_view err) {
  check_name(name);
  const std::string n(name);
  // Answers for exact argument lists given earlier stay.
  canned_[n].fallback = Answer{std::string(out), std::string(err), exit_code};
  write_canned(n);
}

void FakeTools::respond(std::string_view name, const std::vector<std::string>& args,
                        std::string_view out, int exit_code, std::string_view err) {
  check_name(name);
  const std::string n(name);
  if (!fs::exists(dir_.path() / n)) install(name);
  auto it = canned_.find(n);
  if (it == canned_.end()) return;  // a tool with a script of its own answers by that script
  it->second.rules.push_back(
      Rule{join_args(args), Answer{std::string(out), std::string(err), exit_code}});
  write_canned(n);
}

void FakeTools::install_script(std::string_view name, std::string_view body) {
  canned_.erase(std::string(name));
  write_script(name, body);
}

std::vector<std::vector<std::string>> FakeTools::calls(std::string_view name) const {
  std::vector<std::vector<std::string>> result;
  auto content = read_file(dir_.path() / ".state" / (std::string(name) + ".calls"));
  if (!content) return result;
  const std::string& s = *content;
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t nl = s.find('\n', pos);
    if (nl == std::string::npos) break;
    int count = std::stoi(s.substr(pos, nl - pos));
    pos = nl + 1;
    std::vector<std::string> args;
    for (int k = 0; k < count; ++k) {
      std::size_t end = s.find('\0', pos);
      if (end == std::string::npos) throw std::runtime_error("truncated call record");
      args.emplace_back(s.substr(pos, end - pos));
      pos = end + 1;
    }
    result.push_back(std::move(args));
  }
  return result;
}

std::unique_ptr<ScopedEnv> FakeTools::first_on_path() const {
  const char* old = std::getenv("PATH");
  std::string path = dir_.path().string();
  if (old && *old) path += std::string(":") + old;
  return std::make_unique<ScopedEnv>("PATH", path);
}

std::unique_ptr<ScopedEnv> FakeTools::only_on_path() const {
  return std::make_unique<ScopedEnv>("PATH", dir_.path().string());
}

}  // namespace talvio::test
