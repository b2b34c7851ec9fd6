#pragma once
// What the toolkit keeps of the keyboard and the input method for one run: key state, the
// compositor's repeat settings, the held modifiers, the repeating key and the text-input object.

#include <cstdint>
#include <memory>
#include <optional>

#include "event_loop/loop.h"
#include "input/keyboard/key_event.h"
#include "input/keyboard/repeat.h"
#include "input/keyboard/xkb_keyboard.h"

struct zwp_text_input_v3;

namespace fenra {

struct ActiveKeyRepeat {
  KeyEvent event;
  SourceToken token = 0;
};

struct KeyboardData {
  std::unique_ptr<XkbKeyboard> xkb;  // made with the keyboard object
  std::uint32_t repeat_rate = 0;     // keys per second, from repeat_info
  std::uint32_t repeat_delay = 0;    // milliseconds, from repeat_info
  bool shift = false;
  bool ctrl = false;
  std::optional<ActiveKeyRepeat> key_repeat;
  // Tests schedule repeats on a fake clock; a run uses the event loop.
  TimerHost* timers = nullptr;
  std::unique_ptr<LoopTimerHost> loop_timers;

  zwp_text_input_v3* text_input = nullptr;
  bool text_input_password = false;

  // Frames drawn since the deferred focus request was made, so that a widget that never
  // appears stops the retries.
  std::uint32_t focus_request_frames = 0;
  std::uint64_t focus_request_mark = 0;  // frames_presented when the request was deferred
};

}  // namespace fenra
