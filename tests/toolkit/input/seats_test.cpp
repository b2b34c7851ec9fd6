/*
 * Tests how seat capability changes, new seats, seat removal and naming map onto one shared set of
 * input devices. FakeRequests stands in for the device requests: each request appends "kind@seat"
 * to a log and returns a new distinct pointer, and each drop appends "drop", so tests can check
 * both the order and the number of requests. SeatFixture starts with two seats at indices 0 and 1.
 * Also covered: which locale variable picks the compose table, and which serial counts as the
 * latest input.
 */
#include "input/seat/seats.h"

#include <gtest/gtest.h>

#include "input/serials.h"
#include "input/touch/touch.h"
#include "input_fixture.h"

namespace fenra {
namespace {

using namespace testing_input;

// Device requests that hand out distinct fake objects and log every request.
struct FakeRequests {
  std::vector<std::string> log;
  // The first object handed out is 0x1010; each request adds 0x10, so no two objects share an
  // address.
  std::uintptr_t next = 0x1000;
  template <class T>
  T* make(const std::string& what, wl_seat* seat) {
    // The seat pointer is logged as a number; fake seats are small integers, so a seat made from 1
    // logs as "keyboard@1".
    log.push_back(what + "@" + std::to_string(reinterpret_cast<std::uintptr_t>(seat)));
    return reinterpret_cast<T*>(next += 0x10);
  }
  DeviceRequests requests(bool cursor_manager = true) {
    DeviceRequests r;
    r.get_keyboard = [this](wl_seat* s) { return make<wl_keyboard>("keyboard", s); };
    r.get_pointer = [this](wl_seat* s) { return make<wl_pointer>("pointer", s); };
    r.get_touch = [this](wl_seat* s) { return make<wl_touch>("touch", s); };
    if (cursor_manager)
      r.get_cursor_shape_device = [this](wl_pointer*) {
        return make<wp_cursor_shape_device_v1>("cursor", nullptr);
      };
    r.get_data_device = [this](wl_seat* s) { return make<wl_data_device>("data", s); };
    r.drop = [this](void*) { log.push_back("drop"); };
    return r;
  }
};

// Turns n into a pointer value so that the log shows "@n".
wl_seat* fake_seat(int n) {
  return reinterpret_cast<wl_seat*>(static_cast<std::uintptr_t>(n));
}

struct SeatFixture : Fixture {
  FakeRequests fake;
  DeviceRequests rq = fake.requests();
  SeatFixture() {
    // The second value is the number that on_seat_removed later uses to find a seat; the three
    // false flags start each seat with no capabilities.
    app.input.seats.push_back(SeatState{fake_seat(1), 11, false, false, false, {}});
    app.input.seats.push_back(SeatState{fake_seat(2), 12, false, false, false, {}});
  }
};

TEST(Seats, OneDeviceOfEachKindWhateverTheNumberOfSeats) {
  SeatFixture f;
  on_seat_capabilities(f.app.input_context, 0, kCapKeyboard | kCapPointer, f.rq);
  on_seat_capabilities(f.app.input_context, 1, kCapKeyboard, f.rq);
  // The second seat's keyboard is not requested, because one keyboard already exists; a pointer
  // also brings one cursor shape device.
  EXPECT_EQ(f.fake.log, (std::vector<std::string>{"keyboard@1", "pointer@1", "cursor@0"}));
  ASSERT_TRUE(f.app.input.devices.keyboard);
  // The second seat withdrawing its keyboard drops the one the first seat supplied.
  on_seat_capabilities(f.app.input_context, 1, 0, f.rq);
  EXPECT_FALSE(f.app.input.devices.keyboard);
  EXPECT_EQ(f.fake.log.back(), "drop");
  // Nothing changes when the bits are the same.
  auto before = f.fake.log.size();
  on_seat_capabilities(f.app.input_context, 0, kCapKeyboard | kCapPointer, f.rq);
  EXPECT_EQ(f.fake.log.size(), before);
  // Seat 0 still lists a keyboard, but because its bits did not change, nothing is requested
  // again.
  EXPECT_FALSE(f.app.input.devices.keyboard);
}

TEST(Seats, ANewPointerReplacesTheCursorShapeDeviceWhenItComes) {
  SeatFixture f;
  on_seat_capabilities(f.app.input_context, 0, kCapPointer, f.rq);
  auto* first = f.app.input.devices.cursor_shape_device;
  on_seat_capabilities(f.app.input_context, 0, 0, f.rq);
  EXPECT_FALSE(f.app.input.devices.pointer);
  // Losing the pointer drops only the pointer; the cursor shape device outlives it.
  EXPECT_EQ(f.app.input.devices.cursor_shape_device, first);  // kept across the gap
  on_seat_capabilities(f.app.input_context, 0, kCapPointer, f.rq);
  EXPECT_NE(f.app.input.devices.cursor_shape_device, first);
  // Removal logs one drop for the pointer. On return, the new cursor device is requested before
  // the old one is dropped, which gives the last "drop".
  EXPECT_EQ(f.fake.log, (std::vector<std::string>{"pointer@1", "cursor@0", "drop", "pointer@1",
                                                  "cursor@0", "drop"}));
}

TEST(Seats, TouchWithdrawnOrReturningClearsStrandedTouchStateWithOneLine) {
  struct Case {
    bool finger_down;
    const char* removed_line;
  };
  const std::string removed =
      "[fenra] touch capability removed mid-gesture — reset stale touch state\n";
  const std::string readded =
      "[fenra] touch capability re-added — cleared touch state stranded across the gap\n";
  // Both iterations cover removal and return; only the first has a finger down when touch is
  // removed.
  for (bool finger : {true, false}) {
    SeatFixture f;
    f.app.surfaces.main.hit_regions = {region(1, {0, 0, 100, 100}, tap("a", "", "drag"))};
    on_seat_capabilities(f.app.input_context, 0, kCapTouch, f.rq);
    if (finger)
      touch_frame(f.app.input_context, {{TouchEvent::Down{3, SurfaceId::main(), 10, 10, 1}}});
    ::testing::internal::CaptureStderr();
    on_seat_capabilities(f.app.input_context, 0, 0, f.rq);
    // The removal line is printed only when a touch was in progress, and then the primary touch is
    // cleared.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), finger ? removed : "");
    EXPECT_FALSE(f.app.input.devices.touch);
    EXPECT_FALSE(f.app.surfaces.main.primary_touch);
    // Touch events handled in the gap leave state behind; the return clears it first.
    touch_frame(f.app.input_context, {{TouchEvent::Down{4, SurfaceId::main(), 10, 10, 2}}});
    ::testing::internal::CaptureStderr();
    on_seat_capabilities(f.app.input_context, 0, kCapTouch, f.rq);
    // The touch Down handled in the gap leaves a point behind in both iterations, so the return
    // always prints its line and empties touch_points.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), readded);
    EXPECT_TRUE(f.app.input.devices.touch);
    EXPECT_TRUE(f.app.input.touch_points.empty());
  }
}

TEST(Seats, OnlyTheFirstSeatAnnouncedWhileRunningGetsTheDataDevice) {
  SeatFixture f;
  // The data device is only requested while a data device manager global is set; any non-null
  // value serves, since the fake requests do not touch it.
  f.app.globals.data_device_manager = reinterpret_cast<wl_data_device_manager*>(0x99);
  on_new_seat(f.app.input_context, fake_seat(3), 13, f.rq);
  on_new_seat(f.app.input_context, fake_seat(4), 14, f.rq);
  // Seat 3 is the first announced while running and gets the data device; seat 4 gets none.
  EXPECT_EQ(f.fake.log, std::vector<std::string>{"data@3"});
  EXPECT_EQ(f.app.input.seats.size(), 4u);
  on_seat_removed(f.app.input, 13);
  EXPECT_EQ(f.app.input.seats.size(), 3u);
  EXPECT_TRUE(f.app.clipboard.device);  // stays with the run
  // Seats are named by index into the seat list, here the first fixture seat.
  on_seat_name(f.app.input, 0, "seat0");
  EXPECT_EQ(f.app.input.seats[0].name, "seat0");
}

TEST(Seats, ComposeTablesFollowTheLocaleVariablesInOrder) {
  struct Case {
    const char *all, *ctype, *lang, *expected;
  };
  // Order is LC_ALL, then LC_CTYPE, then LANG, and an empty value counts as unset: "" in LC_ALL
  // falls through to LC_CTYPE, and "" with two nulls gives "C".
  for (auto c : std::vector<Case>{{"de_DE.UTF-8", "fr_FR.UTF-8", "C", "de_DE.UTF-8"},
                                  {"", "fr_FR.UTF-8", "en_US.UTF-8", "fr_FR.UTF-8"},
                                  {nullptr, nullptr, "fi_FI.UTF-8", "fi_FI.UTF-8"},
                                  {nullptr, "", nullptr, "C"}}) {
    // Any name other than LC_ALL or LC_CTYPE is answered with the case's LANG value.
    auto env = [&](const char* n) -> const char* {
      std::string name = n;
      return name == "LC_ALL" ? c.all : name == "LC_CTYPE" ? c.ctype : c.lang;
    };
    EXPECT_EQ(compose_locale(env), c.expected);
  }
}

TEST(Seats, RequestsTakeTheLatestSerialOfAnyInputKind) {
  Fixture f;
  // With no serial recorded, the latest serial is absent instead of zero.
  EXPECT_FALSE(latest_input_serial(f.app.input));
  record_serial(f.app.input, SerialKind::PointerButton, 10);
  record_serial(f.app.input, SerialKind::Key, 14);
  EXPECT_EQ(latest_input_serial(f.app.input), 14u);
  EXPECT_EQ(f.app.input.serials.pointer_button, 10u);
  record_serial(f.app.input, SerialKind::Touch, 15);
  EXPECT_EQ(latest_input_serial(f.app.input), 15u);
  // Recording a newer serial of another kind leaves each kind's own stored value untouched.
  EXPECT_EQ(f.app.input.serials.key, 14u);
}

}  // namespace
}  // namespace fenra
