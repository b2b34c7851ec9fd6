// A window with one text field that asks for keyboard focus at start. Every change message is
// written to standard output as "change:" and the text; Escape with nothing to close ends the
// run. --password makes the field a password field, --revealed one that shows its text,
// --multiline a multi-line field, --text=TEXT its first text.
#include <cstdio>
#include <cstring>

#include "fenra/app.h"
#include "typing_view.h"

namespace {

struct Changed {
  std::string text;
};

class TypingWindow : public fenra::App {
 public:
  explicit TypingWindow(typing::Options options)
      : options_(std::move(options)), text_(options_.text) {}
  std::string app_id() const override { return "fenra-typing-test"; }
  std::optional<fenra::WindowConfig> window_config() const override {
    return fenra::WindowConfig{"Typing", "fenra-typing-test"};
  }
  void restore_state(const std::vector<std::uint8_t>&) override {}
  std::vector<std::uint8_t> save_state() const override { return {}; }
  void set_sender(fenra::MessageSender) override {}
  std::vector<fenra::Message> poll() override { return {}; }
  void update(fenra::Message m) override {
    if (const auto* c = m.get<Changed>()) {
      text_ = c->text;
      std::printf("change:%s\n", text_.c_str());
      std::fflush(stdout);
    }
  }
  fenra::Element view() const override {
    return typing::view(options_, text_, fenra::make_text_callback([](std::string t) {
                          return fenra::Message::of(Changed{t});
                        }));
  }
  bool is_animating() const override { return false; }
  std::optional<std::string> take_focus_request() override {
    if (asked_) return std::nullopt;
    asked_ = true;
    return "test/field";
  }
  fenra::EscapeOutcome on_escape() override {
    std::printf("escape\n");
    std::fflush(stdout);
    return {fenra::Message{}, true};
  }

 private:
  typing::Options options_;
  bool asked_ = false;
  std::string text_;
};

}  // namespace

int main(int argc, char** argv) {
  auto outcome = fenra::run(std::make_unique<TypingWindow>(typing::parse(argc, argv)), {});
  if (!outcome.ok) {
    std::fprintf(stderr, "fenra::run failed during init: %s\n", outcome.init_error.c_str());
    return 1;
  }
  std::printf("ended\n");
  return 0;
}
