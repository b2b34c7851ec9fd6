#include "support/bus_rig.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace talvio::test {
namespace {

constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";

// Long enough for a python start-up on a machine busy with eight test programs; a rig that is
// not up by then is broken, and the test says so instead of hanging.
constexpr auto kStartLimit = std::chrono::seconds(60);

std::optional<std::string> get_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void restore_env(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

std::string system_bus_config(const std::filesystem::path& dir) {
  // Same shape as the one tests/rig/dbus-up.sh writes: no service activation, EXTERNAL
  // authentication, every peer may own and call anything.
  return fmt::format(
      R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={}/system</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
)",
      dir.string());
}

// Forks and execs argv. The child dies with this process (so a crashed test leaves no daemon
// behind), its standard output goes to `stdout_fd` (or the null device), its standard error to
// `stderr_path`.
pid_t spawn(const std::vector<std::string>& argv, int stdout_fd,
            const std::filesystem::path& stderr_path,
            const std::map<std::string, std::string>& env = {}) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(fmt::format("fork failed: {}", std::strerror(errno)));
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    const int null_fd = open("/dev/null", O_RDWR);
    const int err_fd = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(null_fd, STDIN_FILENO);
    dup2(stdout_fd >= 0 ? stdout_fd : null_fd, STDOUT_FILENO);
    dup2(err_fd >= 0 ? err_fd : null_fd, STDERR_FILENO);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts one dbus-daemon in the foreground and reads the address it prints once it listens.
pid_t start_bus(const std::vector<std::string>& argv_head, const std::filesystem::path& log,
                std::string& address, const std::map<std::string, std::string>& env = {}) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argv = argv_head;
  argv.push_back("--nofork");
  argv.push_back("--nopidfile");
  argv.push_back("--print-address=1");
  const pid_t pid = spawn(argv, fds[1], log, env);
  close(fds[1]);
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (out.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd pfd{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[512];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  const auto newline = out.find('\n');
  if (newline == std::string::npos) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    throw std::runtime_error("dbus-daemon did not start: " + read_file(log));
  }
  address = out.substr(0, newline);
  return pid;
}

const std::map<std::string, std::string>& known_template_names() {
  static const std::map<std::string, std::string> names{
      {"networkmanager", "org.freedesktop.NetworkManager"},
      {"upower", "org.freedesktop.UPower"},
      {"bluez5", "org.bluez"},
      {"timedated", "org.freedesktop.timedate1"},
      {"logind", "org.freedesktop.login1"},
      {"power_profiles_daemon", "net.hadess.PowerProfiles"},
      {"notification_daemon", "org.freedesktop.Notifications"},
  };
  return names;
}

}  // namespace

BusRig::BusRig() : BusRig(Options{}) {}

BusRig::BusRig(Options options) {
  char pattern[] = "/tmp/talvio-bus-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  saved_session_env_ = get_env("DBUS_SESSION_BUS_ADDRESS");
  saved_system_env_ = get_env("DBUS_SYSTEM_BUS_ADDRESS");

  // Services the session bus starts on demand (the accessibility bus launcher) keep their
  // files in the rig's folder, never in the user's.
  std::filesystem::create_directories(dir_ / "activated" / "runtime");
  std::filesystem::permissions(dir_ / "activated" / "runtime", std::filesystem::perms::owner_all);
  session_pid_ = start_bus(
      {"/usr/bin/dbus-daemon", "--session", "--address=unix:path=" + (dir_ / "session").string()},
      dir_ / "session-bus.log", session_address_,
      {{"HOME", (dir_ / "activated").string()},
       {"XDG_RUNTIME_DIR", (dir_ / "activated" / "runtime").string()}});
  if (options.system_bus) {
    std::ofstream(dir_ / "system-bus.conf") << system_bus_config(dir_);
    system_pid_ =
        start_bus({"/usr/bin/dbus-daemon", "--config-file=" + (dir_ / "system-bus.conf").string()},
                  dir_ / "system-bus.log", system_address_);
  } else {
    system_address_ = "unix:path=" + (dir_ / "no-system-bus").string();
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", session_address_.c_str(), 1);
  setenv("DBUS_SYSTEM_BUS_ADDRESS", system_address_.c_str(), 1);
}

BusRig::~BusRig() {
  for (auto& [name, mock] : mocks_) stop_pid(mock.pid);
  mocks_.clear();
  if (system_pid_ > 0) stop_pid(system_pid_);
  if (session_pid_ > 0) stop_pid(session_pid_);
  restore_env("DBUS_SESSION_BUS_ADDRESS", saved_session_env_);
  restore_env("DBUS_SYSTEM_BUS_ADDRESS", saved_system_env_);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string BusRig::address(Bus bus) const {
  return bus == Bus::Session ? session_address_ : system_address_;
}

std::unique_ptr<sdbus::IConnection> BusRig::connect(Bus bus) const {
  // sd-bus only needs an address; the "session" in the name makes no difference to the wire.
  return sdbus::createSessionBusConnectionWithAddress(address(bus));
}

void BusRig::start_template(const std::string& name, Bus bus, const std::string& bus_name,
                            const std::string& parameters_json) {
  std::vector<std::string> argv{
      "/usr/bin/python3", "-m", "dbusmock",
      "--template",       name, bus == Bus::System ? "--system" : "--session"};
  if (!parameters_json.empty()) {
    argv.push_back("-p");
    argv.push_back(parameters_json);
  }
  spawn_mock(argv, bus, bus_name);
}

void BusRig::start_template(const std::string& name, Bus bus, const std::string& parameters_json) {
  const auto& names = known_template_names();
  const auto it = names.find(name);
  if (it == names.end()) throw std::runtime_error("unknown dbusmock template " + name);
  start_template(name, bus, it->second, parameters_json);
}

void BusRig::start_mock(const std::string& bus_name, const std::string& path,
                        const std::string& interface, Bus bus) {
  spawn_mock({"/usr/bin/python3", "-m", "dbusmock", bus == Bus::System ? "--system" : "--session",
              bus_name, path, interface},
             bus, bus_name);
}

void BusRig::spawn_mock(const std::vector<std::string>& argv, Bus bus,
                        const std::string& bus_name) {
  if (bus == Bus::System && system_pid_ <= 0) throw std::runtime_error("rig has no system bus");
  if (mocks_.count(bus_name) != 0) throw std::runtime_error(bus_name + " is already mocked");
  const auto log = dir_ / (bus_name + ".log");
  // The mock prints every call with its arguments on standard output; that goes nowhere, so no
  // secret a test sends through a mock ends up in a file.
  const pid_t pid = spawn(argv, -1, log);
  mocks_[bus_name] = Mock{pid, bus};
  std::ofstream(dir_ / (bus_name + ".pid")) << pid << '\n';
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (!name_has_owner(bus, bus_name)) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      mocks_.erase(bus_name);
      throw std::runtime_error("mock " + bus_name + " exited: " + read_file(log));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      stop_pid(pid);
      mocks_.erase(bus_name);
      throw std::runtime_error("mock " + bus_name + " did not appear: " + read_file(log));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void BusRig::stop_mock(const std::string& bus_name) {
  const auto it = mocks_.find(bus_name);
  if (it == mocks_.end()) return;
  const Bus bus = it->second.bus;
  stop_pid(it->second.pid);
  mocks_.erase(it);
  std::filesystem::remove(dir_ / (bus_name + ".pid"));
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (name_has_owner(bus, bus_name) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void BusRig::freeze_mock(const std::string& bus_name) {
  const auto it = mocks_.find(bus_name);
  if (it == mocks_.end()) throw std::runtime_error(bus_name + " is not mocked");
  kill(it->second.pid, SIGSTOP);
  // Stopped once the kernel says so, so that no call sent after this is answered.
  for (int i = 0; i < 1000; ++i) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(it->second.pid), &info, WSTOPPED | WNOHANG | WNOWAIT) ==
            0 &&
        info.si_pid == it->second.pid)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  throw std::runtime_error(bus_name + " did not stop");
}

void BusRig::thaw_mock(const std::string& bus_name) {
  const auto it = mocks_.find(bus_name);
  if (it != mocks_.end()) kill(it->second.pid, SIGCONT);
}

void BusRig::kill_bus(Bus bus) {
  pid_t& pid = bus == Bus::Session ? session_pid_ : system_pid_;
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = 0;
}

void BusRig::stop_pid(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  kill(pid, SIGCONT);  // a frozen mock gets its SIGTERM only once it runs again
  waitpid(pid, nullptr, 0);
}

bool BusRig::name_has_owner(Bus bus, const std::string& name) const {
  return call_get<bool>(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus", "NameHasOwner", name);
}

void BusRig::mock_add_property(Bus bus, const std::string& bus_name, const std::string& path,
                               const std::string& interface, const std::string& property,
                               const sdbus::Variant& value) const {
  call(bus, bus_name, path, kMockInterface, "AddProperty", interface, property, value);
}

void BusRig::mock_add_method(Bus bus, const std::string& bus_name, const std::string& path,
                             const std::string& interface, const std::string& method,
                             const std::string& in_signature, const std::string& out_signature,
                             const std::string& python_code) const {
  call(bus, bus_name, path, kMockInterface, "AddMethod", interface, method, in_signature,
       out_signature, python_code);
}

void BusRig::mock_add_object(Bus bus, const std::string& bus_name, const std::string& main_path,
                             const std::string& path, const std::string& interface,
                             const std::map<std::string, sdbus::Variant>& properties) const {
  const std::vector<sdbus::Struct<std::string, std::string, std::string, std::string>> no_methods;
  call(bus, bus_name, main_path, kMockInterface, "AddObject", path, interface, properties,
       no_methods);
}

std::vector<std::vector<sdbus::Variant>> BusRig::mock_method_calls(
    Bus bus, const std::string& bus_name, const std::string& path,
    const std::string& method) const {
  std::vector<sdbus::Struct<uint64_t, std::vector<sdbus::Variant>>> calls =
      call_get<std::vector<sdbus::Struct<uint64_t, std::vector<sdbus::Variant>>>>(
          bus, bus_name, path, kMockInterface, "GetMethodCalls", method);
  std::vector<std::vector<sdbus::Variant>> out;
  for (auto& entry : calls) out.push_back(std::get<1>(entry));
  return out;
}

void BusRig::mock_clear_calls(Bus bus, const std::string& bus_name, const std::string& path) const {
  call(bus, bus_name, path, kMockInterface, "ClearCalls");
}

sdbus::Variant BusRig::get_property(Bus bus, const std::string& destination,
                                    const std::string& path, const std::string& interface,
                                    const std::string& property) const {
  sdbus::Variant value = call_get<sdbus::Variant>(
      bus, destination, path, "org.freedesktop.DBus.Properties", "Get", interface, property);
  return value;
}

}  // namespace talvio::test
