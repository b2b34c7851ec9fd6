#pragma once
// The per-application state directory that survives restarts: session.json (how the last run
// ended, the compositor's session id, the writer's pid) and state.bin (the application's own
// bytes). Every write replaces a file whole, so a crash never leaves half a file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenra/result.h"

namespace fenra {

// Files above these sizes are refused unread: a session record is under a hundred bytes and
// an application's state is small, while a file grown without bound would otherwise hold up the
// first window and the memory it takes.
inline constexpr std::size_t kSessionFileLimit = 64 * 1024;
inline constexpr std::size_t kStateFileLimit = 1024 * 1024;

struct SessionFile {
  std::uint32_t version = 1;
  std::optional<std::string> session_id;
  bool clean_exit = false;
  std::uint32_t pid = 0;
  bool operator==(const SessionFile&) const = default;
};

enum class StartKind : std::uint8_t {
  FreshStart = 0,
  CrashRecovery = 1,
  RestoreRequested = 2,
  OtherInstanceLive = 3,
};

// An OS error: errno and the system's description.
struct OsError {
  int code = 0;
  std::string text;
  // "<description> (os error <n>)", or the bare text when there is no errno.
  std::string display() const;
};

struct SessionStore {
  std::filesystem::path dir;
  std::optional<std::string> session_id;
  std::optional<std::vector<std::uint8_t>> last_state;

  // Derives the directory from XDG_STATE_HOME / HOME, creates it and reads session.json; none
  // (with a message on standard error) when persistence cannot work.
  static std::optional<SessionStore> open(std::string_view app_id);
  // The same with the two variables given (absent = unset; an empty or relative one counts as
  // unset, fenra/env_folder.h).
  static std::optional<SessionStore> open_with(std::string_view app_id,
                                               const std::optional<std::string>& xdg_state_home,
                                               const std::optional<std::string>& home);
};

// Compact JSON in the key order version, session_id, clean_exit, pid.
std::string encode_session_file(const SessionFile& f);
// The reader's rules: an object (any key order, unknown keys skipped, session_id optional) or an
// array of the four values; none for anything else or a version other than 1.
std::optional<SessionFile> decode_session_file(std::string_view text);

std::optional<SessionFile> read_session_file(const std::filesystem::path& dir);
// A run that did not end in order counts as still going on only while its process is this
// program (the same executable as ours) and is not ourselves: any other process may have been
// given the recorded pid since, and in a fresh sandbox our own pid is often the recorded one.
// `proc_root` is where process ids are looked up ("/proc"); `self` is our own pid.
StartKind probe_start_kind(const SessionStore& store, bool restore_requested,
                           const std::filesystem::path& proc_root = "/proc", int self = -1);
std::optional<std::vector<std::uint8_t>> read_state(const SessionStore& store);
void write_state(SessionStore& store, const std::optional<std::vector<std::uint8_t>>& bytes);
void write_session_file(const SessionStore& store, bool clean_exit);
// Temporary file beside the target (name + ".tmp", mode 0600), fsync, rename over the target.
Result<Unit, OsError> write_atomically(const std::filesystem::path& path,
                                       const std::vector<std::uint8_t>& bytes);

}  // namespace fenra
