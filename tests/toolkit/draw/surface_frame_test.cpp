// Full and partial frames, their damage, dropped frames and animation pacing, with a presenter
// that records what would go to the compositor.
#include <gtest/gtest.h>

#include <cstring>

#include "software_render/software_canvas.h"
#include "draw/surface.h"
#include "app_state/app_data.h"
#include "surfaces/render_frame.h"
#include "toolkit/draw/scene_trees.h"

namespace fenra {
namespace {

class RecordingPresenter : public FramePresenter {
 public:
  bool fail = false;
  std::vector<std::uint8_t> buffer;
  std::vector<std::vector<Rect>> presented;

  std::optional<Buffer> acquire(std::uint32_t w, std::uint32_t h) override {
    if (fail) return std::nullopt;
    buffer.assign(std::size_t(w) * h * 4, 0xAB);
    return Buffer{std::span<std::uint8_t>(buffer), nullptr};
  }
  void present(const std::vector<Rect>& damage, std::uint32_t, std::uint32_t) override {
    presented.push_back(damage);
  }
};

Element fixed_button(float x, float y, float w, float h, int msg) {
  Element::Button b;
  b.content = std::string("B");
  b.width = Length::px(w);
  b.height = Length::px(h);
  b.message = Message::of(msg);
  Element::StackSlot s;
  s.child = Element(b);
  s.frame = Element::SlotFrame{x, y, w, h};
  Element::Stack st;
  st.children.push_back(std::move(s));
  return Element(std::move(st));
}

// Two labelled buttons (indexes 0 and 1) and a slider (index 2) at fixed places.
Element two_buttons_and_slider(float shift = 0) {
  Element::Stack st;
  auto slot = [&](Element e, Element::SlotFrame f) {
    Element::StackSlot s;
    s.child = std::move(e);
    s.frame = f;
    st.children.push_back(std::move(s));
  };
  Element::Button a;
  a.content = std::string("A");
  a.message = Message::of(1);
  slot(Element(a), {10.3f + shift, 10, 60, 30});
  Element::Button b = a;
  slot(Element(b), {100, 10, 60, 30});
  Element::Slider sl;
  slot(Element(sl), {10, 60, 180, 30});
  return Element(std::move(st));
}

class SurfaceFrames : public ::testing::Test {
 protected:
  void SetUp() override { scenes::use_builtin_theme(); }
  void TearDown() override { reset_active_theme_for_tests(); }

  SurfaceFrameInput input(bool force_full) {
    SurfaceFrameInput in;
    in.width = 400;
    in.height = 200;
    in.force_full = force_full;
    in.clear = Color{1, 1, 1, 1};
    in.fallback_theme = false;
    return in;
  }

  FrameResult frame(const Element& e, bool force_full) {
    return draw_surface(input(force_full), canvas, record, e, presenter);
  }

  std::shared_ptr<Canvas> canvas;
  FrameRecord record;
  RecordingPresenter presenter;
};

TEST_F(SurfaceFrames, FirstFrameIsFullAndDamagesTheWholeBuffer) {
  auto r = frame(two_buttons_and_slider(), true);
  EXPECT_EQ(r.outcome, FrameOutcome::Full);
  ASSERT_EQ(presenter.presented.size(), 1u);
  EXPECT_TRUE(presenter.presented[0].empty());
  EXPECT_EQ(record.hit_regions.size(), 3u);
  // The shared-memory copy carries the frame's pixels, not what the buffer held before.
  EXPECT_NE(presenter.buffer[0], 0xAB);
}

// Two buffers handed out in turn, as a pool does while the compositor holds the other one.
class AlternatingPresenter : public FramePresenter {
 public:
  std::vector<std::uint8_t> buffers[2];
  int next = 0, last = 0;
  std::optional<Buffer> acquire(std::uint32_t w, std::uint32_t h) override {
    last = next;
    next ^= 1;
    auto& b = buffers[last];
    if (b.size() != std::size_t(w) * h * 4) b.assign(std::size_t(w) * h * 4, 0x5A);
    return Buffer{std::span<std::uint8_t>(b), &b};
  }
  std::optional<std::span<const std::uint8_t>> bytes_of(const void* key) override {
    for (auto& b : buffers)
      if (key == &b) return std::span<const std::uint8_t>(b);
    return std::nullopt;
  }
  void present(const std::vector<Rect>&, std::uint32_t, std::uint32_t) override {}
};

// The pixels of a full frame of `e` with `hovered`, drawn afresh with the same pixel format.
std::vector<std::uint8_t> fresh_full_frame(SurfaceFrameInput in, const Element& e,
                                           std::optional<std::uint64_t> hovered) {
  std::shared_ptr<Canvas> c;
  FrameRecord r;
  r.hovered = hovered;
  RecordingPresenter p;
  in.force_full = true;
  draw_surface(in, c, r, e, p);
  return p.buffer;
}

std::size_t differing_pixels(const std::vector<std::uint8_t>& a,
                             const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size()) / 4;
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < a.size(); i += 4) n += std::memcmp(&a[i], &b[i], 4) != 0;
  return n;
}

// Three rows in a column whose hover shows, as the home page's rows do.
Element three_rows() {
  Element::Column column;
  column.spacing = Length::px(4);
  column.padding = Length::px(8);
  for (int i = 0; i < 3; ++i)
    column.children.push_back(scenes::list_item("Row " + std::to_string(i), "Subtitle text"));
  return Element(std::move(column));
}

TEST_F(SurfaceFrames, ReusedBuffersEndUpHoldingTheWholeCurrentFrame) {
  // Both pixel formats: ABGR8888 drawn straight into the buffers, ARGB8888 copied over.
  for (bool swap : {false, true}) {
    AlternatingPresenter alt;
    canvas.reset();
    record = FrameRecord{};
    auto in = input(true);
    in.height = 600;  // two rows' damage stays under half the buffer: partial frames
    in.swap_red_blue = swap;
    const auto e = three_rows();
    draw_surface(in, canvas, record, e, alt);
    EXPECT_EQ(static_cast<SoftwareCanvas&>(*canvas).owns_pixels(), swap);
    std::vector<std::uint64_t> rows;
    for (const auto& r : record.hit_regions) rows.push_back(r.widget_index);
    ASSERT_EQ(rows.size(), 3u);
    // The hover must show, or a buffer left with an old row lit could not be told apart.
    ASSERT_NE(fresh_full_frame(in, e, rows[0]), fresh_full_frame(in, e, rows[1]));
    in.force_full = false;
    // Across the three rows and back: each buffer is handed out every other frame, so it
    // holds the frame before last when it comes back.
    for (std::size_t i : {0, 1, 2, 1, 0, 2}) {
      record.hovered = rows[i];
      EXPECT_EQ(draw_surface(in, canvas, record, e, alt).outcome, FrameOutcome::Partial);
      ASSERT_EQ(differing_pixels(alt.buffers[alt.last], fresh_full_frame(in, e, rows[i])), 0u)
          << "after hovering row " << i << (swap ? " (copied)" : " (drawn in place)");
    }
  }
}

TEST_F(SurfaceFrames, DrawnInPlaceAPartialFrameIntoABufferWithNoKnownFrameIsFull) {
  // A presenter that cannot show the last frame's buffer: nothing to bring a new buffer up to
  // date from, so the frame is drawn whole.
  class Forgetful : public AlternatingPresenter {
   public:
    std::optional<std::span<const std::uint8_t>> bytes_of(const void*) override {
      return std::nullopt;
    }
  } alt;
  auto in = input(true);
  in.swap_red_blue = false;
  auto e = two_buttons_and_slider();
  draw_surface(in, canvas, record, e, alt);
  in.force_full = false;
  record.hovered = 0;
  EXPECT_EQ(draw_surface(in, canvas, record, e, alt).outcome, FrameOutcome::Full);
  EXPECT_EQ(alt.buffers[alt.last], fresh_full_frame(in, e, 0));
}

TEST_F(SurfaceFrames, PartialFramesLeaveTheSamePixelsAsFullOnes) {
  auto page = scenes::settings_page(20);
  auto in = input(true);
  in.width = 412;
  in.height = 700;
  std::shared_ptr<Canvas> full_canvas;
  FrameRecord full_record;
  record.caches.scroll_offsets[1] = {0, 30};
  full_record.caches.scroll_offsets[1] = {0, 30};
  // Two full frames each, so that the anchored element has found its anchor in both.
  for (int i = 0; i < 2; ++i) {
    draw_surface(in, canvas, record, page, presenter);
    draw_surface(in, full_canvas, full_record, page, presenter);
  }
  in.force_full = false;
  for (std::uint64_t h : {2, 3, 9}) {
    record.hovered = h;
    EXPECT_EQ(draw_surface(in, canvas, record, page, presenter).outcome, FrameOutcome::Partial);
    full_record.hovered = h;
    auto forced = in;
    forced.force_full = true;
    draw_surface(forced, full_canvas, full_record, page, presenter);
    const auto& a = static_cast<SoftwareCanvas&>(*canvas).pixels();
    const auto& b = static_cast<SoftwareCanvas&>(*full_canvas).pixels();
    std::size_t diff = 0, first = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i] && diff++ == 0) first = i;
    ASSERT_EQ(diff, 0u) << "hovering " << h << " first at " << (first / 4) % 412 << ","
                        << (first / 4) / 412 << " " << int(a[first]) << " vs " << int(b[first]);
  }
}

TEST_F(SurfaceFrames, HoverMovingBetweenButtonsRepaintsOnlyTheirHitRectangles) {
  frame(two_buttons_and_slider(), true);
  record.hovered = 0;
  frame(two_buttons_and_slider(), false);
  record.hovered = 1;
  auto r = frame(two_buttons_and_slider(), false);
  EXPECT_EQ(r.outcome, FrameOutcome::Partial);
  // Hit rectangles grow by 7.5 px and are rounded outwards to whole pixels.
  std::vector<Rect> expected{{2, 2, 76, 46}, {92, 2, 76, 46}};
  EXPECT_EQ(r.damage, expected);
  EXPECT_EQ(presenter.presented.back(), expected);
  EXPECT_EQ(record.drawn_hovered, std::optional<std::uint64_t>(1));
}

TEST_F(SurfaceFrames, FeedbackCoveringHalfTheBufferDrawsAFullFrame) {
  Element big = fixed_button(0, 0, 390, 190, 1);
  frame(big, true);
  record.hovered = 0;
  EXPECT_EQ(frame(big, false).outcome, FrameOutcome::Full);
}

TEST_F(SurfaceFrames, HoverOntoASliderGivesNoPartialRectangle) {
  frame(two_buttons_and_slider(), true);
  record.hovered = 2;
  auto r = frame(two_buttons_and_slider(), false);
  EXPECT_EQ(r.outcome, FrameOutcome::Full);
  // Nothing moved: the full frame reports the slider's hit rectangle (as drawn before and now)
  // grown by 1.
  std::vector<Rect> expected{{7, 57, 186, 36}, {7, 57, 186, 36}};
  EXPECT_EQ(r.damage, expected);
}

TEST_F(SurfaceFrames, FullFrameDamagesEverythingOnceARegionMoves) {
  frame(two_buttons_and_slider(), true);
  record.hovered = 1;
  frame(two_buttons_and_slider(), false);
  // Same state and no region moved by more than half a pixel: only the hovered widget is
  // reported (as last drawn and as now, before and after), grown by 1.
  auto still = frame(two_buttons_and_slider(0.4f), false);
  EXPECT_EQ(still.outcome, FrameOutcome::Full);
  EXPECT_EQ(still.damage, std::vector<Rect>(4, Rect{91.5f, 1.5f, 77, 47}));
  auto moved = frame(two_buttons_and_slider(1.0f), false);
  EXPECT_TRUE(moved.damage.empty());
}

TEST_F(SurfaceFrames, AFrameWithoutABufferIsDroppedAndKeepsTheLastDrawnState) {
  frame(two_buttons_and_slider(), true);
  record.hovered = 0;
  presenter.fail = true;
  auto r = frame(two_buttons_and_slider(), false);
  EXPECT_EQ(r.outcome, FrameOutcome::Dropped);
  EXPECT_EQ(record.drawn_hovered, std::nullopt);
  EXPECT_EQ(presenter.presented.size(), 1u);
}

TEST_F(SurfaceFrames, AnOpenContextMenuIsDrawnOverTheTree) {
  auto in = input(true);
  in.clear = Color{1, 0, 0, 1};
  ContextMenu menu;
  menu.position = {20, 10};
  menu.size = {180, 176};
  menu.can_paste = true;  // paste, the lit row
  in.context_menu = menu;
  draw_surface(in, canvas, record, Element(), presenter);
  const auto* p =
      &static_cast<SoftwareCanvas&>(*canvas).pixels()[(std::size_t(100) * 400 + 190) * 4];
  const Color alt = active_palette().surface_alt;
  EXPECT_NEAR(p[0], alt.r * 255, 1);
  EXPECT_NEAR(p[1], alt.g * 255, 1);
}

TEST_F(SurfaceFrames, ASurfaceWithoutWidthIsNeverDrawn) {
  auto in = input(true);
  in.width = 0;
  EXPECT_EQ(draw_surface(in, canvas, record, Element(), presenter).outcome,
            FrameOutcome::NotDrawable);
  EXPECT_TRUE(presenter.presented.empty());
}

TEST_F(SurfaceFrames, ATransparentSurfaceStartsEachFullFrameClear) {
  auto in = input(true);
  in.clear = Color{0, 0, 0, 0};
  in.swap_red_blue = false;
  draw_surface(in, canvas, record, Element(), presenter);
  EXPECT_TRUE(std::all_of(presenter.buffer.begin(), presenter.buffer.end(),
                          [](std::uint8_t b) { return b == 0; }));
}

// Stands for the shared-memory pool: a new buffer holds zeros, a buffer handed out before holds
// whatever its last frame left, and the presenter can fill a new buffer with one pixel on its
// own.
class FillingPresenter : public FramePresenter {
 public:
  explicit FillingPresenter(bool can_fill) : can_fill_(can_fill) {}
  std::vector<std::uint8_t> buffer;
  std::vector<std::uint32_t> fills;

  std::optional<Buffer> acquire(std::uint32_t w, std::uint32_t h) override {
    fresh_ = buffer.size() != std::size_t{w} * h * 4;
    if (fresh_) buffer.assign(std::size_t{w} * h * 4, can_fill_ ? 0 : 0xAB);
    return Buffer{std::span<std::uint8_t>(buffer), &buffer};
  }
  bool fill_new(const Buffer& b, std::uint32_t pixel) override {
    if (!can_fill_ || !fresh_ || b.key != &buffer) return false;
    if (pixel == 0) return true;
    fills.push_back(pixel);
    for (std::size_t i = 0; i < buffer.size(); i += 4) std::memcpy(&buffer[i], &pixel, 4);
    return true;
  }
  void present(const std::vector<Rect>&, std::uint32_t, std::uint32_t) override {}

 private:
  bool can_fill_;
  bool fresh_ = false;
};

// A frame drawn straight into a new buffer leaves its clear to the presenter, which fills the
// buffer without the drawing writing a pixel of it; what the frame shows is the same as after a
// clear of the whole buffer, for any clear colour and whatever the frame draws.
TEST_F(SurfaceFrames, ANewBufferFilledByThePresenterShowsWhatAClearedOneShows) {
  const Color clears[] = {{1, 1, 1, 1},         {0.96f, 0.96f, 0.97f, 1}, {0.2f, 0.3f, 0.9f, 0.5f},
                          {0, 0, 0, 0},         {0.5f, 0.5f, 0.5f, -1},   {2, 0, 0, 1},
                          {0.1f, 0.9f, 0.4f, 1}};
  const Element scenes_drawn[] = {Element(), scenes::settings_page(), two_buttons_and_slider(),
                                  fixed_button(10, 10, 380, 180, 1)};
  for (const Color& clear : clears) {
    for (const Element& scene : scenes_drawn) {
      SCOPED_TRACE(std::to_string(clear.r) + " " + std::to_string(clear.a));
      auto in = input(true);
      in.clear = clear;
      in.swap_red_blue = false;
      // The clearing presenter's buffer starts as garbage: the clear must cover all of it.
      FillingPresenter filling(true), clearing(false);
      std::shared_ptr<Canvas> filled_canvas, cleared_canvas;
      FrameRecord filled_record, cleared_record;
      ASSERT_EQ(draw_surface(in, filled_canvas, filled_record, scene, filling).outcome,
                FrameOutcome::Full);
      ASSERT_EQ(draw_surface(in, cleared_canvas, cleared_record, scene, clearing).outcome,
                FrameOutcome::Full);
      EXPECT_TRUE(filling.buffer == clearing.buffer);
      // Only a colour other than the zeros the new buffer holds is filled in.
      std::uint32_t pixel = 0;
      if (!(clear.a <= 0)) std::memcpy(&pixel, premultiplied_bytes(clear, 1).data(), 4);
      EXPECT_EQ(filling.fills,
                pixel ? std::vector<std::uint32_t>{pixel} : std::vector<std::uint32_t>{});

      // The same buffer again holds the last frame, not one colour: the frame clears it itself.
      in.clear = Color{0.3f, 0.6f, 0.2f, 1};
      draw_surface(in, filled_canvas, filled_record, scene, filling);
      draw_surface(in, cleared_canvas, cleared_record, scene, clearing);
      EXPECT_TRUE(filling.buffer == clearing.buffer);
      EXPECT_EQ(filling.fills.size(), pixel ? 1u : 0u);
    }
  }
}

TEST_F(SurfaceFrames, DebugOutlinesAreDrawnOnFullFramesOnly) {
  auto in = input(true);
  in.debug = true;
  Element e = fixed_button(20, 20, 60, 40, 1);
  draw_surface(in, canvas, record, e, presenter);
  auto* sw = static_cast<SoftwareCanvas*>(canvas.get());
  const auto* p = &sw->pixels()[(std::size_t(40) * 400 + 20) * 4];
  EXPECT_GT(int(p[0]), int(p[1]) + 100);  // red outline on the button's left edge
}

TEST_F(SurfaceFrames, ADroppedFrameLeavesTheSurfaceDueAndNotWaiting) {
  AppData app;
  app.surfaces.main.width = 100;
  app.surfaces.main.height = 50;
  app.surfaces.main.configured = true;
  app.surfaces.main.needs_redraw = true;
  app.surfaces.main.frame_pending = false;
  app.root = Element();
  app.own_overlays.wanted.emplace();
  ::testing::internal::CaptureStderr();
  render_frame(app.surfaces, app.root, app.own_overlays.wanted);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(app.surfaces.main.needs_redraw);
  EXPECT_FALSE(app.surfaces.main.frame_pending);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("[fenra event_loop] frame of "), std::string::npos) << err;
}

// The loop builds the main view and the wanted overlays before every frame pass; a pass
// without them is a broken loop, not an empty window.
TEST(FramePassDeathTest, APassWithoutTheViewOrTheWantedOverlaysStops) {
  AppData app;
  EXPECT_DEATH(render_frame(app.surfaces, app.root, app.own_overlays.wanted),
               "view cache populated");
  app.root = Element();
  EXPECT_DEATH(render_frame(app.surfaces, app.root, app.own_overlays.wanted),
               "overlays cache populated");
}

TEST(ShmFormat, UsesAbgrWhenAdvertisedElseArgbWithRedAndBlueSwapped) {
  EXPECT_EQ(choose_shm_format({0, 1, kShmFormatAbgr8888}),
            std::make_pair(kShmFormatAbgr8888, false));
  EXPECT_EQ(choose_shm_format({0, 1}), std::make_pair(kShmFormatArgb8888, true));
}

TEST(FrameCallbacks, SoftwareFramesComeAtMostEvery33Milliseconds) {
  auto t0 = MonoClock::now();
  FrameClock clock = FrameClock::create(t0);
  std::vector<std::string> warnings;
  auto warn = [&](std::string_view l) { warnings.emplace_back(l); };
  using std::chrono::milliseconds;
  EXPECT_EQ(main_frame_done(clock, true, true, t0, false, warn), FrameDoneAction::Draw);
  EXPECT_EQ(main_frame_done(clock, true, true, t0 + milliseconds(16), false, warn),
            FrameDoneAction::WaitAgain);
  EXPECT_EQ(main_frame_done(clock, true, true, t0 + milliseconds(33), false, warn),
            FrameDoneAction::Draw);
  // The GPU renderer draws at every callback.
  EXPECT_EQ(main_frame_done(clock, true, false, t0 + milliseconds(34), false, warn),
            FrameDoneAction::Draw);
  EXPECT_EQ(main_frame_done(clock, false, true, t0 + milliseconds(40), false, warn),
            FrameDoneAction::Idle);
  EXPECT_FALSE(clock.animation_start.has_value());
  EXPECT_TRUE(warnings.empty());
}

TEST(FrameCallbacks, LongSoftwareAnimationWarnsOncePerAnimation) {
  auto t0 = MonoClock::now();
  FrameClock clock = FrameClock::create(t0);
  std::vector<std::string> warnings;
  auto warn = [&](std::string_view l) { warnings.emplace_back(l); };
  using std::chrono::seconds;
  main_frame_done(clock, true, true, t0, true, warn);
  main_frame_done(clock, true, true, t0 + seconds(3), true, warn);
  main_frame_done(clock, true, true, t0 + seconds(4), true, warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("continuous animation on the software renderer"), std::string::npos);
  main_frame_done(clock, true, true, t0 + seconds(11), true, warn);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[1].find("has stayed true for 10s"), std::string::npos);
}

}  // namespace
}  // namespace fenra
