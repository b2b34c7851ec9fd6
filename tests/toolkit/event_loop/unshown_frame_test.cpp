// A frame whose EGL buffer swap failed never reached the compositor: the surface must not wait
// for its frame callback, and the failure is reported once, not on every frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "event_loop/render_frame.h"

namespace fenra {
namespace {

std::string read_all(std::FILE* f) {
  std::rewind(f);
  std::string out;
  char buf[256];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
  return out;
}

TEST(UnshownFrame, LeavesTheSurfaceDueForAFullRedrawAndIsReportedOnce) {
  std::FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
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
  EXPECT_EQ(read_all(log), "[fenra] frame not shown: EGL_BAD_SURFACE\n");
  std::fclose(log);
}

}  // namespace
}  // namespace fenra
