#include "support/bus_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

namespace talvio::test {

namespace {

bool fill_address(sockaddr_un& addr, const std::string& path) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

// The socket path of a "unix:path=PATH[,key=value...]" address; empty for any other kind.
std::string socket_path(const std::string& address) {
  const std::string prefix = "unix:path=";
  if (address.rfind(prefix, 0) != 0) return {};
  return address.substr(prefix.size(), address.find(',') - prefix.size());
}

// A connection to the real bus that never waits: a bus whose queue of connections is full
// refuses it at once, and the relay then drops its client.
int connect_to(const std::string& path) {
  sockaddr_un addr;
  if (!fill_address(addr, path)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool would_wait(ssize_t n) {
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The D-Bus wire format, as much of it as the relay reads: a fixed header of 16 bytes (the
// byte order, 'l' or 'B', the message's type, flags, version, the body's length, the serial and
// the length of the header's field array), the field array (each field an 8-aligned struct of a
// code byte and a variant), padding to 8, the body. Alignment counts from the message's start.
constexpr std::size_t kFixedHeader = 16;
constexpr std::size_t kLargestMessage = std::size_t{128} << 20;  // what the protocol allows
constexpr char kMethodCall = 1, kMethodReturn = 2, kError = 3;
constexpr char kMember = 3, kReplySerial = 5, kDestination = 6, kSender = 7;

std::size_t aligned(std::size_t at, std::size_t to) {
  return (at + to - 1) / to * to;
}

bool little_endian(const std::string& message) {
  return message[0] == 'l';
}

std::uint32_t read_u32(const std::string& message, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto byte = static_cast<std::uint8_t>(message[at + (little_endian(message) ? 3 - i : i)]);
    value = value << 8 | byte;
  }
  return value;
}

void append_u32(std::string& message, std::uint32_t value) {
  char bytes[4];
  for (std::size_t i = 0; i < 4; ++i)
    bytes[little_endian(message) ? i : 3 - i] = static_cast<char>(value >> (8 * i) & 0xff);
  message.append(bytes, 4);
}

void write_u32(std::string& message, std::size_t at, std::uint32_t value) {
  std::string bytes(1, message[0]);
  append_u32(bytes, value);
  message.replace(at, 4, bytes, 1, 4);
}

void pad(std::string& message, std::size_t to) {
  message.resize(aligned(message.size(), to), '\0');
}

// The size of the message at the start of `bytes`: 0 while its fixed header is not all there,
// npos for bytes that begin no message.
std::size_t message_size(const std::string& bytes) {
  if (bytes.size() < kFixedHeader) return 0;
  if (bytes[0] != 'l' && bytes[0] != 'B') return std::string::npos;
  const std::size_t fields = read_u32(bytes, 12);
  const std::size_t body = read_u32(bytes, 4);
  if (fields > kLargestMessage || body > kLargestMessage) return std::string::npos;
  const std::size_t size = aligned(kFixedHeader + fields, 8) + body;
  return size > kLargestMessage ? std::string::npos : size;
}

// One field of a message's header: where it lies, and its value when it is a string or a
// number.
struct Field {
  char code = 0;
  std::size_t begin = 0, end = 0;
  std::string text;
  std::uint32_t number = 0;
};

// The fields of a whole message; none when one holds a value of a type the relay does not read
// (then the message goes on unchanged).
std::optional<std::vector<Field>> header_fields(const std::string& message) {
  const std::size_t end = kFixedHeader + read_u32(message, 12);
  std::vector<Field> fields;
  for (std::size_t at = kFixedHeader; at < end; at = aligned(at, 8)) {
    Field field;
    field.code = message[at];
    field.begin = at;
    // The variant's signature: one type, its length byte first and a nul after.
    if (at + 4 > end || message[at + 1] != 1 || message[at + 3] != '\0') return std::nullopt;
    const char type = message[at + 2];
    at += 4;
    switch (type) {
      case 's':
      case 'o': {
        at = aligned(at, 4);
        if (at + 4 > end) return std::nullopt;
        const std::size_t length = read_u32(message, at);
        if (length > end - at - 4 || end - at - 4 - length < 1) return std::nullopt;
        field.text = message.substr(at + 4, length);
        at += 4 + length + 1;
        break;
      }
      case 'g': {
        const std::size_t length = static_cast<std::uint8_t>(message[at]);
        if (at + 1 + length + 1 > end) return std::nullopt;
        field.text = message.substr(at + 1, length);
        at += 1 + length + 1;
        break;
      }
      case 'u':
        at = aligned(at, 4);
        if (at + 4 > end) return std::nullopt;
        field.number = read_u32(message, at);
        at += 4;
        break;
      default:
        return std::nullopt;
    }
    field.end = at;
    fields.push_back(std::move(field));
  }
  return fields;
}

const Field* field_of(const std::vector<Field>& fields, char code) {
  const auto it =
      std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.code == code; });
  return it == fields.end() ? nullptr : &*it;
}

// The message with its header's field array `fields` instead, and the same body.
std::string with_fields(const std::string& message, const std::string& fields) {
  std::string out = message.substr(0, kFixedHeader) + fields;
  write_u32(out, 12, static_cast<std::uint32_t>(fields.size()));
  pad(out, 8);
  out.append(message, aligned(kFixedHeader + read_u32(message, 12), 8));
  return out;
}

}  // namespace

BusRelay::BusRelay(const std::string& bus_address, Behaviour behaviour)
    : dir_("talvio-relay"),
      path_((dir_.path() / "bus").string()),
      bus_path_(socket_path(bus_address)),
      behaviour_(std::move(behaviour)) {
  sockaddr_un addr;
  if (bus_path_.empty()) throw std::runtime_error("the relay needs a unix:path= bus address");
  if (!fill_address(addr, path_)) throw std::runtime_error("socket path too long: " + path_);
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(listen_fd_, 64) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
    close_fd(listen_fd_);
    close_fd(wake_[0]);
    close_fd(wake_[1]);
    throw std::runtime_error("cannot listen on " + path_);
  }
  thread_ = std::thread([this] { serve(); });
}

BusRelay::~BusRelay() {
  (void)!::write(wake_[1], "x", 1);
  thread_.join();
  for (auto& link : links_) {
    close_fd(link->client);
    close_fd(link->bus);
  }
  close_fd(listen_fd_);
  close_fd(wake_[0]);
  close_fd(wake_[1]);
}

std::string BusRelay::address() const {
  return "unix:path=" + path_;
}

std::size_t BusRelay::accepted() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

std::size_t BusRelay::stripped() const {
  std::lock_guard lock(mutex_);
  return stripped_;
}

std::size_t BusRelay::held(std::size_t least, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  held_changed_.wait_for(lock, limit, [&] { return held_ >= least; });
  return held_;
}

void BusRelay::note_held() {
  std::lock_guard lock(mutex_);
  ++held_;
  held_changed_.notify_all();
}

void BusRelay::serve() {
  for (;;) {
    std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    for (const auto& link : links_) {
      // Each side is read only once what was read from it has gone on: no buffer grows. A held
      // client is read all along, its bytes dropped.
      short client = 0;
      short bus = 0;
      if (!link->ending && (link->held || link->up.empty())) client |= POLLIN;
      if (!link->down.empty()) client |= POLLOUT;
      if (!link->ending && link->down.empty()) bus |= POLLIN;
      if (!link->up.empty()) bus |= POLLOUT;
      fds.push_back({link->client, client, 0});
      fds.push_back({link->bus, bus, 0});  // poll skips the -1 of a link without a bus
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    for (std::size_t i = 0; i < links_.size(); ++i) {
      Link& link = *links_[i];
      if (step(link, fds[2 + 2 * i].revents, fds[3 + 2 * i].revents)) continue;
      close_fd(link.client);
      close_fd(link.bus);
    }
    std::erase_if(links_, [](const auto& link) { return link->client < 0; });
    if (fds[1].revents != 0) accept_one();
  }
}

void BusRelay::accept_one() {
  const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (client < 0) return;
  auto link = std::make_unique<Link>();
  link->client = client;
  std::size_t count = 0;
  {
    std::lock_guard lock(mutex_);
    count = ++accepted_;
  }
  if (count > behaviour_.let_in) {
    link->held = true;
    note_held();
  } else {
    link->bus = connect_to(bus_path_);
    if (link->bus < 0) {
      close_fd(link->client);
      return;
    }
  }
  links_.push_back(std::move(link));
}

void BusRelay::read_client(Link& link) {
  const ssize_t n = ::read(link.client, chunk_.data(), chunk_.size());
  if (would_wait(n)) return;
  if (n <= 0) {
    link.ending = true;
    return;
  }
  const auto size = static_cast<std::size_t>(n);
  const std::string& text = behaviour_.hold_from;
  if (!link.held && !text.empty()) {
    std::string seen = link.tail + std::string(chunk_.data(), size);
    if (seen.find(text) != std::string::npos) {
      link.held = true;
      note_held();
    } else {
      link.tail = seen.substr(seen.size() - std::min(seen.size(), text.size() - 1));
    }
  }
  if (!link.held) keep(link, Side::Client, chunk_.data(), size);
}

void BusRelay::read_bus(Link& link) {
  const ssize_t n = ::read(link.bus, chunk_.data(), chunk_.size());
  if (would_wait(n)) return;
  if (n <= 0) {
    link.ending = true;
    return;
  }
  keep(link, Side::Bus, chunk_.data(), static_cast<std::size_t>(n));
}

void BusRelay::keep(Link& link, Side from, const char* bytes, std::size_t size) {
  std::string& out = from == Side::Client ? link.up.bytes : link.down.bytes;
  Frames& frames = from == Side::Client ? link.from_client : link.from_bus;
  if ((behaviour_.strip_sender_of.empty() && behaviour_.leave_unanswered.empty()) ||
      frames.opaque) {
    out.append(bytes, size);
    return;
  }
  std::string& pending = frames.pending;
  pending.append(bytes, size);
  while (!pending.empty()) {
    if (!frames.binary) {
      // The bus's messages follow its last line of the authentication, once the client has
      // begun; no line of the bus's starts with a byte order mark.
      if (from == Side::Bus && link.from_client.binary &&
          (pending[0] == 'l' || pending[0] == 'B')) {
        frames.binary = true;
        continue;
      }
      const std::size_t end = pending.find("\r\n");
      if (end == std::string::npos) break;
      const std::size_t length = end + 2;
      // The client's messages follow its BEGIN line.
      if (from == Side::Client && pending.compare(0, length, "BEGIN\r\n") == 0)
        frames.binary = true;
      out.append(pending, 0, length);
      pending.erase(0, length);
      continue;
    }
    const std::size_t length = message_size(pending);
    if (length == std::string::npos) {
      frames.opaque = true;
      out += pending;
      pending.clear();
      break;
    }
    if (length == 0 || pending.size() < length) break;
    out += changed(link, from, pending.substr(0, length));
    pending.erase(0, length);
  }
}

std::string BusRelay::changed(Link& link, Side from, std::string message) {
  const auto fields = header_fields(message);
  if (!fields) return message;
  if (from == Side::Client && message[1] == kMethodCall && !behaviour_.leave_unanswered.empty()) {
    const Field* member = field_of(*fields, kMember);
    if (member != nullptr && member->text == behaviour_.leave_unanswered) return {};
  }
  if (from == Side::Bus) {
    // A call of the chosen member loses its sender.
    const Field* member = field_of(*fields, kMember);
    const Field* sender = field_of(*fields, kSender);
    if (message[1] != kMethodCall || member == nullptr || sender == nullptr ||
        member->text != behaviour_.strip_sender_of)
      return message;
    link.stripped.emplace_back(read_u32(message, 8), sender->text);
    {
      std::lock_guard lock(mutex_);
      ++stripped_;
    }
    // The array keeps the fields on either side. Without a field after the sender, it ends
    // where the one before ends: the padding that led to the sender goes with it.
    const std::size_t end = kFixedHeader + read_u32(message, 12);
    const bool last = sender == &fields->back();
    const std::size_t before = !last                        ? sender->begin
                               : sender == &fields->front() ? kFixedHeader
                                                            : (sender - 1)->end;
    const std::size_t after = last ? end : (sender + 1)->begin;
    return with_fields(message, message.substr(kFixedHeader, before - kFixedHeader) +
                                    message.substr(after, end - after));
  }
  // The answer to such a call is given its caller as destination.
  if (message[1] != kMethodReturn && message[1] != kError) return message;
  const Field* reply_to = field_of(*fields, kReplySerial);
  if (reply_to == nullptr || field_of(*fields, kDestination) != nullptr) return message;
  const auto call = std::find_if(link.stripped.begin(), link.stripped.end(),
                                 [&](const auto& c) { return c.first == reply_to->number; });
  if (call == link.stripped.end()) return message;
  std::string array = message.substr(kFixedHeader, read_u32(message, 12));
  // The new field starts 8-aligned from the message's start, as the array's first one does.
  array.resize(aligned(kFixedHeader + array.size(), 8) - kFixedHeader, '\0');
  array += {kDestination, 1, 's', '\0'};
  std::string name(1, message[0]);  // the byte order the length is written in
  append_u32(name, static_cast<std::uint32_t>(call->second.size()));
  array += name.substr(1) + call->second + '\0';
  link.stripped.erase(call);
  return with_fields(message, array);
}

bool BusRelay::step(Link& link, short client_ready, short bus_ready) {
  // Writes what waits for a side; false when that side has gone.
  const auto send = [](Buffer& buffer, int fd) {
    const ssize_t n = ::send(fd, buffer.bytes.data() + buffer.begin,
                             buffer.bytes.size() - buffer.begin, MSG_NOSIGNAL);
    if (would_wait(n)) return true;
    if (n <= 0) return false;
    buffer.begin += static_cast<std::size_t>(n);
    if (buffer.empty()) {
      buffer.bytes.clear();
      buffer.begin = 0;
    }
    return true;
  };
  if ((client_ready & POLLOUT) && !send(link.down, link.client)) return false;
  if ((bus_ready & POLLOUT) && !send(link.up, link.bus)) return false;
  constexpr short kReadable = POLLIN | POLLHUP | POLLERR;
  if ((client_ready & kReadable) && !link.ending && (link.held || link.up.empty()))
    read_client(link);
  if ((bus_ready & kReadable) && !link.ending && link.down.empty()) read_bus(link);
  return !(link.ending && link.up.empty() && link.down.empty());
}

}  // namespace talvio::test
