#pragma once
// The one way the settings program starts a system tool: by bare name through PATH, each
// argument passed as it is (no shell), standard input from the null device.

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

struct CommandOutcome {
  bool started = false;          // the process could be created
  bool waited = false;           // its end was seen and its output read without error
  std::optional<int> exit_code;  // nothing when waiting failed or a signal ended the process
  std::string out;               // standard output bytes as read (Stdio::Capture only)
};

// Runs the tool and waits for it. Never throws; a tool that cannot be started gives an outcome
// with started == false.
CommandOutcome run_command(std::string_view program, const std::vector<std::string>& args,
                           Stdio stdio = Stdio::Capture);

// The tool's whole standard output when it is valid UTF-8, else the empty text. The exit status
// is not looked at; every failure gives the empty text.
std::string run_capture(std::string_view program, const std::vector<std::string>& args);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
using fenra::valid_utf8;

// An environment variable that is set and holds valid UTF-8.
std::optional<std::string> env_text(const char* name);

}  // namespace talvio
