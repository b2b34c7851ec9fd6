#include "stand_in_tool_time.h"

#include <gtest/gtest.h>

#include "system/command.h"

namespace talvio::test {

namespace {

class StandInToolTime : public testing::Environment {
 public:
  void SetUp() override { tool_limit::set_least(kStandInToolTime); }
  void TearDown() override { tool_limit::set_least(std::chrono::milliseconds(0)); }
};

// Registered before gtest's main runs any test; gtest owns and deletes it.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new StandInToolTime);

}  // namespace

ProgramToolLimits::ProgramToolLimits() {
  tool_limit::set_least(std::chrono::milliseconds(0));
}

ProgramToolLimits::~ProgramToolLimits() {
  tool_limit::set_least(kStandInToolTime);
}

}  // namespace talvio::test
