#include "session/session_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "fenra/json_string.h"
#include "fenra/regular_file.h"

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
      std::fprintf(stderr, "fenra: session state: skipping %s: not a regular file\n", p.c_str());
    else if (bytes.error().code == EFBIG)
      std::fprintf(stderr, "fenra: session state: skipping %s: larger than %zu bytes\n", p.c_str(),
                   limit);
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

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c >> 5) == 6) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c >> 4) == 14) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c >> 3) == 30) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

// A small strict JSON reader, enough for the session record and for skipping unknown values.
struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Other } kind = Kind::Other;
  bool b = false;
  std::string text;  // the number's literal or the decoded string
};

class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  void ws() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
      ++i_;
  }
  bool at_end() {
    ws();
    return i_ == s_.size();
  }
  bool eat(char c) {
    ws();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  char peek() {
    ws();
    return i_ < s_.size() ? s_[i_] : '\0';
  }

  bool literal(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }

  static void put_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::optional<std::uint32_t> hex4() {
    if (i_ + 4 > s_.size()) return std::nullopt;
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s_[i_++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= c - '0';
      else if (c >= 'a' && c <= 'f')
        v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        v |= c - 'A' + 10;
      else
        return std::nullopt;
    }
    return v;
  }

  std::optional<std::string> string() {
    if (!eat('"')) return std::nullopt;
    std::string out;
    while (i_ < s_.size()) {
      char c = s_[i_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) return std::nullopt;
      char e = s_[i_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          auto cp = hex4();
          if (!cp) return std::nullopt;
          if (*cp >= 0xD800 && *cp <= 0xDBFF) {
            if (!literal("\\u")) return std::nullopt;
            auto lo = hex4();
            if (!lo || *lo < 0xDC00 || *lo > 0xDFFF) return std::nullopt;
            *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*lo - 0xDC00);
          } else if (*cp >= 0xDC00 && *cp <= 0xDFFF) {
            return std::nullopt;
          }
          put_utf8(out, *cp);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::optional<std::string> number() {
    std::size_t start = i_;
    if (i_ < s_.size() && s_[i_] == '-') ++i_;
    if (i_ >= s_.size()) return std::nullopt;
    if (s_[i_] == '0') {
      ++i_;
    } else if (s_[i_] >= '1' && s_[i_] <= '9') {
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    } else {
      return std::nullopt;
    }
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      std::size_t d = i_;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
      if (d == i_) return std::nullopt;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      std::size_t d = i_;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
      if (d == i_) return std::nullopt;
    }
    return std::string(s_.substr(start, i_ - start));
  }

  // Any value; nested containers are checked and skipped.
  std::optional<JsonValue> value(int depth = 0) {
    if (depth > 128) return std::nullopt;
    char c = peek();
    JsonValue v;
    if (c == '"') {
      auto s = string();
      if (!s) return std::nullopt;
      v.kind = JsonValue::Kind::String;
      v.text = std::move(*s);
    } else if (c == 'n') {
      if (!literal("null")) return std::nullopt;
      v.kind = JsonValue::Kind::Null;
    } else if (c == 't' || c == 'f') {
      if (!literal(c == 't' ? "true" : "false")) return std::nullopt;
      v.kind = JsonValue::Kind::Bool;
      v.b = c == 't';
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      auto n = number();
      if (!n) return std::nullopt;
      v.kind = JsonValue::Kind::Number;
      v.text = std::move(*n);
    } else if (c == '[') {
      eat('[');
      if (!eat(']')) {
        do {
          if (!value(depth + 1)) return std::nullopt;
        } while (eat(','));
        if (!eat(']')) return std::nullopt;
      }
    } else if (c == '{') {
      eat('{');
      if (!eat('}')) {
        do {
          ws();
          if (!string() || !eat(':') || !value(depth + 1)) return std::nullopt;
        } while (eat(','));
        if (!eat('}')) return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
    return v;
  }

  std::size_t pos() const { return i_; }
  void set_pos(std::size_t p) { i_ = p; }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

std::optional<std::uint32_t> as_u32(const JsonValue& v) {
  if (v.kind != JsonValue::Kind::Number) return std::nullopt;
  if (v.text.empty() || v.text.size() > 10) return std::nullopt;
  for (char c : v.text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  unsigned long long n = std::stoull(v.text);
  if (n > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

// session_id: string or null; false for any other type.
bool as_session_id(const JsonValue& v, std::optional<std::string>& out) {
  if (v.kind == JsonValue::Kind::Null) {
    out.reset();
    return true;
  }
  if (v.kind == JsonValue::Kind::String) {
    out = v.text;
    return true;
  }
  return false;
}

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
  if (!valid_utf8(text)) return std::nullopt;
  Reader r(text);
  SessionFile f;
  char c = r.peek();
  if (c == '[') {
    r.eat('[');
    std::vector<JsonValue> items;
    if (!r.eat(']')) {
      do {
        auto v = r.value();
        if (!v) return std::nullopt;
        items.push_back(std::move(*v));
      } while (r.eat(','));
      if (!r.eat(']')) return std::nullopt;
    }
    if (items.size() != 4) return std::nullopt;
    auto version = as_u32(items[0]);
    auto pid = as_u32(items[3]);
    if (!version || !pid || items[2].kind != JsonValue::Kind::Bool) return std::nullopt;
    if (!as_session_id(items[1], f.session_id)) return std::nullopt;
    f.version = *version;
    f.clean_exit = items[2].b;
    f.pid = *pid;
  } else if (c == '{') {
    r.eat('{');
    bool seen_version = false, seen_id = false, seen_clean = false, seen_pid = false;
    if (!r.eat('}')) {
      do {
        r.ws();
        auto key = r.string();
        if (!key || !r.eat(':')) return std::nullopt;
        auto v = r.value();
        if (!v) return std::nullopt;
        if (*key == "version") {
          auto n = as_u32(*v);
          if (seen_version || !n) return std::nullopt;
          seen_version = true;
          f.version = *n;
        } else if (*key == "session_id") {
          if (seen_id || !as_session_id(*v, f.session_id)) return std::nullopt;
          seen_id = true;
        } else if (*key == "clean_exit") {
          if (seen_clean || v->kind != JsonValue::Kind::Bool) return std::nullopt;
          seen_clean = true;
          f.clean_exit = v->b;
        } else if (*key == "pid") {
          auto n = as_u32(*v);
          if (seen_pid || !n) return std::nullopt;
          seen_pid = true;
          f.pid = *n;
        }
      } while (r.eat(','));
      if (!r.eat('}')) return std::nullopt;
    }
    if (!seen_version || !seen_clean || !seen_pid) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (!r.at_end()) return std::nullopt;
  if (f.version != 1) return std::nullopt;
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
  if (id_ok) {
    if (xdg_state_home && !xdg_state_home->empty())
      dir = fs::path(*xdg_state_home) / std::string(app_id);
    else if (home && !home->empty())
      dir = fs::path(*home) / ".local" / "state" / std::string(app_id);
  }
  if (!dir) {
    std::fprintf(stderr,
                 "fenra: session state disabled: cannot derive a state directory for app_id %s\n",
                 json_string(app_id).c_str());
    return std::nullopt;
  }
  if (int e = create_private_dirs(*dir)) {
    std::fprintf(stderr, "fenra: session state disabled: cannot create %s: %s\n", dir->c_str(),
                 os_error(e).display().c_str());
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
      std::fprintf(stderr, "fenra: session state: cannot remove %s: %s\n", "state.bin",
                   os_error(errno).display().c_str());
    store.last_state.reset();
    return;
  }
  if (store.last_state && *store.last_state == *bytes) return;
  auto r = write_atomically(store.dir / "state.bin", *bytes);
  if (!r) {
    std::fprintf(stderr, "fenra: session state: cannot write %s: %s\n", "state.bin",
                 r.error().display().c_str());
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
    std::fprintf(stderr, "fenra: session state: cannot write %s: %s\n", "session.json",
                 r.error().display().c_str());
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
