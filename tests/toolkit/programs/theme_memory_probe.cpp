// Builds a theme holding a 3 MB text with room for 2 MB more address space than the process
// uses when it starts the build, and prints what the build gave on standard output: the
// error's text, or "built". A fresh process, so that what it has free to allocate does not
// depend on what ran before it.
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "fenra/theme.h"
#include "theme/schema/mod.h"

int main() {
  // Within the limits of a theme file, but more than the memory left.
  const std::string text = R"({"filler":")" + std::string(3u << 20, 'x') + R"("})";
  std::size_t used = 0;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) used = std::stoull(line.substr(7)) * 1024;
  if (used == 0) return 1;
  const rlimit limit{used + (2u << 20), used + (2u << 20)};
  if (::setrlimit(RLIMIT_AS, &limit) != 0) return 1;
  const auto r = fenra::build_theme_from_text("/t", text);
  std::puts(r.ok() ? "built" : r.error().display().c_str());
  return 0;
}
