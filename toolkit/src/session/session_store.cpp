#include "session/session_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>

#include "fenra/env_folder.h"
#include "fenra/json_string.h"
#include "fenra/regular_file.h"
#include "fenra/utf8.h"
#include "util/log.h"

namespace fenra {

namespace fs = std::filesystem;

std::string OsError::display() const {
  if (code == 0) return text;
  return text + " (os error " + std::to_string(code) + ")";
}

namespace {

OsError os_error(int e) {
  return OsError{e, std::strerror(e)};
}

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

// Creates `dir` and each missing parent with mode 0700; existing folders are left alone.
int create_private_dirs(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return 0;
  fs::path parent = dir.parent_path();
  if (!parent.empty() && parent != dir) {
    if (int e = create_private_dirs(parent)) return e;
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  if (!fs::is_directory(dir, ec)) return ENOTDIR;
  return 0;
}

std::optional<std::string> read_file(const fs::path& p, std::size_t limit) {
  auto bytes = read_regular_file(p, limit);
  if (!bytes) {
    if (bytes.error().not_regular)
      log_note("session", "skipping {}: not a regular file", utf8_lossy(p.string()));
    else if (bytes.error().code == EFBIG)
      log_note("session", "skipping {}: larger than {} bytes", utf8_lossy(p.string()), limit);
    return std::nullopt;
  }
  return std::move(bytes).value();
}

// The executable a process runs, as the kernel names it: the path it was started from, with
// " (deleted)" after it once the file was replaced (the program was updated while it ran).
std::optional<std::string> executable_of(const fs::path& exe_link) {
  std::error_code ec;
  fs::path target = fs::read_symlink(exe_link, ec);
  if (ec) return std::nullopt;
  std::string s = target.string();
  constexpr std::string_view kDeleted = " (deleted)";
  if (s.ends_with(kDeleted)) s.resize(s.size() - kDeleted.size());
  return s;
}

// Whether two processes run the same program: the same file, or the same path.
bool same_program(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
      sa.st_ino == sb.st_ino)
    return true;
  const auto ea = executable_of(a), eb = executable_of(b);
  return ea && eb && *ea == *eb;
}

// Reads session.json as the JSON library parses it, one event at a time, and applies the
// record's own rules on the way: the known keys each at most once and of their own type, the
// numbers unsigned integers that fit 32 bits, an array form of exactly four values.
class SessionFileReader {
 public:
  using Json = nlohmann::json;

  // Only a record of the object or the array form that had everything it needs.
  std::optional<SessionFile> result() const {
    if (!complete_) return std::nullopt;
    return file_;
  }

  bool null() { return value(Value{Value::Null}); }
  bool boolean(bool b) { return value(Value{Value::Bool, b}); }
  bool number_unsigned(Json::number_unsigned_t n) {
    Value v{Value::Integer};
    v.integer = n;
    return value(v);
  }
  // A minus sign, a fraction or an exponent: never a count or an id.
  bool number_integer(Json::number_integer_t) { return value(Value{Value::Other}); }
  bool number_float(Json::number_float_t, const Json::string_t&) {
    return value(Value{Value::Other});
  }
  bool string(Json::string_t& s) {
    Value v{Value::Text};
    v.text = &s;
    return value(v);
  }
  bool binary(Json::binary_t&) { return false; }

  bool start_object(std::size_t) { return open(Form::Object); }
  bool start_array(std::size_t) { return open(Form::Array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(Json::string_t& k) {
    if (depth_ != 1) return true;
    if (!keys_.insert(k).second) return false;  // a key given twice
    field_ = k == "version"      ? Field::Version
             : k == "session_id" ? Field::SessionId
             : k == "clean_exit" ? Field::CleanExit
             : k == "pid"        ? Field::Pid
                                 : Field::Unknown;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  enum class Form : std::uint8_t { None, Object, Array };
  enum class Field : std::uint8_t { Version, SessionId, CleanExit, Pid, Unknown };
  struct Value {
    enum Kind : std::uint8_t { Null, Bool, Integer, Text, Other } kind;
    bool flag = false;
    std::uint64_t integer = 0;
    const std::string* text = nullptr;
  };

  bool open(Form form) {
    if (depth_ == 0) {
      form_ = form;
    } else if (depth_ == 1 && !value(Value{Value::Other})) {
      return false;
    }
    ++depth_;
    return true;
  }

  bool close() {
    if (--depth_ != 0) return true;
    if (form_ == Form::Array) {
      complete_ = items_ == 4;
    } else {
      complete_ = seen(Field::Version) && seen(Field::CleanExit) && seen(Field::Pid);
    }
    return complete_;
  }

  bool seen(Field f) const { return seen_ & (1u << static_cast<unsigned>(f)); }

  // A value directly inside the record; deeper ones belong to a value that is skipped.
  bool value(const Value& v) {
    if (depth_ == 0) return false;  // the record is an object or an array
    if (depth_ > 1) return true;
    Field f = field_;
    if (form_ == Form::Array) {
      static constexpr Field kOrder[] = {Field::Version, Field::SessionId, Field::CleanExit,
                                         Field::Pid};
      if (items_ == 4) return false;
      f = kOrder[items_++];
    }
    if (f == Field::Unknown) return true;
    seen_ |= 1u << static_cast<unsigned>(f);
    switch (f) {
      case Field::Version:
      case Field::Pid: {
        if (v.kind != Value::Integer || v.integer > 0xFFFFFFFFu) return false;
        (f == Field::Version ? file_.version : file_.pid) = static_cast<std::uint32_t>(v.integer);
        return true;
      }
      case Field::SessionId:
        if (v.kind == Value::Null) {
          file_.session_id.reset();
          return true;
        }
        if (v.kind != Value::Text) return false;
        file_.session_id = *v.text;
        return true;
      case Field::CleanExit:
        if (v.kind != Value::Bool) return false;
        file_.clean_exit = v.flag;
        return true;
      case Field::Unknown:
        break;
    }
    return true;
  }

  SessionFile file_{};
  std::set<std::string> keys_;
  Form form_ = Form::None;
  Field field_ = Field::Unknown;
  std::size_t depth_ = 0;
  std::size_t items_ = 0;
  unsigned seen_ = 0;
  bool complete_ = false;
};

}  // namespace

std::string encode_session_file(const SessionFile& f) {
  std::string out = "{\"version\":" + std::to_string(f.version) + ",\"session_id\":";
  out += f.session_id ? json_string(*f.session_id) : "null";
  out += ",\"clean_exit\":";
  out += f.clean_exit ? "true" : "false";
  out += ",\"pid\":" + std::to_string(f.pid) + "}";
  return out;
}

std::optional<SessionFile> decode_session_file(std::string_view text) {
  // A byte-order mark is not JSON, nor is a NUL byte anywhere; the library would step over the
  // one and take the other for the end of the text.
  if (!valid_utf8(text) || text.starts_with("\xEF\xBB\xBF") ||
      text.find('\0') != std::string_view::npos)
    return std::nullopt;
  SessionFileReader reader;
  if (!nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &reader,
                                 nlohmann::json::input_format_t::json, /*strict=*/true))
    return std::nullopt;
  auto f = reader.result();
  if (!f || f->version != 1) return std::nullopt;
  return f;
}

std::optional<SessionStore> SessionStore::open(std::string_view app_id) {
  return open_with(app_id, env("XDG_STATE_HOME"), env("HOME"));
}

std::optional<SessionStore> SessionStore::open_with(
    std::string_view app_id, const std::optional<std::string>& xdg_state_home,
    const std::optional<std::string>& home) {
  std::optional<fs::path> dir;
  bool id_ok = !app_id.empty() && app_id.find('/') == std::string_view::npos && app_id != "." &&
               app_id != "..";
  // A relative folder would put the session into whatever folder the program was started in.
  if (id_ok) {
    if (auto state_home = base_folder(xdg_state_home, home, ".local/state"))
      dir = *state_home / std::string(app_id);
  }
  if (!dir) {
    log_line("fenra: session state disabled: cannot derive a state directory for app_id {}",
             json_string(app_id));
    return std::nullopt;
  }
  if (int e = create_private_dirs(*dir)) {
    log_line("fenra: session state disabled: cannot create {}: {}", utf8_lossy(dir->string()),
             os_error(e).display());
    return std::nullopt;
  }
  SessionStore store;
  store.dir = *dir;
  if (auto f = read_session_file(*dir)) store.session_id = f->session_id;
  return store;
}

std::optional<SessionFile> read_session_file(const fs::path& dir) {
  auto text = read_file(dir / "session.json", kSessionFileLimit);
  if (!text) return std::nullopt;
  return decode_session_file(*text);
}

StartKind probe_start_kind(const SessionStore& store, bool restore_requested,
                           const fs::path& proc_root, int self) {
  if (restore_requested) return StartKind::RestoreRequested;
  auto f = read_session_file(store.dir);
  if (!f || f->clean_exit) return StartKind::FreshStart;
  if (self < 0) self = static_cast<int>(::getpid());
  if (f->pid == 0 || f->pid == static_cast<std::uint32_t>(self)) return StartKind::CrashRecovery;
  if (same_program(proc_root / std::to_string(f->pid) / "exe",
                   proc_root / std::to_string(self) / "exe"))
    return StartKind::OtherInstanceLive;
  return StartKind::CrashRecovery;
}

std::optional<std::vector<std::uint8_t>> read_state(const SessionStore& store) {
  auto text = read_file(store.dir / "state.bin", kStateFileLimit);
  if (!text || text->empty()) return std::nullopt;
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

void write_state(SessionStore& store, const std::optional<std::vector<std::uint8_t>>& bytes) {
  if (!bytes) {
    fs::path p = store.dir / "state.bin";
    if (::unlink(p.c_str()) != 0 && errno != ENOENT)
      log_line("fenra: session state: cannot remove {}: {}", "state.bin",
               os_error(errno).display());
    store.last_state.reset();
    return;
  }
  if (store.last_state && *store.last_state == *bytes) return;
  auto r = write_atomically(store.dir / "state.bin", *bytes);
  if (!r) {
    log_line("fenra: session state: cannot write {}: {}", "state.bin", r.error().display());
    return;
  }
  store.last_state = *bytes;
}

void write_session_file(const SessionStore& store, bool clean_exit) {
  SessionFile f{1, store.session_id, clean_exit, static_cast<std::uint32_t>(::getpid())};
  std::string text = encode_session_file(f);
  auto r = write_atomically(store.dir / "session.json",
                            std::vector<std::uint8_t>(text.begin(), text.end()));
  if (!r)
    log_line("fenra: session state: cannot write {}: {}", "session.json", r.error().display());
}

Result<Unit, OsError> write_atomically(const fs::path& path,
                                       const std::vector<std::uint8_t>& bytes) {
  // The new content goes to a file of its own that then replaces the old one in one rename, so
  // a writer killed at any moment leaves the old file or the new one, whole. Whatever a killed
  // writer left under the temporary name goes first; the file is made anew (never through a
  // link, a FIFO or a device someone put there).
  fs::path tmp = path;
  tmp += ".tmp";
  if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return make_err(os_error(errno));
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return make_err(os_error(errno));
  auto fail = [fd, &tmp](OsError e) -> Result<Unit, OsError> {
    ::close(fd);
    ::unlink(tmp.c_str());
    return make_err(std::move(e));
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error(errno));
    }
    if (n == 0) return fail(OsError{0, "failed to write whole buffer"});
    done += static_cast<std::size_t>(n);
  }
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return fail(os_error(errno));
  }
  if (::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    return make_err(os_error(e));
  }
  return Unit{};
}

}  // namespace fenra
