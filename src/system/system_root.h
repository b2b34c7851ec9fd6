#pragma once
// Where the readers of /proc, /sys and /etc look: the real root, or a folder that stands in for
// it (tests build fixture trees there).

#include <filesystem>
#include <string_view>

namespace talvio {

struct SystemRoot {
  std::filesystem::path prefix;  // empty: the real root

  // The path of an absolute system path such as "/proc/cpuinfo" under this root.
  std::filesystem::path operator/(std::string_view absolute) const {
    if (prefix.empty()) return std::filesystem::path(absolute);
    return prefix / std::filesystem::path(absolute).relative_path();
  }
};

}  // namespace talvio
