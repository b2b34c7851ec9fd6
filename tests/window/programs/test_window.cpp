// A minimal application for the toolkit's window tests: the settings window's identity, a poll
// hook that counts, and messages that can be injected through its sender. With TEST_WINDOW_TRACE
// set it writes a line to standard error when the toolkit asks for its window configuration and
// when it hands back a saved state, so that a test can see their order among the requests.
//
// With TEST_WINDOW_HOLD_AT_FIRST_FRAME naming a FIFO, the loop is held in the turn that learns of
// the first frame until a byte comes through it; a request from another process then waits for
// the poll hook, which says when it takes it, as the loop says when it takes its end.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../../support/quiet_app.h"
#include "fenra/app.h"

namespace {

class TestWindow : public test_support::QuietApp {
 public:
  TestWindow(bool with_config, std::string config_id)
      : QuietApp("talvio-settings"), with_config_(with_config), config_id_(std::move(config_id)) {}
  std::optional<fenra::WindowConfig> window_config() const override {
    if (std::getenv("TEST_WINDOW_TRACE"))
      std::fprintf(stderr, "test window: configuration asked\n");
    if (!with_config_) return std::nullopt;
    return fenra::WindowConfig{"Talvio Settings", config_id_};
  }
  void restore_state(const std::vector<std::uint8_t>& bytes) override {
    if (std::getenv("TEST_WINDOW_TRACE"))
      std::fprintf(stderr, "test window: saved state restored (%zu bytes)\n", bytes.size());
  }
  void first_frame_presented() override {
    const char* fifo = std::getenv("TEST_WINDOW_HOLD_AT_FIRST_FRAME");
    if (!fifo) return;
    // Opened for writing too, so that it never reads as hung up before the test writes.
    const int fd = ::open(fifo, O_RDWR | O_CLOEXEC);
    std::fprintf(stderr, "test window: held\n");
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      // Bounded, so that a test that never lets go does not leave the program behind.
      if (::poll(&p, 1, 60000) == 1) {
        char byte = 0;
        (void)::read(fd, &byte, 1);
      }
      ::close(fd);
    }
    request_waiting_ = true;
  }
  std::vector<fenra::Message> poll() override {
    if (request_waiting_) std::fprintf(stderr, "test window: request taken\n");
    request_waiting_ = false;
    return {};
  }
  void loop_ended() override {
    if (std::getenv("TEST_WINDOW_HOLD_AT_FIRST_FRAME"))
      std::fprintf(stderr, "test window: loop ended\n");
  }

 private:
  bool with_config_;
  std::string config_id_;
  bool request_waiting_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // --no-config: no window configuration; --config-id ID: a configuration naming another id.
  bool with_config = !(argc > 1 && std::strcmp(argv[1], "--no-config") == 0);
  std::string config_id = "talvio-settings";
  if (argc > 2 && std::strcmp(argv[1], "--config-id") == 0) config_id = argv[2];
  fenra::StartupRecord startup;
  if (const char* t = std::getenv("XDG_ACTIVATION_TOKEN")) {
    startup.activation_token = t;
    unsetenv("XDG_ACTIVATION_TOKEN");
  }
  auto outcome = fenra::run(std::make_unique<TestWindow>(with_config, config_id), startup);
  if (!outcome.ok) {
    std::fprintf(stderr, "fenra::run failed during init: %s\n", outcome.init_error.c_str());
    return 1;
  }
  return 0;
}
