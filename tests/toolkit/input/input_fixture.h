/*
 * Gives the input tests an AppData whose app is a RecordingApp, a timer clock that reads a field
 * the test moves with advance, and helpers that build interactions and hit regions from plain
 * strings. String messages given to update go to the recorder's updates list. Messages queued in
 * the app's pending list are read and cleared by drain, so tests check either path.
 */
#pragma once
// A toolkit run record without a compositor: a test application that records what it is told,
// a main surface of known size, hit regions built from interactions, and a clock the test moves.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app_state/app_data.h"

namespace fenra::testing_input {

class RecordingApp : public App {
 public:
  std::vector<std::string> updates;
  std::string app_id() const override { return "test"; }
  std::optional<WindowConfig> window_config() const override { return std::nullopt; }
  void restore_state(const std::vector<std::uint8_t>&) override {}
  std::vector<std::uint8_t> save_state() const override { return {}; }
  void set_sender(MessageSender) override {}
  std::vector<Message> poll() override { return {}; }
  // Only string messages are recorded; other payloads are dropped.
  void update(Message m) override {
    if (auto* s = m.get<std::string>()) updates.push_back(*s);
  }
  Element view() const override { return {}; }
  bool is_animating() const override { return false; }
  std::optional<std::string> take_focus_request() override { return std::nullopt; }
};

inline Message msg(const std::string& s) {
  return Message::of(s);
}

// An empty long_press or drag string leaves that message unset. For example, tap("tap", "",
// "drag") has a drag but no long press.
inline Interaction tap(const std::string& on_tap, const std::string& long_press = "",
                       const std::string& drag = "", bool repeat = false) {
  Interaction::Press p;
  p.message = msg(on_tap);
  if (!long_press.empty()) p.second_message = msg(long_press);
  if (!drag.empty()) p.third_message = msg(drag);
  p.repeat = repeat;
  return Interaction{p};
}

// caret_to_end maps to select_all_on_focus. A non-empty reveal string sets the reveal message and
// marks the field secret. Each edit sends "changed:" plus the new text.
inline Interaction field(const std::string& text, bool caret_to_end = false,
                         const std::string& reveal = "") {
  Interaction::TextEdit t;
  t.text = text;
  t.on_change = make_text_callback([](std::string s) { return msg("changed:" + s); });
  t.select_all_on_focus = caret_to_end;
  if (!reveal.empty()) {
    t.reveal_message = msg(reveal);
    t.secret = true;
  }
  return Interaction{t};
}

// on_second sends the negated value so a test can tell which callback produced a message.
inline Interaction slider(bool vertical = false, float thumb = 0) {
  Interaction::Slider s;
  s.on_change = make_value_callback([](float v) { return Message::of(v); });
  s.on_second = make_value_callback([](float v) { return Message::of(-v); });
  s.vertical = vertical;
  s.thumb = thumb;
  return Interaction{s};
}

// rect and hit_rect both get r.
inline HitRegion region(std::uint64_t key, Rect r, Interaction i) {
  HitRegion h;
  h.widget_index = key;
  h.rect = r;
  h.hit_rect = r;
  h.interaction = std::move(i);
  return h;
}

struct Fixture {
  AppData app;
  RecordingApp* recorder = nullptr;
  // Starts one hour past Instant{} and moves only through advance.
  Instant clock = Instant{} + std::chrono::hours(1);

  explicit Fixture(std::uint32_t w = 1000, std::uint32_t h = 800) {
    auto a = std::make_unique<RecordingApp>();
    // Raw pointer taken before ownership moves into the app; it stays valid as long as the app
    // holds the recorder.
    recorder = a.get();
    app.app = std::move(a);
    app.surfaces.main.width = w;
    app.surfaces.main.height = h;
    app.surfaces.main.configured = true;
    // The clock lambda captures this, so a Fixture must be used in place and not copied or moved.
    app.timers.now = [this] { return clock; };
    // Cleared so tests can see which input set them.
    app.surfaces.main_dirty = false;
    app.own_overlays.dirty = false;
  }
  void advance(int ms) { clock += std::chrono::milliseconds(ms); }
  SurfaceState& add_overlay(std::int32_t id, std::uint32_t w, std::uint32_t h) {
    auto& s = app.surfaces.overlays[OverlayId{id}];
    s.width = w;
    s.height = h;
    s.configured = true;
    return s;
  }
  // The queued messages that carry text, in order; the queue is emptied.
  std::vector<std::string> drain() {
    std::vector<std::string> out;
    for (auto& m : app.pending)
      if (auto* s = m.get<std::string>())
        out.push_back(*s);
      else if (auto* f = m.get<float>())
        out.push_back("value:" + std::to_string(*f).substr(0, 4));
    app.pending.clear();
    return out;
  }
};

}  // namespace fenra::testing_input
