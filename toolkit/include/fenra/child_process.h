#pragma once
// Starting other programs. Every child starts with default signal dispositions and an empty
// signal mask, whatever this process ignores or blocks (it ignores SIGPIPE, for one).
//
// A tool is a helper we run and wait for (gsettings, wpctl, bluetoothctl, ...). Tools never
// outlive us: the kernel kills one when the thread that started it dies, and
// end_tool_children() kills and reaps every tool still running when the program ends. Tools
// run at a lowered CPU priority so that they never compete with drawing.
//
// The end of a run comes in two steps. First every tool still running is killed, so that the
// threads waiting on them return at once, and no tool starts any more, except the tools that
// make a change the user asked for: a change the user saw made is still made while the
// application waits for its threads (end_tools_but_user_changes). Then nothing starts and
// whatever is left is killed (allow_tool_starts(ToolStarts::None), end_tool_children()).
//
// A detached program (a launched application, the captive-portal browser) is meant to
// outlive us and is started at normal priority without any of that.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace fenra {

enum class ChildKind { Tool, Detached };

// Where one standard stream of the child comes from.
inline constexpr int kInheritStream = -1;  // shared with this process
inline constexpr int kNullDevice = -2;     // /dev/null

// The nice value tools run at.
inline constexpr int kToolNiceValue = 10;

struct ChildSpec {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH when it holds no '/'
  ChildKind kind = ChildKind::Tool;
  int in = kNullDevice;  // kInheritStream, kNullDevice or a descriptor of ours
  int out = kInheritStream;
  int err = kInheritStream;
  // A tool that makes a change the user asked for: it still starts, and is not killed, in the
  // first step of the end of the run.
  bool user_change = false;
};

// Starts the program. Nothing when it could not be started (not found, not executable, the
// exec failed, no process could be made).
std::optional<pid_t> start_child(const ChildSpec& spec);

// The end of a child we waited for.
struct ChildEnd {
  bool ended = false;            // false: the deadline passed and the child was killed
  std::optional<int> exit_code;  // nothing when a signal ended it or its end was not seen
};

// Waits for a tool until it ends or the deadline passes; past the deadline the tool is killed.
// Either way it is reaped when this returns.
ChildEnd wait_tool(pid_t pid, std::chrono::steady_clock::time_point deadline);

// Kills a tool and whatever it started (its process group) at once, and reaps it.
void kill_tool(pid_t pid);

// Kills and reaps every tool still running. Called when the program ends (also after SIGTERM);
// tools started later still die with the thread that started them.
void end_tool_children();

// Which tools start (a refused one is as a missing program to start_child); detached programs
// always do. Refusing is what keeps a worker thread still going from starting a tool after the
// end of the run has looked at the running ones.
enum class ToolStarts { All, UserChanges, None };
void allow_tool_starts(ToolStarts starts);

// The first step of the end of the run: only the tools of user changes start from now on, and
// every other tool still running is killed and reaped.
void end_tools_but_user_changes();

// The number of tools started and not reaped yet.
std::size_t running_tool_count();

// The least time any tool run is given, whatever its limit; the program's is none. Only tests
// raise it: their stand-in tools run at the tools' lowered priority like every tool, and on a
// busy machine may take longer than a limit that the test does not judge.
void set_least_tool_time(std::chrono::milliseconds least);
// The time a tool run of that limit is given: the limit, or the least time when that is longer.
std::chrono::milliseconds granted_tool_time(std::chrono::milliseconds limit);

}  // namespace fenra
