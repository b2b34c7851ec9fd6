#pragma once
// Building the one state of the process at start-up: its channels, its first jobs and the
// device facts read once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/state.h"
#include "system/system_root.h"

namespace talvio {

// Queues the first system snapshot and update check for after the first frame, reads the power
// scale, the device files under `root` and the preferences. Never fails.
State state_new(const SystemRoot& root = {});

struct CpuFacts {
  std::string model;        // "Unknown CPU" without a "model name" line
  std::uint64_t cores = 1;  // lines beginning with "processor", at least 1
};
CpuFacts parse_cpuinfo(std::string_view text);

// PRETTY_NAME of os-release without its surrounding quotes; "Talvio OS" without one.
std::string parse_os_release(const std::optional<std::string>& text);

std::string read_hostname(const SystemRoot& root = {});
std::string read_kernel_release(const SystemRoot& root = {});
bool read_nfc_present(const SystemRoot& root = {});
std::string read_usb_mode(const SystemRoot& root = {});

}  // namespace talvio
