#pragma once
// An application that asks for nothing: no window configuration, no saved state, no messages of
// its own and an empty view. Benchmarks and test programs derive from it and override only what
// they exercise.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fenra/app.h"

namespace test_support {

class QuietApp : public fenra::App {
 public:
  explicit QuietApp(std::string app_id) : app_id_(std::move(app_id)) {}
  std::string app_id() const override { return app_id_; }
  std::optional<fenra::WindowConfig> window_config() const override { return std::nullopt; }
  void restore_state(const std::vector<std::uint8_t>&) override {}
  std::vector<std::uint8_t> save_state() const override { return {}; }
  void set_sender(fenra::MessageSender) override {}
  std::vector<fenra::Message> poll() override { return {}; }
  void update(fenra::Message) override {}
  fenra::Element view() const override { return {}; }
  bool is_animating() const override { return false; }
  std::optional<std::string> take_focus_request() override { return std::nullopt; }

 private:
  std::string app_id_;
};

}  // namespace test_support
