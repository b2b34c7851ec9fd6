#pragma once
// A mounted file system as df lists it.

#include <cstdint>
#include <string>

namespace talvio {

// One mounted file system as df lists it.
struct StorageEntry {
  std::string mount_point;
  std::uint64_t used = 0;   // bytes
  std::uint64_t total = 0;  // bytes

  bool operator==(const StorageEntry&) const = default;
};

}  // namespace talvio
