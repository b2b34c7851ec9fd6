#pragma once
// A state for update and poll tests: the defaults of the record with live channels, and no
// job started.

#include <filesystem>
#include <string_view>

#include "app/state.h"
#include "support/temp_env.h"

namespace talvio::test {

inline State make_state() {
  State s;
  auto [snapshot_tx, snapshot_rx] = channel<SystemSnapshot>();
  s.snapshot_tx = std::move(snapshot_tx);
  s.snapshot_rx = std::move(snapshot_rx);
  auto [update_tx, update_rx] = channel<UpdateCount>();
  s.update_rx = std::move(update_rx);
  auto [result_tx, result_rx] = bounded_channel<WorkerResult>(WORKER_RESULT_CAPACITY);
  s.result_tx = std::move(result_tx);
  s.result_rx = std::move(result_rx);
  return s;
}

// Writes a file, making its parent folders first.
inline void write_file_with_parents(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  write_file(path, content);
}

}  // namespace talvio::test
