#pragma once
// Kills a writer with SIGKILL at varying moments, again and again, and reports every content
// the written file was found with afterwards.

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace talvio::test {

struct KillLoopReport {
  int rounds = 0;                  // writers started and killed
  std::set<std::string> contents;  // every content the file had after a kill ("<none>": absent)
  std::set<std::string> names;     // every file name in the folder after a kill
};

// Runs `write_forever` in a forked child (it never returns), kills the child after a few
// hundred microseconds to a few milliseconds, and reads `file` after each kill.
KillLoopReport kill_while_writing(const std::function<void()>& write_forever,
                                  const std::filesystem::path& file, int rounds);

}  // namespace talvio::test
