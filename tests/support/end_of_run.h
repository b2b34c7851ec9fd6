#pragma once
// The end of a run, as the toolkit carries it out, within one test of a process that runs many.

#include "fenra/child_process.h"

namespace talvio::test {

// While it lives, only the tools of user changes start and every other tool still running is
// killed (the run's first end). When it goes, every tool starts again, whatever failed in
// between, so that the tests after it in the same process still run their tools.
class EndOfRun {
 public:
  EndOfRun() { fenra::end_tools_but_user_changes(); }
  ~EndOfRun() { fenra::allow_tool_starts(fenra::ToolStarts::All); }
  EndOfRun(const EndOfRun&) = delete;
  EndOfRun& operator=(const EndOfRun&) = delete;

  // The run's last end: nothing starts any more, and every tool left goes.
  void finish() {
    fenra::allow_tool_starts(fenra::ToolStarts::None);
    fenra::end_tool_children();
  }
};

}  // namespace talvio::test
