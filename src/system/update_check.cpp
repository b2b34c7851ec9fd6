#include "system/update_check.h"

#include "fenra/utf8.h"
#include "system/command.h"
#include "system/tool_text.h"

namespace talvio {

namespace tt = tool_text;

std::uint32_t count_dnf_update_lines(std::string_view stdout_bytes) {
  const std::string text = fenra::utf8_lossy(stdout_bytes);
  std::uint32_t n = 0;
  for (std::string_view line : tt::lines(text)) {
    if (line.empty() || line.starts_with("Last metadata") || tt::starts_with_white_space(line))
      continue;
    ++n;
  }
  return n;
}

std::uint32_t count_apt_update_lines(std::string_view stdout_bytes) {
  const std::string text = fenra::utf8_lossy(stdout_bytes);
  std::uint32_t n = 0;
  for (std::string_view line : tt::lines(text))
    if (line.find('/') != std::string_view::npos) ++n;
  return n;
}

}  // namespace talvio

namespace talvio {

UpdateCount check_updates() {
  // dnf answers 100 when updates wait and 0 when none do; anything else leaves it to apt.
  const CommandOutcome dnf =
      run_command("dnf", {"check-update"}, Stdio::Capture, tool_limit::kUpdateCheck);
  if (dnf.started && dnf.waited && dnf.exit_code) {
    if (*dnf.exit_code == 100) return count_dnf_update_lines(dnf.out);
    if (*dnf.exit_code == 0) return 0u;
  }

  const CommandOutcome apt =
      run_command("apt", {"list", "--upgradable"}, Stdio::Capture, tool_limit::kUpdateCheck);
  if (!apt.started || !apt.waited) return std::nullopt;
  const std::uint32_t count = count_apt_update_lines(apt.out);
  // An apt that failed or was killed before listing a package has not answered the question:
  // reporting 0 would tell the user the system is up to date when nothing was checked.
  if (count == 0 && apt.exit_code != 0) return std::nullopt;
  return count;
}

void update_check_worker(fenra::Sender<UpdateCount> sender) {
  // A failed send means a newer check replaced the receiver; the answer is simply dropped.
  (void)sender.send(check_updates());
}

}  // namespace talvio
