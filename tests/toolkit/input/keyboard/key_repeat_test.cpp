/*
 * Tests key repeat through the keyboard module. It covers the conversion of the compositor's rate
 * and delay, timer-driven repeats after press_key, keys that never repeat, presses the compositor
 * repeats itself, and the events that stop a repeat. FakeTimers acts as the TimerHost on a clock
 * that moves only inside advance, so repeats fire at exact milliseconds. RepeatRig gives every
 * test an empty focused field 1, so each repeat shows up as typed bytes.
 */
#include <gtest/gtest.h>

#include <map>

#include "input/text_editing/cursor.h"
#include "input/text_editing/selection.h"
#include "input/keyboard/keyboard.h"
#include "input/keyboard/repeat.h"
#include "key_rig.h"

namespace fenra {
namespace {

using namespace std::chrono_literals;
using test::KeyRig;

// Timers on a clock that only moves when the test says so.
class FakeTimers : public TimerHost {
 public:
  RepeatClock::time_point t = RepeatClock::time_point{} + 1h;
  // Keyed by token in a std::map, so due timers fire in the order they were added.
  std::map<SourceToken, std::pair<RepeatClock::time_point, EventLoop::TimerCallback>> timers;
  SourceToken next = 1;
  // When set, add fails, so the code under test sees a timer that could not be created.
  bool refuse = false;

  RepeatClock::time_point now() override { return t; }
  std::optional<SourceToken> add(RepeatClock::time_point first,
                                 EventLoop::TimerCallback cb) override {
    if (refuse) return std::nullopt;
    timers[next] = {first, std::move(cb)};
    return next++;
  }
  void remove(SourceToken token) override { timers.erase(token); }

  // Moves the clock forward in 1 ms steps, firing what is due.
  void advance(std::chrono::milliseconds d) {
    auto end = t + d;
    while (t < end) {
      t += 1ms;
      for (auto it = timers.begin(); it != timers.end();) {
        if (it->second.first > t) {
          ++it;
          continue;
        }
        // The callback returns the time of its next firing, or nothing to end the timer.
        auto next_at = it->second.second();
        auto found = timers.find(it->first);
        // A timer removed inside its own callback leaves the loop; any other timer due at this
        // step waits for the next millisecond.
        if (found == timers.end()) break;  // removed from its own callback
        // Post-increment moves on before the assignment; map iterators to other entries stay
        // valid, so the rescheduled timer keeps its place.
        if (next_at)
          (it++)->second.first = *next_at;
        else
          it = timers.erase(it);
      }
    }
  }
};

struct RepeatRig : KeyRig {
  FakeTimers timers;
  RepeatRig() {
    app.input.keyboard.timers = &timers;
    add_field(1, {""});
    focus(1);
  }
  // Counts bytes in field 1, one per typed character.
  std::size_t typed() { return current_text(app.surfaces.main, 1).size(); }
};

// Rate is per second: 1000 / 25 = 40 ms and 1000 / 1 = 1000 ms. A rate of 2000 gives 1 ms, not
// 0.5. Zero rate and zero delay fall back to 33 ms and 500 ms.
TEST(KeyRepeat, IntervalAndDelayFromTheCompositorsRate) {
  struct Case {
    std::uint32_t rate, delay;
    std::chrono::milliseconds interval, first;
  };
  const Case cases[] = {
      {0, 0, 33ms, 500ms},
      {25, 600, 40ms, 600ms},
      {1, 100, 1000ms, 100ms},
      {2000, 0, 1ms, 500ms},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(repeat_interval(c.rate), c.interval) << c.rate;
    EXPECT_EQ(repeat_delay(c.delay), c.first) << c.delay;
  }
}

// after_first is 1 ms to reach the delay plus n intervals, and the count is the press, the first
// repeat, and n more. With the defaults, repeats fire at 500, 533, 566 and 599 ms, giving 5.
TEST(KeyRepeat, AHeldKeyRepeatsAfterTheDelayAtTheInterval) {
  struct Case {
    std::int32_t rate, delay;
    bool send_info;
    std::chrono::milliseconds before_first, after_first;
    std::size_t after_count;
  };
  const Case cases[] = {
      // No repeat_info at all: 500 ms, then every 33 ms.
      {0, 0, false, 499ms, 1ms + 33ms * 3, 1 + 1 + 3},
      {25, 600, true, 599ms, 1ms + 40ms * 2, 1 + 1 + 2},
  };
  for (const auto& c : cases) {
    RepeatRig rig;
    if (c.send_info) keyboard_repeat_info(rig.app.input_context, c.rate, c.delay);
    press_key(rig.app.input_context, test::key('x', "x"));
    EXPECT_EQ(rig.typed(), 1u);
    rig.timers.advance(c.before_first);
    EXPECT_EQ(rig.typed(), 1u);
    rig.timers.advance(c.after_first);
    EXPECT_EQ(rig.typed(), c.after_count);
    release_key(rig.app.input_context, test::key('x'));
    rig.timers.advance(1s);
    EXPECT_EQ(rig.typed(), c.after_count);
    // Releasing the key removes its timer, so nothing is left to fire.
    EXPECT_TRUE(rig.timers.timers.empty());
  }
}

// Tab, ISO Left Tab and Escape: pressing one ends the repeat of x and starts none of its own.
TEST(KeyRepeat, TabEscapeAndIsoLeftTabNeverRepeat) {
  for (std::uint32_t sym : {0xFF09u, 0xFE20u, 0xFF1Bu}) {
    RepeatRig rig;
    press_key(rig.app.input_context, test::key('x', "x"));
    press_key(rig.app.input_context, test::key(sym));  // also ends the running repeat
    EXPECT_FALSE(rig.app.input.keyboard.key_repeat);
    EXPECT_TRUE(rig.timers.timers.empty());
  }
}

// The repeated Tab would move focus past field 2 if it acted, so focus staying on 2 shows only the
// first press counted.
TEST(KeyRepeat, CompositorRepeatedTabAndEscapeActOnce) {
  // Key state 2: the compositor repeats by itself.
  RepeatRig rig;
  rig.add_field(2, {"b"});
  press_key(rig.app.input_context, test::key(0xFF09));
  EXPECT_EQ(rig.app.surfaces.main.text_edit.focused, 2u);
  press_key_repeated(rig.app.input_context, test::key(0xFF09));
  press_key_repeated(rig.app.input_context, test::key(0xFF09));
  EXPECT_EQ(rig.app.surfaces.main.text_edit.focused, 2u);

  rig.keys->escape.end_run = false;
  press_key(rig.app.input_context, test::key(0xFF1B));
  press_key_repeated(rig.app.input_context, test::key(0xFF1B));
  EXPECT_EQ(rig.keys->escapes, 1);
}

// Each compositor-repeated BackSpace deletes one character, taking "abc" to "a", and no timer is
// started for them.
TEST(KeyRepeat, CompositorRepeatedEditingKeysActEachTimeWithoutTyping) {
  RepeatRig rig;
  rig.add_field(2, {"abc"});
  rig.focus(2);
  press_key_repeated(rig.app.input_context, test::key(0xFF08));
  press_key_repeated(rig.app.input_context, test::key(0xFF08));
  EXPECT_EQ(current_text(rig.app.surfaces.main, 2), "a");
  EXPECT_TRUE(rig.timers.timers.empty());
}

// Typing "a" then "b" and repeating b at 500 and 533 ms gives "abbb"; releasing a does not stop
// b's repeat.
TEST(KeyRepeat, ASecondKeyTakesOverAndReleasingTheFirstKeepsIt) {
  RepeatRig rig;
  press_key(rig.app.input_context, test::key('a', "a"));
  press_key(rig.app.input_context, test::key('b', "b"));
  release_key(rig.app.input_context, test::key('a'));
  rig.timers.advance(500ms + 33ms);
  EXPECT_EQ(current_text(rig.app.surfaces.main, 1), "abbb");
}

TEST(KeyRepeat, LeaveAndRateZeroStopTheRepeat) {
  {
    RepeatRig rig;
    press_key(rig.app.input_context, test::key('a', "a"));
    keyboard_leave(rig.app.input_context);
    rig.timers.advance(2s);
    EXPECT_EQ(rig.typed(), 1u);
    // Leaving stops the repeat but keyboard_focus is still recorded as the main surface.
    EXPECT_EQ(rig.app.input.keyboard_focus, SurfaceId::main());
  }
  {
    RepeatRig rig;
    keyboard_repeat_info(rig.app.input_context, 30, 200);
    press_key(rig.app.input_context, test::key('a', "a"));
    // A rate of 0 stops the running repeat, and both rate and delay are stored as zero.
    keyboard_repeat_info(rig.app.input_context, 0, 200);
    rig.timers.advance(2s);
    EXPECT_EQ(rig.typed(), 1u);
    EXPECT_EQ(rig.app.input.keyboard.repeat_rate, 0u);
    EXPECT_EQ(rig.app.input.keyboard.repeat_delay, 0u);
  }
}

// A key as the keyboard decodes it: its evdev code and the keysym of the moment.
KeyEvent physical(std::uint32_t code, std::uint32_t sym, std::optional<std::string> text = {}) {
  KeyEvent e = test::key(sym, std::move(text));
  e.raw_code = code;
  return e;
}

// The repeat is tied to the raw key code: releasing code 30 stops it whatever keysym Shift left,
// while code 48 does not stop it even with the same keysym.
TEST(KeyRepeat, ReleasingTheRepeatingKeyStopsItWhateverTheModifiersDid) {
  constexpr std::uint32_t kKeyA = 30, kKeyB = 48;
  struct Case {
    const char* name;
    KeyEvent release;
    bool stops;
  } cases[] = {
      // Shift went up first: the same key now reads "a".
      {"same key, keysym changed by Shift", physical(kKeyA, 'a'), true},
      {"same key, same keysym", physical(kKeyA, 'A'), true},
      {"another key with the repeating keysym", physical(kKeyB, 'A'), false},
      {"another key", physical(kKeyB, 'b'), false},
  };
  for (const auto& c : cases) {
    RepeatRig rig;
    press_key(rig.app.input_context, physical(kKeyA, 'A', "A"));
    release_key(rig.app.input_context, c.release);
    rig.timers.advance(2s);
    if (c.stops)
      EXPECT_EQ(rig.typed(), 1u) << c.name;
    else
      EXPECT_GT(rig.typed(), 1u) << c.name;
    EXPECT_EQ(rig.app.input.keyboard.key_repeat.has_value(), !c.stops) << c.name;
  }
}

// The press moves the caret from 6 to 5 without Shift. The repeats at 500 and 533 ms read Shift
// and extend a selection to 3 while the anchor stays at 5.
TEST(KeyRepeat, RepetitionsUseTheModifiersHeldAtEachTick) {
  RepeatRig rig;
  rig.add_field(2, {"abcdef"});
  rig.focus(2, 6, 6);
  press_key(rig.app.input_context, test::key(0xFF51));  // Left
  rig.app.input.keyboard.shift = true;                  // Shift pressed while Left is held
  rig.timers.advance(500ms + 33ms);
  const auto& te = rig.app.surfaces.main.text_edit;
  EXPECT_EQ(caret_of(te, 2, "abcdef"), 3u);
  EXPECT_EQ(anchor_of(te, 2, "abcdef"), 5u);
}

// The key still types once; only the repeat state is left unset.
TEST(KeyRepeat, ATimerThatCannotBeMadeMeansNoRepeat) {
  RepeatRig rig;
  rig.timers.refuse = true;
  press_key(rig.app.input_context, test::key('a', "a"));
  EXPECT_FALSE(rig.app.input.keyboard.key_repeat);
  EXPECT_EQ(rig.typed(), 1u);
}

}  // namespace
}  // namespace fenra
