/*
 * Forks one child per round to run the writer, kills it with SIGKILL after a delay that varies by
 * round, and reaps it. It then records the file's content and the folder's names. A failed fork
 * ends the loop early, so report.rounds can be below `rounds`.
 */
#include "support/kill_loop.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/temp_env.h"

namespace talvio::test {

KillLoopReport kill_while_writing(const std::function<void()>& write_forever,
                                  const std::filesystem::path& file, int rounds) {
  KillLoopReport report;
  for (int i = 0; i < rounds; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      write_forever();
      ::_exit(0);
    }
    if (pid < 0) break;
    // Spread the kills over the whole write cycle: 0.2 ms to about 5 ms.
    std::this_thread::sleep_for(std::chrono::microseconds(200 + (i * 397) % 5000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ++report.rounds;
    auto content = read_file(file);
    report.contents.insert(content ? *content : "<none>");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec))
      report.names.insert(entry.path().filename().string());
  }
  return report;
}

}  // namespace talvio::test
