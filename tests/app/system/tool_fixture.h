// Recorded outputs of system tools, kept under tests/fixtures/tools/<tool>/.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "support/temp_env.h"

namespace talvio::test {

inline std::string tool_fixture(std::string_view relative) {
  const auto path =
      std::filesystem::path(TALVIO_SOURCE_DIR) / "tests/fixtures/tools" / std::string(relative);
  auto content = read_file(path);
  if (!content) throw std::runtime_error("missing fixture " + path.string());
  return *content;
}

}  // namespace talvio::test
