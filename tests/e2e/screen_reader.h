#pragma once
// A screen reader for the end-to-end tests: one pyatspi client (tests/e2e/atspi_client.py) that
// lives as long as the test and answers its requests over a pipe, so that a query costs a round
// trip rather than the start of an interpreter, and an awaited event is answered as soon as it
// arrives.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace e2e {

class ScreenReader {
 public:
  // Starts the client with exactly this environment; its standard error goes to `err_path`.
  ScreenReader(const std::map<std::string, std::string>& env, const std::string& err_path);
  ~ScreenReader();
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  // Sends one request and waits for its answer (at most `limit`): the result, or none when the
  // request failed (`error()` says why) or no answer came.
  std::optional<nlohmann::json> ask(const nlohmann::json& request,
                                    std::chrono::milliseconds limit = std::chrono::seconds(60));
  const std::string& error() const { return error_; }

 private:
  bool write_line(const std::string& line);
  std::optional<std::string> read_line(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string buffered_;
  std::string error_;
  std::string err_path_;
  int last_id_ = 0;
};

}  // namespace e2e
