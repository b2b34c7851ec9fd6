#pragma once
// Applications listed from the desktop-entry folders.

#include <string>

namespace talvio {

struct InstalledApp {
  std::string name;  // first "Name" value, trimmed
  std::string exec;  // first "Exec" value without its field codes

  bool operator==(const InstalledApp&) const = default;
};

}  // namespace talvio
