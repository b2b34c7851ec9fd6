#pragma once
// The one way the settings program starts a system tool: by bare name through PATH, each
// argument passed as it is (no shell), standard input from the null device.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenra/utf8.h"

namespace talvio {

// Where the tool's standard output and error go.
enum class Stdio {
  Capture,  // both into pipes; standard output is kept, standard error dropped
  Inherit,  // both shared with this program (the tool's answer is only its exit status)
};

// How long each kind of tool run may last. Past its limit the tool is killed and the call
// gives what a missing tool gives (the empty text, started but not waited).
namespace tool_limit {
using std::chrono::milliseconds;
inline constexpr milliseconds kRead{2000};           // a query: gsettings get, wpctl, mmcli, ip
inline constexpr milliseconds kChange{5000};         // a setting: gsettings set, rfkill, wpctl set
inline constexpr milliseconds kAuthorised{60000};    // a change that may ask for a password
inline constexpr milliseconds kBluetoothScan{5000};  // "--timeout 3 scan on" plus 2 s
inline constexpr milliseconds kBluetoothConnect{15000};  // BlueZ gives up on its own before
inline constexpr milliseconds kUpdateCheck{120000};      // dnf may fetch repository metadata

// The most standard output a call keeps. A tool that prints more has not given an answer we
// can use: it is killed, and the call gives what a failed read gives. The longest real answer
// (an update listing) is a few hundred kilobytes.
inline constexpr std::size_t kOutputBytes = std::size_t{1} << 20;

// The least time any tool run is given, whatever its limit; the program's is none. Only tests
// raise it: their stand-in tools run at the tools' lowered priority like every tool, and on a
// busy machine may take longer than a limit that the test does not judge.
void set_least(milliseconds least);
// The time a run of that limit is given: the limit, or the least time when that is longer.
milliseconds granted(milliseconds limit);
}  // namespace tool_limit

struct CommandOutcome {
  bool started = false;          // the process could be created
  bool waited = false;           // its end was seen and its output read without error
  std::optional<int> exit_code;  // nothing when waiting failed or a signal ended the process
  std::string out;               // standard output bytes as read (Stdio::Capture only)
};

// Runs the tool and waits for it, at most `limit`. Never throws; a tool that cannot be started
// gives an outcome with started == false, one that overran its limit (or printed more than the
// output limit) waited == false. The tool never outlives the program and runs at a lowered CPU
// priority (fenra/child_process.h).
CommandOutcome run_command(std::string_view program, const std::vector<std::string>& args,
                           Stdio stdio = Stdio::Capture,
                           std::chrono::milliseconds limit = tool_limit::kRead);

// While it lives, the tools the calling thread runs make a change the user asked for: at the end
// of the run they still start and run to their end, within their limits, while every other
// tool is refused or killed (fenra/child_process.h), so a change the user saw made is made.
class ChangeRun {
 public:
  ChangeRun();
  ~ChangeRun();
  ChangeRun(const ChangeRun&) = delete;
  ChangeRun& operator=(const ChangeRun&) = delete;
};

// The tool's whole standard output when it is valid UTF-8, else the empty text. The exit status
// is not looked at; every failure gives the empty text.
std::string run_capture(std::string_view program, const std::vector<std::string>& args,
                        std::chrono::milliseconds limit = tool_limit::kRead);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
using fenra::valid_utf8;

// An environment variable that is set and holds valid UTF-8.
std::optional<std::string> env_text(const char* name);

}  // namespace talvio
