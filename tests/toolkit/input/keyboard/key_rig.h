/*
 * Builds an application and a main surface for the keyboard tests without any compositor. KeyRig
 * owns an AppData whose app is a KeyApp, and it adds text-field and button hit regions by hand. It
 * can also set focus with explicit caret and anchor entries, and it drains queued string messages.
 * KeyApp gives fixed or empty answers to most App hooks, and it records Escape and hands out focus
 * requests. draw_frame runs the real draw pass into a throwaway buffer, so tests see the regions a
 * frame publishes, and row_list and key build the views and key events the tests feed in.
 */
#pragma once
// A surface with text fields and buttons, without a compositor, for the keyboard tests: the
// application records what Escape asks and hands out focus requests; messages are strings.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/surface.h"
#include "app_state/app_data.h"
#include "surfaces/render_frame.h"
#include "input/keyboard/key_event.h"

namespace fenra::test {

class KeyApp : public App {
 public:
  // Returned from every on_escape call; tests set its message or end_run before pressing Escape.
  EscapeOutcome escape;
  // Counts on_escape calls, so a test can tell whether Escape got as far as the application.
  int escapes = 0;
  std::optional<std::string> focus_request;
  std::string app_id() const override { return "keys"; }
  std::optional<WindowConfig> window_config() const override { return std::nullopt; }
  void restore_state(const std::vector<std::uint8_t>&) override {}
  std::vector<std::uint8_t> save_state() const override { return {}; }
  void set_sender(MessageSender) override {}
  std::vector<Message> poll() override { return {}; }
  void update(Message) override {}
  Element view() const override { return {}; }
  bool is_animating() const override { return false; }
  std::optional<std::string> take_focus_request() override {
    // std::exchange returns the stored request and leaves the member empty, so each request is
    // handed out at most once.
    return std::exchange(focus_request, std::nullopt);
  }
  EscapeOutcome on_escape() override {
    ++escapes;
    return escape;
  }
};

// Tests build these positionally as {text, multiline, password, caret_to_end, submit}, so the
// member order must stay as it is.
struct FieldSpec {
  std::string text;
  bool multiline = false;
  bool password = false;
  // add_field maps this to select_all_on_focus.
  bool caret_to_end = false;
  std::optional<std::string> submit = std::nullopt;
  // When true, every edit queues "change:<text>", which is what the expected messages in the tests
  // check.
  bool with_on_change = true;
};

struct KeyRig {
  AppData app;
  // Non-owning; app.app owns the KeyApp, so the pointer stays valid for the rig's lifetime.
  KeyApp* keys = nullptr;

  KeyRig() {
    auto a = std::make_unique<KeyApp>();
    // The raw pointer is taken before the move, because a is empty afterwards.
    keys = a.get();
    app.app = std::move(a);
  }

  SurfaceState& main() { return app.surfaces.main; }

  // Appends a focusable text-edit region with widget index key; id is the name that focus requests
  // look it up by.
  void add_field(std::uint64_t key, const FieldSpec& f, std::optional<std::string> id = {}) {
    Interaction::TextEdit te;
    te.text = f.text;
    te.multiline = f.multiline;
    te.secret = f.password;
    te.select_all_on_focus = f.caret_to_end;
    if (f.submit) te.submit_message = Message::of(*f.submit);
    if (f.with_on_change)
      te.on_change = make_text_callback([](std::string t) { return Message::of("change:" + t); });
    HitRegion r;
    r.interaction.kind = te;
    r.widget_index = key;
    r.focusable = true;
    r.id = std::move(id);
    // Each key gets its own 40-high band, 50 units apart, so regions never overlap; for example,
    // key 2 spans y 100 to 140.
    r.rect = Rect{0, static_cast<float>(key) * 50, 300, 40};
    app.surfaces.main.hit_regions.push_back(std::move(r));
  }

  void add_button(std::uint64_t key, const std::string& msg, bool focusable = true,
                  std::optional<std::string> dismiss = {}) {
    Interaction::Press p;
    p.message = Message::of(msg);
    // The dismiss text becomes fourth_message, which Escape sends ahead of asking the application.
    if (dismiss) p.fourth_message = Message::of(*dismiss);
    HitRegion r;
    r.interaction.kind = p;
    r.widget_index = key;
    r.focusable = focusable;
    app.surfaces.main.hit_regions.push_back(std::move(r));
  }

  // Focuses `key` with the given caret and anchor (none = absent entries).
  void focus(std::uint64_t key, std::optional<std::uint64_t> caret = {},
             std::optional<std::uint64_t> anchor = {}) {
    auto& te = app.surfaces.main.text_edit;
    te.focused = key;
    // Both entries are erased first, so an absent caret or anchor leaves no entry rather than a
    // stale one.
    te.carets.erase(key);
    te.anchors.erase(key);
    if (caret) te.carets[key] = *caret;
    if (anchor) te.anchors[key] = *anchor;
  }

  // The queued string messages, taken out of the queue.
  std::vector<std::string> take_messages() {
    std::vector<std::string> out;
    // Messages that are not strings are skipped, yet they are still cleared with the rest of the
    // queue.
    for (auto& m : app.pending)
      if (const auto* s = m.get<std::string>()) out.push_back(*s);
    app.pending.clear();
    return out;
  }
};

// Presenter for drawing without a window: it hands the draw pass a buffer it owns and ignores
// every present.
class DiscardingPresenter : public FramePresenter {
 public:
  std::vector<std::uint8_t> bytes;
  std::optional<Buffer> acquire(std::uint32_t w, std::uint32_t h) override {
    // Four bytes per pixel, so 300 x 200 resizes the reused vector to 240000 bytes.
    bytes.resize(std::size_t(w) * h * 4);
    return Buffer{std::span<std::uint8_t>(bytes), &bytes};
  }
  void present(const std::vector<Rect>&, std::uint32_t, std::uint32_t) override {}
};

// Draws `view` on the surface at w x h and hands the frame to input, as the frame pass does.
inline void draw_frame(SurfaceState& s, const Element& view, std::uint32_t w, std::uint32_t h) {
  sync_interaction(s);
  SurfaceFrameInput in;
  in.width = w;
  in.height = h;
  // Each call repaints the whole surface rather than only damaged parts.
  in.force_full = true;
  DiscardingPresenter presenter;
  draw_surface(in, s.canvas, s.frame, view, presenter);
  publish_regions(s);
}

// A scrolling list of `rows` rows whose messages are "row 0", "row 1", ...
inline Element row_list(int rows) {
  Element::Column column;
  for (int i = 0; i < rows; ++i) {
    Element::ListItem item;
    item.title = "Row " + std::to_string(i);
    item.message = Message::of("row " + std::to_string(i));
    column.children.emplace_back(std::move(item));
  }
  Element::Scroll scroll;
  scroll.child = Element(std::move(column));
  return Element(std::move(scroll));
}

// Only keysym and text are set; tests put shift and ctrl on app.input.keyboard instead.
inline KeyEvent key(std::uint32_t sym, std::optional<std::string> text = std::nullopt) {
  KeyEvent e;
  e.keysym = sym;
  e.text = std::move(text);
  return e;
}

}  // namespace fenra::test
