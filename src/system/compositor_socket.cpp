/*
 * Talks to the compositor over a Unix stream socket, sending one request line and reading one
 * reply line. The request builders write the JSON text by hand. compositor_exchange takes a single
 * deadline when it starts, so connecting, sending and reading all share one time budget. The
 * socket is non-blocking, and every wait goes through wait_ready, which polls until that deadline.
 * Replies are then read in one of two ways: reply_number_field scans for one number without a
 * parser, while parse_outputs_reply decodes the list_outputs reply with nlohmann::json and rejects
 * the whole list if any output is malformed.
 */
#include "system/compositor_socket.h"

#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>

#include "fenra/env_folder.h"
#include "fenra/json_string.h"
#include "system/command.h"

namespace talvio {

using fenra::json_string;

namespace {

// The compositor reads a socket that lives beside the Wayland socket; no default exists for
// either variable, so a missing one (or a runtime folder that names none, fenra/env_folder.h)
// means there is no compositor to talk to.
std::optional<std::string> socket_path() {
  const auto runtime = fenra::folder_named(env_text("XDG_RUNTIME_DIR"));
  const auto display = env_text("WAYLAND_DISPLAY");
  if (!runtime || !display) return std::nullopt;
  // The socket file name joins both values. A WAYLAND_DISPLAY of "wayland-1" under runtime folder
  // R gives R/kolm-wayland-1.sock.
  return fmt::format("{}/kolm-{}.sock", runtime->string(), *display);
}

using Clock = std::chrono::steady_clock;

// A reply line longer than this is no reply of the compositor's.
constexpr std::size_t kReplyLimit = 1u << 20;

// Waits until fd is ready for `events` or the deadline passes; false on time-out or error. A
// time-out returns only once the deadline has passed, so that the caller can tell it apart.
bool wait_ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) return false;
    // The wait is rounded up to whole milliseconds, so poll never wakes just before the deadline.
    // Ending early would make the loop spin on a zero timeout.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left));
    if (r > 0) return true;
    // A poll cut short by a signal is retried with the time that remains, measured afresh. A zero
    // result (poll timed out) also loops, and the deadline check above then returns false.
    if (r < 0 && errno != EINTR) return false;
  }
}

// A connected, non-blocking stream socket, or -1. A compositor whose queue of connections is
// full is asked again until the deadline.
int connect_socket(Clock::time_point deadline) {
  auto path = socket_path();
  if (!path) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // One byte of sun_path is kept for the terminating NUL, which the zeroed sockaddr_un already
  // holds.
  if (path->size() > sizeof(addr.sun_path) - 1) return -1;
  // An embedded NUL would cut the path short inside sun_path and connect to a different name, so
  // such a path is refused.
  if (path->find('\0') != std::string::npos) return -1;
  std::memcpy(addr.sun_path, path->data(), path->size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  for (;;) {
    // The socket is non-blocking, so a connect that cannot finish at once reports EINPROGRESS or
    // EAGAIN rather than blocking.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0) return fd;
    if (errno == EINTR) continue;
    if (errno == EINPROGRESS) {
      int err = 0;
      socklen_t len = sizeof err;
      // Once the socket is writable, SO_ERROR holds the result of the pending connect. Any nonzero
      // value means the connection failed.
      if (wait_ready(fd, POLLOUT, deadline) &&
          ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
        return fd;
      break;
    }
    // For a Unix stream socket, EAGAIN means the listener's backlog is full. It is retried every
    // 10 ms until the deadline, and any other error gives up at once.
    if (errno != EAGAIN || Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(fd);
  return -1;
}

// MSG_NOSIGNAL: a compositor that hangs up early must not kill us with SIGPIPE.
bool write_all(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A full send buffer waits for room, but only until the shared deadline. The deadline
      // passing or a poll error ends the write as a failure.
      if (errno == EAGAIN && wait_ready(fd, POLLOUT, deadline)) continue;
      return false;
    }
    // send may take only part of the bytes, so the sent prefix is dropped and the loop sends the
    // rest.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// One line: the bytes up to and including the first line feed, or up to the end of the stream.
// Nothing when the line does not come whole before the deadline.
std::optional<std::string> read_line(int fd, Clock::time_point deadline) {
  std::string line;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof(buf));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN && wait_ready(fd, POLLIN, deadline)) continue;
      return std::nullopt;
    }
    // End of stream ends the line without a line feed. A compositor that hangs up before sending
    // any byte gives an empty reply, not nothing.
    if (n == 0) break;
    std::string_view chunk(buf, static_cast<size_t>(n));
    auto nl = chunk.find('\n');
    if (nl != std::string_view::npos) {
      // Bytes after the first line feed in the same chunk are thrown away, since only one line is
      // read per exchange.
      line.append(chunk.substr(0, nl + 1));
      break;
    }
    line.append(chunk);
    // The size check runs only while no line feed has been seen, which stops a reply that never
    // ends its line from growing without bound.
    if (line.size() > kReplyLimit) return std::nullopt;
  }
  return line;
}

std::string scale_text(double scale) {
  // Two decimals are always written, so 1.25 gives "1.25" and 1.333 gives "1.33".
  return fmt::format("{:.2f}", scale);
}

}  // namespace

std::string activate_app_id_request(std::string_view app_id) {
  // The doubled braces are fmt's escape for literal braces. json_string supplies the quoted,
  // escaped app_id.
  return fmt::format(R"({{"action":"activate_app_id","app_id":{}}})", json_string(app_id));
}

std::string get_output_scale_request() {
  return R"({"action":"get_output_scale"})";
}

std::string set_output_scale_request(float scale) {
  return fmt::format(R"({{"action":"set_output_scale","scale":{}}})", scale_text(scale));
}

std::string list_outputs_request() {
  return R"({"action":"list_outputs"})";
}

std::string output_mode_request(std::string_view connector, std::string_view mode) {
  return fmt::format(R"({{"action":"set_output_config","connector":{},"mode":{}}})",
                     json_string(connector), json_string(mode));
}

std::string output_position_request(std::string_view connector, std::int32_t x, std::int32_t y) {
  return fmt::format(R"({{"action":"set_output_config","connector":{},"position":[{},{}]}})",
                     json_string(connector), x, y);
}

std::string output_enabled_request(std::string_view connector, bool enabled) {
  return fmt::format(R"({{"action":"set_output_config","connector":{},"enabled":{}}})",
                     json_string(connector), enabled ? "true" : "false");
}

std::string output_scale_request(std::string_view connector, double scale) {
  return fmt::format(R"({{"action":"set_output_config","connector":{},"scale":{}}})",
                     json_string(connector), scale_text(scale));
}

std::string display_mode_request(bool extend) {
  return fmt::format(R"({{"action":"set_display_mode","mode":"{}"}})",
                     extend ? "extend" : "mirror");
}

std::optional<std::string> compositor_request(std::string_view request,
                                              std::chrono::milliseconds limit) {
  return compositor_exchange(request, limit).reply;
}

CompositorAnswer compositor_exchange(std::string_view request, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  CompositorAnswer answer;
  int fd = connect_socket(deadline);
  if (fd >= 0) {
    // The request and its line feed are sent as two writes under the same deadline. The compositor
    // reads up to the line feed.
    if (write_all(fd, request, deadline) && write_all(fd, "\n", deadline)) {
      answer.reply = read_line(fd, deadline);
      // A reply that is not valid UTF-8 is dropped, exactly as if no reply had come.
      if (answer.reply && !valid_utf8(*answer.reply)) answer.reply.reset();
    }
    ::close(fd);
  }
  // Every wait of the exchange ends at the deadline: a failure there is the limit's.
  answer.timed_out = !answer.reply && Clock::now() >= deadline;
  return answer;
}

void compositor_activate_app_id(std::string_view app_id, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  int fd = connect_socket(deadline);
  if (fd < 0) return;
  // No line feed is sent and nothing is read. The write's result is ignored, and closing the
  // socket right away ends the exchange from this side.
  write_all(fd, activate_app_id_request(app_id), deadline);
  ::close(fd);
}

std::optional<float> reply_number_field(std::string_view reply, std::string_view key) {
  std::string pattern = fmt::format("\"{}\":", key);
  auto at = reply.find(pattern);
  if (at == std::string_view::npos) return std::nullopt;
  auto rest = reply.substr(at + pattern.size());
  size_t len = 0;
  while (len < rest.size() && ((rest[len] >= '0' && rest[len] <= '9') || rest[len] == '.')) ++len;
  auto digits = rest.substr(0, len);
  if (digits.empty()) return std::nullopt;
  float value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars must use every collected character. "1.2.3" stops after "1.2", so it is refused.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::pair<float, float> read_output_scale(std::chrono::milliseconds limit) {
  std::string reply = compositor_request(get_output_scale_request(), limit).value_or(std::string());
  // A missing or unreadable configured scale reads as 0.0, and a missing automatic scale reads as
  // 1.0.
  float scale = reply_number_field(reply, "scale").value_or(0.0f);
  float automatic = reply_number_field(reply, "automatic").value_or(1.0f);
  return {scale, automatic};
}

bool write_output_scale(float scale, std::chrono::milliseconds limit) {
  // Any reply at all, even an empty line, counts as success. Its content is not checked.
  return compositor_request(set_output_scale_request(scale), limit).has_value();
}

void configure_output_scale(std::string_view connector, double scale) {
  (void)compositor_request(output_scale_request(connector, scale));
}

namespace {

using nlohmann::json;

bool decode_text(const json& v, std::string& out) {
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

bool decode_bool(const json& v, bool& out) {
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

bool decode_float(const json& v, double& out) {
  // is_number also accepts integers, so a scale sent as 2 reads as 2.0.
  if (!v.is_number()) return false;
  out = v.get<double>();
  return true;
}

bool decode_modes(const json& v, std::vector<std::string>& out) {
  if (!v.is_array()) return false;
  // The vector is cleared first so it holds only this reply's names, even when a later element
  // fails.
  out.clear();
  for (const auto& m : v) {
    if (!m.is_string()) return false;
    out.push_back(m.get<std::string>());
  }
  return true;
}

bool decode_i32(const json& v, std::int32_t& out) {
  // nlohmann's is_number_integer is true for unsigned values too, so the unsigned case goes first.
  // This keeps a large uint64 from being read as int64. For example, 3000000000 is over INT32_MAX
  // and is refused.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
    out = static_cast<std::int32_t>(u);
    return true;
  }
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<std::int32_t>::min() ||
        i > std::numeric_limits<std::int32_t>::max())
      return false;
    out = static_cast<std::int32_t>(i);
    return true;
  }
  return false;
}

bool decode_pair(const json& v, std::optional<std::pair<std::int32_t, std::int32_t>>& out) {
  // A null position or size is valid and means the value is absent. It clears the field rather
  // than failing.
  if (v.is_null()) {
    out.reset();
    return true;
  }
  if (!v.is_array() || v.size() != 2) return false;
  std::int32_t a = 0, b = 0;
  if (!decode_i32(v[0], a) || !decode_i32(v[1], b)) return false;
  out = std::make_pair(a, b);
  return true;
}

// The thirteen fields in record order; the same order serves the array form.
constexpr std::array<std::string_view, 13> OUTPUT_FIELDS = {
    "connector", "make",       "model",       "external",      "primary",
    "enabled",   "auto_scale", "scale",       "scale_applied", "current_mode",
    "modes",     "position",   "logical_size"};

bool decode_field(Output& o, size_t index, const json& v) {
  // Each case index matches the position of its name in OUTPUT_FIELDS. An index outside 0–12
  // fails.
  switch (index) {
    case 0:
      return decode_text(v, o.connector);
    case 1:
      return decode_text(v, o.make);
    case 2:
      return decode_text(v, o.model);
    case 3:
      return decode_bool(v, o.external);
    case 4:
      return decode_bool(v, o.primary);
    case 5:
      return decode_bool(v, o.enabled);
    case 6:
      return decode_float(v, o.auto_scale);
    case 7:
      return decode_float(v, o.scale);
    case 8:
      return decode_float(v, o.scale_applied);
    case 9:
      return decode_text(v, o.current_mode);
    case 10:
      return decode_modes(v, o.modes);
    case 11:
      return decode_pair(v, o.position);
    case 12:
      return decode_pair(v, o.logical_size);
  }
  return false;
}

std::optional<Output> decode_output(const json& v) {
  Output o;
  if (v.is_object()) {
    bool has_connector = false;
    // Unknown keys are skipped, and fields not present keep the defaults of a fresh Output. Only
    // the connector is required.
    for (const auto& [key, value] : v.items()) {
      for (size_t i = 0; i < OUTPUT_FIELDS.size(); ++i) {
        if (key != OUTPUT_FIELDS[i]) continue;
        if (!decode_field(o, i, value)) return std::nullopt;
        if (i == 0) has_connector = true;
      }
    }
    if (!has_connector) return std::nullopt;
    return o;
  }
  if (v.is_array()) {
    // The array form is positional and may be shorter than the full record. One to thirteen
    // elements fill the fields from connector onward, so the connector is always present.
    if (v.empty() || v.size() > OUTPUT_FIELDS.size()) return std::nullopt;
    for (size_t i = 0; i < v.size(); ++i) {
      if (!decode_field(o, i, v[i])) return std::nullopt;
    }
    return o;
  }
  return std::nullopt;
}

}  // namespace

std::optional<OutputList> parse_outputs_reply(std::string_view reply) {
  // With exceptions turned off, a parse failure yields a discarded value instead of throwing.
  json doc = json::parse(reply.begin(), reply.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  auto mode = doc.find("mode");
  if (mode == doc.end() || !mode->is_string()) return std::nullopt;
  auto outputs = doc.find("outputs");
  if (outputs == doc.end() || !outputs->is_array()) return std::nullopt;
  OutputList list;
  // Any mode other than exactly "extend" is taken as mirroring.
  list.extend = mode->get<std::string>() == "extend";
  for (const auto& element : *outputs) {
    auto o = decode_output(element);
    // A single bad output fails the whole list. An empty outputs array gives a list with no
    // outputs.
    if (!o) return std::nullopt;
    list.outputs.push_back(std::move(*o));
  }
  return list;
}

std::optional<OutputList> query_outputs(std::chrono::milliseconds limit) {
  return list_outputs(limit).list;
}

OutputsListing list_outputs(std::chrono::milliseconds limit) {
  auto answer = compositor_exchange(list_outputs_request(), limit);
  // timed_out is passed through only when no reply came. A reply that fails to parse gives no
  // list, with timed_out false.
  if (!answer.reply) return {std::nullopt, answer.timed_out};
  return {parse_outputs_reply(*answer.reply), false};
}

std::size_t nearest_scale_step(float value) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < SCALE_STEPS.size(); ++i) {
    // The strict comparison keeps the earlier step on a tie. For example, 1.125 is 0.125 from both
    // 1.0 and 1.25, so step 0 wins, while 2.2 gives step 4 (2.0).
    if (std::fabs(SCALE_STEPS[i] - value) < std::fabs(SCALE_STEPS[best] - value)) best = i;
  }
  return best;
}

}  // namespace talvio
