// Pure rules of the runtime: bindings, start-up texts, regions, cursors, MIME choice, words.
#include <gtest/gtest.h>

#include "run/init_error.h"
#include "run/run_loop.h"
#include "clipboard/clipboard_mime.h"
#include "input/pointer/cursor_shape.h"
#include "surfaces/globals.h"
#include "surfaces/input_region.h"
#include "surfaces/redraw_request.h"
#include "surfaces/surface_id.h"
#include "text/word_bounds.h"

namespace fenra {
namespace {

// choose_binding takes a global's name, a minimum version and a maximum version. The compositor is
// advertised at 7 against a maximum of 6, so it binds at 6. A name nobody advertised gives
// NotPresent. xdg_wm_base is advertised at 1 against a minimum of 2, so it gives
// UnsupportedVersion.
TEST(GlobalBinding, ClampsToTheMaximumAndRefusesMissingOrTooOld) {
  std::vector<AdvertisedGlobal> g = {
      {"wl_compositor", 7, 1}, {"wl_shm", 1, 2}, {"xdg_wm_base", 1, 3}};
  EXPECT_EQ(choose_binding(g, "wl_compositor", 1, 6)->version, 6u);
  EXPECT_EQ(choose_binding(g, "wl_shm", 1, 1)->version, 1u);
  EXPECT_EQ(choose_binding(g, "wl_seat", 1, 10).error(), BindError::NotPresent);
  EXPECT_EQ(choose_binding(g, "xdg_wm_base", 2, 6).error(), BindError::UnsupportedVersion);
}

TEST(StartupError, DisplayTexts) {
  EXPECT_EQ((InitError{InitError::Protocol{"xdg_wm_base", "NotPresent"}}).display(),
            "Wayland protocol `xdg_wm_base` unavailable: NotPresent");
  EXPECT_EQ((InitError{InitError::Connect{"x"}}).display(), "Wayland connection failed: x");
  EXPECT_EQ((InitError{InitError::Registry{"x"}}).display(), "Wayland registry init failed: x");
  EXPECT_EQ((InitError{InitError::EventLoopSetup{"signal pipe2: x"}}).display(),
            "event-loop setup failed: signal pipe2: x");
}

// Each coordinate is divided by the scale, and halves round away from zero: 11 / 2 = 5.5 gives 6
// and 41 / 2 = 20.5 gives 21. At scale 3, 4.5 becomes 1.5 and so 2, while 1 becomes 0.33 and so 0.
// A scale of 0 leaves the rectangle as given instead of dividing by it.
TEST(InputRegion, RectanglesAreDividedByScaleAndRoundedHalfAwayFromZero) {
  EXPECT_EQ(region_rects({{10, 11, 100, 41}}, 2), (std::vector<RegionRect>{{5, 6, 50, 21}}));
  EXPECT_EQ(region_rects({{10, 11, 100, 41}}, 0), (std::vector<RegionRect>{{10, 11, 100, 41}}));
  EXPECT_EQ(region_rects({{3, 4.5f, 9, 1}}, 3), (std::vector<RegionRect>{{1, 2, 3, 0}}));
  EXPECT_TRUE(region_rects({}, 2).empty());
}

// The points are in buffer pixels, while the size passed is logical and comes with the scale. At
// scale 2 the point 1599 is 799.5 logical, on the right edge of the 800-wide window, and 13 at
// scale 2 already falls outside the band.
TEST(CursorShape, EdgeBandsOfTheMainWindow) {
  struct Case {
    float x, y;
    std::int32_t scale;
    std::optional<std::uint8_t> shape;
  };
  // 800 x 600 logical.
  const Case cases[] = {
      {6, 6, 2, 20},        // 3 logical pixels from the top-left corner at scale 2: nw_resize
      {1599, 2, 2, 19},     // ne
      {2, 1199, 2, 23},     // sw
      {1599, 1199, 2, 22},  // se
      {800, 1199, 2, 21},   // s
      {800, 2, 2, 18},      // n
      {2, 600, 2, 24},      // w
      {1599, 600, 2, 17},   // e
      {13, 600, 2, std::nullopt},  // just outside the 12-pixel band
      {400, 300, 1, std::nullopt},
  };
  // The streamed point tells which case failed, since all of them share one line.
  for (const auto& c : cases)
    EXPECT_EQ(edge_cursor(c.x, c.y, 800, 600, c.scale), c.shape) << c.x << "," << c.y;
}

// choose_cursor looks up the hit region whose widget_index equals hovered_key. A region with no
// cursor set gives 0, and one with cursor 4 gives 4. An active drag replaces the region's cursor
// with 16 in the middle of the main window. At x = 2, inside the west band, the edge code 24 (the
// same as the w case above) still wins.
TEST(CursorShape, DragShowsGrabbingExceptInEdgeBands) {
  SurfaceState s;
  s.width = 800;
  s.height = 600;
  HitRegion plain;
  plain.widget_index = 6;
  HitRegion r;
  r.widget_index = 7;
  r.cursor = 4;
  s.hit_regions = {plain, r};
  s.hovered_key = 6;
  EXPECT_EQ(choose_cursor(s, true, 400, 300), 0);  // the default cursor is the arrow
  s.hovered_key = 7;
  EXPECT_EQ(choose_cursor(s, true, 400, 300), 4);
  s.press.drag_active = true;
  EXPECT_EQ(choose_cursor(s, true, 400, 300), 16);
  EXPECT_EQ(choose_cursor(s, true, 2, 300), 24);
  EXPECT_EQ(choose_cursor(s, false, 2, 300), 16);  // overlays never show edge cursors
}

// A list of ids limits the redraw to the surfaces it names, and std::nullopt marks every surface,
// the main one included. The flags are checked only after apply_surface_effects has run on the
// marks.
TEST(RedrawRequests, AListNamingOnlyAnOverlayLeavesTheMainSurfaceAlone) {
  AppData app;
  app.surfaces.main_dirty = false;
  app.own_overlays.dirty = false;
  app.surfaces.overlays.emplace(OverlayId{3}, SurfaceState{});
  mark_for_redraw(app.surfaces, std::vector<SurfaceId>{SurfaceId::overlay(OverlayId{3})});
  apply_surface_effects(app);
  EXPECT_FALSE(app.surfaces.main_dirty);
  EXPECT_FALSE(app.surfaces.main.needs_redraw);
  EXPECT_TRUE(app.own_overlays.dirty);
  EXPECT_TRUE(app.surfaces.overlays.at(OverlayId{3}).needs_redraw);
  mark_for_redraw(app.surfaces, std::nullopt);
  apply_surface_effects(app);
  EXPECT_TRUE(app.surfaces.main_dirty);
  EXPECT_TRUE(app.surfaces.main.needs_redraw);
}

// std::nullopt stands for every surface, so merging any list with it stays std::nullopt. Two lists
// merge into their union in first-seen order: a's main comes first, then overlay 1, and b's main
// is dropped as a duplicate.
TEST(RedrawRequests, MergingWithEverythingGivesEverything) {
  std::vector<SurfaceId> a = {SurfaceId::main()};
  std::vector<SurfaceId> b = {SurfaceId::overlay(OverlayId{1}), SurfaceId::main()};
  EXPECT_EQ(merge_id_lists(a, std::nullopt), std::nullopt);
  EXPECT_EQ(merge_id_lists(a, b),
            (std::vector<SurfaceId>{SurfaceId::main(), SurfaceId::overlay(OverlayId{1})}));
}

// The preference runs text/plain;charset=utf-8, then text/plain, then UTF8_STRING, whatever order
// the offer lists them in. Names match byte for byte, so the upper-case charset spelling is
// refused just like text/html or an empty offer.
TEST(ClipboardMime, PreferenceOrderDecidesByteExact) {
  using V = std::vector<std::string>;
  EXPECT_EQ(preferred_text_mime(V{"UTF8_STRING", "text/plain"}), "text/plain");
  EXPECT_EQ(preferred_text_mime(V{"text/plain", "text/plain;charset=utf-8"}),
            "text/plain;charset=utf-8");
  EXPECT_EQ(preferred_text_mime(V{"UTF8_STRING"}), "UTF8_STRING");
  EXPECT_EQ(preferred_text_mime(V{"text/plain;charset=UTF-8"}), std::nullopt);
  EXPECT_EQ(preferred_text_mime(V{"text/html"}), std::nullopt);
  EXPECT_EQ(preferred_text_mime(V{}), std::nullopt);
}

// Offsets and bounds are byte offsets into UTF-8 text, with an exclusive end. An offset at the end
// of a word, such as 5 in "hello world", belongs to that word. Offset 2 in "a, b", after the comma
// and on the blank, gives an empty range there. Multi-byte letters count as word characters, and
// an offset past the end is clamped: 99 in "abc" gives 0..3.
TEST(WordBounds, AlphabeticNumericAndUnderscoreFormWords) {
  struct Case {
    const char* text;
    std::size_t offset, start, end;
  };
  const Case cases[] = {
      {"hello world", 2, 0, 5},
      {"hello world", 5, 0, 5},
      {"hello world", 6, 6, 11},
      {"foo_bar2", 4, 0, 8},
      {"a, b", 2, 2, 2},
      {"\xc3\xa9t\xc3\xa9", 2, 0, 5},
      // The Hindi word for book, then a blank: its vowel signs belong to the word.
      {"\xe0\xa4\x95\xe0\xa4\xbf\xe0\xa4\xa4\xe0\xa4\xbe\xe0\xa4\xac x", 3, 0, 15},
      {"x\xc2\xbd", 1, 0, 3},  // a fraction sign is numeric
      {"", 3, 0, 0},
      {"abc", 99, 0, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(word_bounds_at(c.text, c.offset), std::make_pair(c.start, c.end)) << c.text;
}

// The pretty form puts the value on its own line, indented by four spaces and followed by a comma.
TEST(OverlayIdDebug, StandardAndPrettyForms) {
  EXPECT_EQ(debug_string(OverlayId{3}), "OverlayId(3)");
  EXPECT_EQ(debug_string(OverlayId{3}, true), "OverlayId(\n    3,\n)");
}

}  // namespace
}  // namespace fenra
