/*
 * Starts and stops the private buses and the dbusmock services of one rig, and is the way into
 * them. The constructor runs dbus-up.sh with a pipe on its standard input, reads the addresses it
 * prints and exports them. The rig holds that pipe open until stop_buses closes it. Mocks are
 * python children, each kept in mocks_ under its bus name with a pid file in dir_, and waited for
 * by polling NameHasOwner over the shared calls connection. Bus daemons are reached only through
 * the pid files in dir_. The destructor stops the mocks and drops the connections before it lets
 * go of the buses, then restores the environment and removes the folder.
 */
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

// dbusmock's control interface; every mock_* call below is a method of it.
constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";

// Long enough for a python start-up on a machine busy with eight test programs; a rig that is
// not up by then is broken, and the test says so instead of hanging.
constexpr auto kStartLimit = std::chrono::seconds(60);

// Keeps an unset variable apart from an empty one, so that restore_env can unset what was unset
// instead of setting it empty.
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

// Forks and execs argv. Its standard input comes from `stdin_fd` (or the null device), its
// standard output goes to `stdout_fd` (or the null device), its standard error to
// `stderr_path`. With `die_with_us` the child dies with this process (so a crashed test leaves
// no mock behind).
pid_t spawn(const std::vector<std::string>& argv, int stdin_fd, int stdout_fd,
            const std::filesystem::path& stderr_path, bool die_with_us) {
  // execv takes non-const char pointers and needs a null entry at the end; the pointers stay valid
  // because argv outlives the exec.
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // Taken before fork so that the child can tell whether its parent died before PR_SET_PDEATHSIG
  // took effect.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(fmt::format("fork failed: {}", std::strerror(errno)));
  if (pid == 0) {
    if (die_with_us) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      // A child reparented before prctl ran would never get SIGTERM, so it exits at once.
      if (getppid() != parent) _exit(127);
    }
    const int null_fd = open("/dev/null", O_RDWR);
    const int err_fd = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The pipes come with O_CLOEXEC, and dup2 gives a copy without it, so only these three
    // descriptors reach the new program. An fd of -1 means the null device.
    dup2(stdin_fd >= 0 ? stdin_fd : null_fd, STDIN_FILENO);
    dup2(stdout_fd >= 0 ? stdout_fd : null_fd, STDOUT_FILENO);
    dup2(err_fd >= 0 ? err_fd : null_fd, STDERR_FILENO);
    // No PATH search: argv[0] must be a full path. _exit on failure skips the parent's atexit
    // handlers and stdio buffers copied into the child.
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything `fd` gives until its end, or until the deadline.
std::string read_until_end(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string out;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd pfd{fd, POLLIN, 0};
    // The time left is computed again on each turn, so several short reads still share one
    // deadline. A timeout or a poll error ends the reading with what has come so far.
    if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[512];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// The value of the line "NAME=value" in `text`; empty when there is none.
std::string line_value(const std::string& text, const std::string& name) {
  // Only the first occurrence is checked, and it must start the text or follow a newline. For
  // "A=1\nDBUS_SESSION_BUS_ADDRESS=unix:path=/x\n" the result is "unix:path=/x".
  const auto at = text.find(name + "=");
  if (at == std::string::npos || (at > 0 && text[at - 1] != '\n')) return {};
  const auto begin = at + name.size() + 1;
  // Without a newline after the value, npos minus begin is huge, and substr then takes the rest of
  // the text.
  return text.substr(begin, text.find('\n', begin) - begin);
}

// Bus names for the overload of start_template that takes none; built once, on first use.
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
  // mkdtemp fills in the X's of pattern in place, so pattern becomes the rig's folder.
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  // Saved before the constructor overwrites them, for the destructor to put back.
  saved_session_env_ = get_env("DBUS_SESSION_BUS_ADDRESS");
  saved_system_env_ = get_env("DBUS_SYSTEM_BUS_ADDRESS");

  // The buses are the script's, as every other user of the rig gets them. It holds until the
  // pipe on its standard input ends: when this rig lets go of it, or when this process dies
  // however it dies, the script stops the buses.
  int hold[2], out[2];
  // Without O_CLOEXEC the script, and mocks spawned later, would inherit the write end of hold,
  // and the script's standard input would not end when the rig closes its copy.
  if (pipe2(hold, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(hold[0]);
    close(hold[1]);
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> argv{"/bin/bash",
                                std::string(TALVIO_SOURCE_DIR) + "/tests/rig/dbus-up.sh", "--hold"};
  if (!options.system_bus) argv.push_back("--no-system-bus");
  argv.push_back(dir_.string());
  const auto log = dir_ / "rig.log";
  // Not bound to this process's death: when the process dies the kernel closes hold_fd_, and the
  // script then stops the buses on its own.
  script_pid_ = spawn(argv, hold[0], out[1], log, false);
  close(hold[0]);
  // This process must give up its write end, or read_until_end would never see the end of the
  // output.
  close(out[1]);
  hold_fd_ = hold[1];
  // Returns once every writer has closed the pipe, or after kStartLimit; the addresses are taken
  // from whatever came by then.
  const std::string printed =
      read_until_end(out[0], std::chrono::steady_clock::now() + kStartLimit);
  close(out[0]);
  session_address_ = line_value(printed, "DBUS_SESSION_BUS_ADDRESS");
  system_address_ = line_value(printed, "DBUS_SYSTEM_BUS_ADDRESS");
  // Both addresses are required even without a system bus. A throwing constructor runs no
  // destructor, so the script is stopped and the folder removed here.
  if (session_address_.empty() || system_address_.empty()) {
    const std::string why = read_file(log);
    stop_buses();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    throw std::runtime_error("the buses did not start: " + why);
  }
  has_system_bus_ = options.system_bus;
  setenv("DBUS_SESSION_BUS_ADDRESS", session_address_.c_str(), 1);
  setenv("DBUS_SYSTEM_BUS_ADDRESS", system_address_.c_str(), 1);
}

BusRig::~BusRig() {
  // Mocks are stopped while their bus is still up. The connections are dropped before stop_buses
  // takes the buses away under them.
  for (auto& [name, mock] : mocks_) {
    stop_pid(mock.pid);
    std::filesystem::remove(dir_ / (name + ".pid"));
  }
  mocks_.clear();
  session_calls_.reset();
  system_calls_.reset();
  stop_buses();
  restore_env("DBUS_SESSION_BUS_ADDRESS", saved_session_env_);
  restore_env("DBUS_SYSTEM_BUS_ADDRESS", saved_system_env_);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void BusRig::stop_buses() {
  // Resetting both fields makes a second call do nothing. waitpid blocks until the script has
  // finished.
  if (hold_fd_ >= 0) close(hold_fd_);
  hold_fd_ = -1;
  if (script_pid_ > 0) waitpid(script_pid_, nullptr, 0);
  script_pid_ = 0;
}

std::string BusRig::address(Bus bus) const {
  return bus == Bus::Session ? session_address_ : system_address_;
}

std::unique_ptr<sdbus::IConnection> BusRig::connect(Bus bus) const {
  // sd-bus only needs an address; the "session" in the name makes no difference to the wire.
  return sdbus::createSessionBusConnectionWithAddress(address(bus));
}

// The caller holds calls_mutex_. The fields are mutable, so const methods can open the connection
// on first use.
sdbus::IConnection& BusRig::calls_connection(Bus bus) const {
  auto& connection = bus == Bus::Session ? session_calls_ : system_calls_;
  if (!connection) connection = connect(bus);
  return *connection;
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
  // An unknown name throws before anything is spawned.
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
  // Both checks come before spawning, so a refused mock leaves no process behind.
  if (bus == Bus::System && !has_system_bus_) throw std::runtime_error("rig has no system bus");
  if (mocks_.count(bus_name) != 0) throw std::runtime_error(bus_name + " is already mocked");
  const auto log = dir_ / (bus_name + ".log");
  // The mock prints every call with its arguments on standard output; that goes nowhere, so no
  // secret a test sends through a mock ends up in a file.
  const pid_t pid = spawn(argv, -1, -1, log, true);
  // The pid file lets the mock be found by its process id from outside the rig.
  mocks_[bus_name] = Mock{pid, bus};
  std::ofstream(dir_ / (bus_name + ".pid")) << pid << '\n';
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  // Polls every 10 ms, so about 6000 checks at most within kStartLimit. A mock that exits early is
  // reaped and its log is reported; one still running at the deadline is stopped.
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
  // Unknown names are ignored. Once the process is gone, the loop waits up to kStartLimit for the
  // bus to drop the name and does not throw if it remains.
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
  // Unknown names are ignored here, unlike in freeze_mock.
  if (it != mocks_.end()) kill(it->second.pid, SIGCONT);
}

void BusRig::kill_bus(Bus bus) {
  const auto pidfile = dir_ / (bus == Bus::Session ? "session-bus.pid" : "system-bus.pid");
  const auto text = read_file(pidfile);
  // A missing or empty file gives 0 through atoi, and the check below throws.
  const pid_t pid = static_cast<pid_t>(std::atoi(text.c_str()));
  if (pid <= 0) throw std::runtime_error("no bus daemon recorded in " + pidfile.string());
  kill(pid, SIGKILL);
  {
    // Under the same lock as with_reply, so no call is using the connection while it is dropped;
    // the next call opens a fresh one.
    std::lock_guard lock(calls_mutex_);
    (bus == Bus::Session ? session_calls_ : system_calls_).reset();
  }
  // Its process id is not ours to signal again at the end.
  std::filesystem::remove(pidfile);
  // Gone once only its exit status is left for whoever adopted it to collect.
  const auto gone = [&] {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty read means the /proc entry is gone: the process has already been reaped.
    if (stat.empty()) return true;
    // The command name in parentheses may itself contain spaces or parentheses, so the last ") "
    // is searched. In "1234 (dbus-daemon) Z 1 ..." the letter after it is 'Z'.
    const auto close = stat.rfind(") ");
    return close != std::string::npos && stat[close + 2] == 'Z';
  };
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (!gone()) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the bus lives on");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

namespace {

// The same pid-file lookup as kill_bus, without touching the calls connections.
pid_t bus_daemon(const std::filesystem::path& dir, Bus bus) {
  const auto pidfile = dir / (bus == Bus::Session ? "session-bus.pid" : "system-bus.pid");
  const pid_t pid = static_cast<pid_t>(std::atoi(read_file(pidfile).c_str()));
  if (pid <= 0) throw std::runtime_error("no bus daemon recorded in " + pidfile.string());
  return pid;
}

}  // namespace

void BusRig::freeze_bus(Bus bus) {
  kill(bus_daemon(dir_, bus), SIGSTOP);
}

void BusRig::thaw_bus(Bus bus) {
  kill(bus_daemon(dir_, bus), SIGCONT);
}

// A pid of 0 or less would signal a process group, so it is skipped. waitpid reaps the child and
// blocks until it has exited.
void BusRig::stop_pid(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  kill(pid, SIGCONT);  // a frozen mock gets its SIGTERM only once it runs again
  waitpid(pid, nullptr, 0);
}

// Asks the bus driver over the shared calls connection, so it takes calls_mutex_ and waits behind
// any other call of the rig.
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
  // AddObject also takes a list of four-string method entries; it is empty, so the new object has
  // only its properties.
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
  // Only the argument list of each entry is kept, in the order the mock returned them; the uint64
  // is dropped.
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
