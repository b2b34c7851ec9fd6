// A small application whose view has known colours at known places, for checking drawn frames
// in screenshots: a red band across the top, a settings row and a button below it.
#include <cstdio>

#include "fenra/app.h"
#include "fenra/element.h"

namespace {

using namespace fenra;

class SceneWindow : public App {
 public:
  std::string app_id() const override { return "fenra-scene-window"; }
  std::optional<WindowConfig> window_config() const override {
    return WindowConfig{"Scene", "fenra-scene-window"};
  }
  void restore_state(const std::vector<std::uint8_t>&) override {}
  std::vector<std::uint8_t> save_state() const override { return {}; }
  void set_sender(MessageSender) override {}
  std::vector<Message> poll() override { return {}; }
  void update(Message) override {}
  bool is_animating() const override { return false; }
  std::optional<std::string> take_focus_request() override { return std::nullopt; }

  Element view() const override {
    Element::Spacer tall;
    tall.height = Length::px(200);
    tall.width = Length::percent_width(100);
    Element::Container band;
    band.background = Paint{Paint::Solid{Color{1, 0, 0, 1}}};
    band.child = Element(tall);
    Element::ListItem row;
    row.title = "Wi-Fi";
    row.detail = "Connected";
    row.message = Message::of(1);
    Element::Button button;
    button.content = std::string("Apply");
    button.message = Message::of(2);
    Element::Column col;
    col.children = {Element(band), Element(row), Element(button)};
    return Element(col);
  }
};

}  // namespace

int main() {
  auto outcome = run(std::make_unique<SceneWindow>(), StartupRecord{});
  if (!outcome.ok) {
    std::fprintf(stderr, "fenra::run failed during init: %s\n", outcome.init_error.c_str());
    return 1;
  }
  return 0;
}
