#pragma once
// An application as its desktop entry describes it.

#include <cstddef>
#include <string>
#include <vector>

namespace talvio {

// The most bytes of an application's name that are kept: a row shows far less.
inline constexpr std::size_t kAppNameBytes = 256;

struct InstalledApp {
  std::string name;                  // first "Name" value, trimmed, cut to kAppNameBytes
  std::vector<std::string> command;  // first "Exec" value read as a command line (desktop_exec.h)

  bool operator==(const InstalledApp&) const = default;
};

}  // namespace talvio
