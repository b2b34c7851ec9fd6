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
  // Each call writes its record to a file of its own, then appends it with one write, so that
  // calls running at the same time never mix their records. Record: the argument count on one
  // line, then each argument followed by a NUL byte.
  std::string script = fmt::format(
      "#!/bin/sh\n"
      "FAKE_DIR='{0}'\n"
      "s='{1}'\n"
      "n='{2}'\n"
      "r=\"$s/.rec.$n.$$\"\n"
      "{{ printf '%d\\n' \"$#\"; for a in \"$@\"; do printf '%s\\000' \"$a\"; done; }} > \"$r\"\n"
      "/bin/cat \"$r\" >> \"$s/$n.calls\"\n"
      "/bin/rm -f \"$r\"\n"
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

void FakeTools::install(std::string_view name, std::string_view out, int exit_code,
                        std::string_view err) {
  check_name(name);
  const fs::path state = dir_.path() / ".state";
  const std::string n(name);
  write_file(state / (n + ".out"), out);
  write_file(state / (n + ".err"), err);
  write_file(state / (n + ".exit"), std::to_string(exit_code));
  write_script(name,
               "IFS=$(printf '\\037'); key=\"$*\"; unset IFS\n"
               "i=0\n"
               "while [ -e \"$s/$n.rule$i.args\" ]; do\n"
               "  if [ \"$key\" = \"$(/bin/cat \"$s/$n.rule$i.args\")\" ]; then\n"
               "    /bin/cat \"$s/$n.rule$i.out\"; /bin/cat \"$s/$n.rule$i.err\" >&2\n"
               "    exit \"$(/bin/cat \"$s/$n.rule$i.exit\")\"\n"
               "  fi\n"
               "  i=$((i+1))\n"
               "done\n"
               "/bin/cat \"$s/$n.out\"; /bin/cat \"$s/$n.err\" >&2\n"
               "exit \"$(/bin/cat \"$s/$n.exit\")\"\n");
}

void FakeTools::respond(std::string_view name, const std::vector<std::string>& args,
                        std::string_view out, int exit_code, std::string_view err) {
  check_name(name);
  const fs::path state = dir_.path() / ".state";
  const std::string n(name);
  if (!fs::exists(dir_.path() / n)) install(name);
  int i = 0;
  while (fs::exists(state / fmt::format("{}.rule{}.args", n, i))) ++i;
  const std::string base = fmt::format("{}.rule{}", n, i);
  write_file(state / (base + ".out"), out);
  write_file(state / (base + ".err"), err);
  write_file(state / (base + ".exit"), std::to_string(exit_code));
  write_file(state / (base + ".args"), join_args(args));  // written last: marks the rule ready
}

void FakeTools::install_script(std::string_view name, std::string_view body) {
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
