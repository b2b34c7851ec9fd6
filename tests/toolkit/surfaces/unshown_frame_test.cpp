// A frame whose EGL buffer swap failed never reached the compositor: the surface must not wait
// for its frame callback, and the failure is reported once, not on every frame.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "surfaces/render_frame.h"

namespace fenra {
namespace {

TEST(UnshownFrame, LeavesTheSurfaceDueForAFullRedrawAndIsReportedOnce) {
  std::vector<std::string> lines;
  const auto log = [&](std::string_view line) { lines.emplace_back(line); };
  bool reported = false;
  SurfaceState s;
  s.configured = true;
  for (int i = 0; i < 3; ++i) {
    s.frame_pending = true;
    s.needs_redraw = false;
    s.full_damage = false;
    keep_unshown_frame_due(s, reported, "EGL_BAD_SURFACE", log);
    EXPECT_FALSE(s.frame_pending);
    EXPECT_TRUE(s.needs_redraw);
    EXPECT_TRUE(s.full_damage);
    EXPECT_TRUE(s.ready()) << "the next frame pass would not draw the surface";
  }
  EXPECT_EQ(lines, std::vector<std::string>{"[fenra event_loop] frame not shown: EGL_BAD_SURFACE"});
}

}  // namespace
}  // namespace fenra
