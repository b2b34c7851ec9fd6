#pragma once
// Reading files that come from outside (themes, desktop entries, icons, preference and session
// files). Only a regular file is ever read: a FIFO in its place would block the reader until
// some writer appeared, and a device could hand out bytes without end. Neither is opened in a
// way that can block.

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>

#include "fenra/result.h"

namespace fenra {

struct FileError {
  bool not_regular = false;  // something other than a regular file is in the way
  int code = 0;              // the system error otherwise (ENOENT for a missing file)
  std::string text() const;  // "not a regular file" or the system's error text
};

// An open descriptor (close-on-exec, blocking reads) of the regular file at `path`, following
// symbolic links. The check is made on the opened file itself, so nothing can be swapped in
// between.
Result<int, FileError> open_regular_file(const std::filesystem::path& path);

// The whole content of the regular file at `path`; files above `max_bytes` fail with EFBIG.
Result<std::string, FileError> read_regular_file(
    const std::filesystem::path& path,
    std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

}  // namespace fenra
