#include "system/bluetooth.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fenra/child_process.h"
#include "fenra/utf8.h"
#include "system/command.h"
#include "system/launch_thread.h"
#include "system/tool_text.h"

namespace talvio {
namespace {

constexpr std::string_view kTool = "bluetoothctl";
constexpr std::string_view kDevicePrefix = "Device ";

void pause(const Sleeper& sleep, std::chrono::milliseconds length) {
  if (sleep) {
    sleep(length);
  } else {
    std::this_thread::sleep_for(length);
  }
}

// Runs the tool and drops its answer.
bool run_quietly(const std::vector<std::string>& args,
                 std::chrono::milliseconds limit = tool_limit::kChange) {
  const CommandOutcome outcome = run_command(kTool, args, Stdio::Capture, limit);
  return outcome.started && outcome.exit_code == 0;
}

// Address and the rest of a "Device <address> <name>" line; nothing without the blank.
struct DeviceLine {
  std::string_view address;
  std::string_view name;
};

std::optional<DeviceLine> split_device_line(std::string_view line) {
  if (!line.starts_with(kDevicePrefix)) return std::nullopt;
  const auto rest = line.substr(kDevicePrefix.size());
  const auto blank = rest.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  return DeviceLine{rest.substr(0, blank), rest.substr(blank + 1)};
}

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Writes everything it can; a tool that has gone away is no error of ours (no SIGPIPE either:
// the tool's input is a socket written with MSG_NOSIGNAL).
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// Collects the tool's output from the start, so that a talkative discovery can never fill the
// pipe and stall the tool; tells whoever waits when the output has ended (the tool is gone).
// Past the output limit it stops reading and counts as ended with a failed read.
class OutputCollector {
 public:
  explicit OutputCollector(int fd) : thread_(launch_thread([this, fd] { run(fd); })) {}
  ~OutputCollector() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Waits until the output ends or the time is up.
  void wait_for_end(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    ended_cv_.wait_for(lock, limit, [&] { return ended_; });
  }
  // Waits up to `limit` for the output to end; true when it did.
  bool ended_within(std::chrono::milliseconds limit) {
    wait_for_end(limit);
    std::lock_guard lock(mutex_);
    return ended_;
  }
  // The whole output, once it has ended (or reading was given up); false when reading failed
  // or the output went past the limit.
  bool finish(std::string& out) {
    stop_ = true;
    thread_.join();
    out = std::move(bytes_);
    return ok_ && ended_;
  }

 private:
  void run(int fd) {
    std::array<char, 4096> buf{};
    for (;;) {
      // Polled with a short timeout: a descendant of the tool that keeps the pipe open must not
      // keep us reading once we have given up on the tool.
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, 100);
      if (ready == 0) {
        if (stop_) {
          ok_ = false;
          return;
        }
        continue;
      }
      if (ready < 0) {
        if (errno == EINTR) continue;
        ok_ = false;
        break;
      }
      const ssize_t n = ::read(fd, buf.data(), buf.size());
      if (n > 0 && static_cast<size_t>(n) > tool_limit::kOutputBytes - bytes_.size()) {
        ok_ = false;
        break;
      }
      if (n > 0) {
        bytes_.append(buf.data(), static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok_ = false;
      break;
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
    ended_cv_.notify_all();
  }

  std::string bytes_;
  bool ok_ = true;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::condition_variable ended_cv_;
  bool ended_ = false;
  std::thread thread_;
};

// The interactive pairing dialogue: discovery on, "pair", a wait for the device to answer, then
// discovery off and quit. Nothing when the tool cannot be started; the empty text when its end
// could not be seen.
std::optional<std::string> pairing_dialogue(const std::string& address, const Sleeper& sleep) {
  int input[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) return std::nullopt;
  Fd input_ours(input[0]), input_theirs(input[1]);
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) return std::nullopt;
  Fd output_ours(output[0]), output_theirs(output[1]);

  fenra::ChildSpec spec;
  spec.argv = {std::string(kTool)};
  spec.in = input_theirs.get();
  spec.out = output_theirs.get();
  spec.err = fenra::kNullDevice;
  const auto started = fenra::start_child(spec);
  if (!started) return std::nullopt;
  const pid_t pid = *started;
  input_theirs.reset();
  output_theirs.reset();

  std::string out;
  bool read_ok = false;
  {
    OutputCollector collector(output_ours.get());
    write_all(input_ours.get(), "scan on\npair " + address + "\n");
    if (sleep) {
      sleep(kPairDialogueWait);
    } else {
      // A tool that has already ended has nothing more to say; otherwise give the device its
      // time to answer.
      collector.wait_for_end(kPairDialogueWait);
    }
    write_all(input_ours.get(), "scan off\nquit\n");
    input_ours.reset();
    // A tool that does not quit when told is ended; its answer then counts as not seen. So is
    // one that said too much, which may be blocked on the pipe nobody reads any more.
    if (!collector.ended_within(tool_limit::granted(kPairDialogueQuitLimit))) fenra::kill_tool(pid);
    read_ok = collector.finish(out);
    if (!read_ok) fenra::kill_tool(pid);
  }

  const fenra::ChildEnd end = fenra::wait_tool(
      pid, std::chrono::steady_clock::now() + tool_limit::granted(kPairDialogueQuitLimit));
  if (!end.ended || !read_ok) return std::string();
  return fenra::utf8_lossy(out);
}

// "connect" succeeded: exit status 0 and the tool said so.
bool connect_once(const std::string& address) {
  const auto r =
      run_command(kTool, {"connect", address}, Stdio::Capture, tool_limit::kBluetoothConnect);
  return r.started && r.waited && r.exit_code == 0 && r.out.find("successful") != std::string::npos;
}

}  // namespace

bool valid_bt_address(std::string_view address) {
  if (address.size() != 17) return false;
  for (size_t i = 0; i < address.size(); ++i) {
    const char c = address[i];
    if (i % 3 == 2) {
      if (c != ':') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

bool set_bluetooth_power(bool on) {
  return run_quietly({"power", on ? "on" : "off"});
}

std::set<std::string> collect_bt_addresses(std::string_view listing) {
  std::set<std::string> addresses;
  for (const auto line : tool_text::lines(listing)) {
    if (auto device = split_device_line(line)) addresses.emplace(device->address);
  }
  return addresses;
}

std::string bt_icon_from_info(std::string_view info) {
  constexpr std::string_view kIcon = "Icon: ";
  for (const auto line : tool_text::lines(info)) {
    const auto trimmed = tool_text::trim(line);
    if (trimmed.starts_with(kIcon)) return std::string(trimmed.substr(kIcon.size()));
  }
  return {};
}

std::optional<BtDevice> bt_device_from_line(std::string_view line,
                                            const std::set<std::string>& paired,
                                            const std::set<std::string>& connected) {
  const auto parts = split_device_line(line);
  if (!parts || !valid_bt_address(parts->address)) return std::nullopt;
  BtDevice device;
  device.address = std::string(parts->address);
  device.name = std::string(tool_text::cut_to(parts->name, tool_text::kFactBytes));
  device.paired = paired.contains(device.address);
  device.connected = connected.contains(device.address);

  // bluetoothctl names a device that has no name of its own after its address.
  std::string unnamed = device.address;
  std::replace(unnamed.begin(), unnamed.end(), ':', '-');
  if (device.name == unnamed && !device.paired) return std::nullopt;

  device.icon = bt_icon_from_info(run_capture(kTool, {"info", device.address}));
  return device;
}

std::vector<BtDevice> list_bt_devices() {
  const auto listing = run_capture(kTool, {"devices"});
  const auto paired = collect_bt_addresses(run_capture(kTool, {"devices", "Paired"}));
  const auto connected = collect_bt_addresses(run_capture(kTool, {"devices", "Connected"}));
  std::vector<BtDevice> devices;
  for (const auto line : tool_text::lines(listing)) {
    if (auto device = bt_device_from_line(line, paired, connected)) {
      devices.push_back(std::move(*device));
    }
  }
  return devices;
}

bool bt_pairing_succeeded(std::string_view dialogue_output) {
  return dialogue_output.find("Pairing successful") != std::string_view::npos ||
         dialogue_output.find("Bonded: yes") != std::string_view::npos;
}

PairOutcome pair_bt_device(const std::string& address, bool need_pair, const Sleeper& sleep) {
  if (!valid_bt_address(address)) return PairOutcome::PairingFailed;
  if (need_pair) {
    const auto dialogue = pairing_dialogue(address, sleep);
    if (!dialogue) return PairOutcome::ConnectFailed;
    if (!bt_pairing_succeeded(*dialogue)) return PairOutcome::PairingFailed;
    run_quietly({"trust", address});
  }
  if (connect_once(address)) return PairOutcome::Connected;
  pause(sleep, kConnectRetryPause);
  return connect_once(address) ? PairOutcome::Connected : PairOutcome::ConnectFailed;
}

void scan_bt_devices(const std::function<void(std::vector<BtDevice> devices, bool last)>& listed) {
  listed(list_bt_devices(), false);
  for (int pass = 1; pass <= kBtScanPasses; ++pass) {
    run_quietly({"--timeout", "3", "scan", "on"}, tool_limit::kBluetoothScan);
    listed(list_bt_devices(), pass == kBtScanPasses);
  }
}

void bt_disconnect_worker(std::string address) {
  if (valid_bt_address(address)) run_quietly({"disconnect", address});
}

void bt_remove_worker(std::string address) {
  if (valid_bt_address(address)) run_quietly({"remove", address});
}

}  // namespace talvio
