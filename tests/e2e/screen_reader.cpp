/*
 * Runs the pyatspi client as a child with its standard input and output on two pipes and its
 * standard error in a file, then trades one JSON line per request for one JSON line per answer.
 * Each request carries a new id, and ask reads lines until one with that id arrives, so late
 * answers to requests given up on are skipped. read_line keeps the bytes past a newline in
 * buffered_ for the next call. The destructor closes the request pipe, which lets the client end,
 * and kills it after 5 s.
 */
#include "screen_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace e2e {

namespace {

const std::string kClient = std::string(TALVIO_SOURCE_DIR) + "/tests/e2e/atspi_client.py";

}  // namespace

ScreenReader::ScreenReader(const std::map<std::string, std::string>& env,
                           const std::string& err_path)
    : err_path_(err_path) {
  // in carries requests to the client, out carries its answers back; with O_CLOEXEC the child
  // keeps only the copies made on fds 0 and 1.
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  // Truncated on each start, so the text ask reports after a missing answer comes from this client
  // only.
  posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> envs;
  for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
  std::vector<char*> av{const_cast<char*>("/usr/bin/python3"), const_cast<char*>(kClient.c_str()),
                        nullptr};
  std::vector<char*> ev;
  for (auto& e : envs) ev.push_back(e.data());
  ev.push_back(nullptr);
  // On failure pid_ stays -1, and every ask then answers "the client is not running".
  if (posix_spawn(&pid_, av[0], &fa, nullptr, av.data(), ev.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&fa);
  // Closing the parent's copies of the child's ends lets read see end of file once the client
  // exits, instead of waiting for the deadline.
  close(in[0]);
  close(out[1]);
  to_ = in[1];
  from_ = out[0];
}

ScreenReader::~ScreenReader() {
  // Its standard input closing ends the client; one that does not go is ended.
  if (to_ >= 0) close(to_);
  if (pid_ > 0) {
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= end) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      usleep(10000);
    }
  }
  if (from_ >= 0) close(from_);
}

bool ScreenReader::write_line(const std::string& line) {
  std::string data = line + "\n";
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(to_, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> ScreenReader::read_line(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // One read may bring several lines, so a line left over from an earlier read is returned
    // before any new read.
    if (auto nl = buffered_.find('\n'); nl != std::string::npos) {
      std::string line = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{from_, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    char buf[65536];
    ssize_t n = read(from_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    buffered_.append(buf, static_cast<std::size_t>(n));
  }
}

std::optional<nlohmann::json> ScreenReader::ask(const nlohmann::json& request,
                                                std::chrono::milliseconds limit) {
  error_.clear();
  nlohmann::json sent = request;
  // Ids start at 1.
  sent["id"] = ++last_id_;
  if (pid_ <= 0 || !write_line(sent.dump())) {
    error_ = "the client is not running";
    return std::nullopt;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  nlohmann::json answer;
  // An answer to an earlier request that was given up on comes first: it is passed over.
  while (!answer.is_object() || answer.value("id", 0) != last_id_) {
    auto line = read_line(deadline);
    if (!line) {
      std::ifstream err(err_path_);
      std::stringstream text;
      text << err.rdbuf();
      error_ = "no answer to " + sent.dump() + "; the client said: " + text.str();
      return std::nullopt;
    }
    answer = nlohmann::json::parse(*line, nullptr, false);
  }
  // A missing "ok" counts as a failure, and a missing "error" becomes "failed".
  if (!answer.value("ok", false)) {
    error_ = answer.value("error", std::string("failed"));
    return std::nullopt;
  }
  return answer["result"];
}

}  // namespace e2e
