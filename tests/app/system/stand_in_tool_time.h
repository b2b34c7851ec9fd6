#pragma once
// The time this test program gives each run of a tool. Its stand-in tools run at the tools'
// lowered priority, as every tool does, and on a busy machine one may take longer than a limit
// of the program: a test that does not judge that limit must not fail for it. So every tool run
// here is given at least kStandInToolTime (stand_in_tool_time.cpp sets it before the first
// test); the tests of the limits themselves run under the program's limits.

#include <chrono>

namespace talvio::test {

// Far longer than any stand-in takes on a loaded machine, and short of a test's time limit.
inline constexpr std::chrono::seconds kStandInToolTime{60};

// While it lives, each tool run is given the program's own limit.
class ProgramToolLimits {
 public:
  ProgramToolLimits();
  ~ProgramToolLimits();
  ProgramToolLimits(const ProgramToolLimits&) = delete;
  ProgramToolLimits& operator=(const ProgramToolLimits&) = delete;
};

}  // namespace talvio::test
