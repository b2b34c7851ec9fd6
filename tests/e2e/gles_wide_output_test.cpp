// The real program on an output 2560 px wide under a private headless sway, drawing with OpenGL
// ES (Mesa's llvmpipe, whose fragment stages work in 16-bit floats at medium precision): the
// display page's sliders and the rows as wide as the window end as when the program draws in
// software. Without a theme folder the program takes its built-in theme, whose shapes both
// canvases draw alike (the repository theme's gradients and shadows are the GLES canvas's own).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "laid_out_view.h"
#include "program_fixture.h"

namespace {

constexpr std::uint32_t kWidth = 2560, kHeight = 1440;

// The display page as the program shows it once drawn at (x, y) and settled. No tool is there
// to read a value from: each run shows the state's first values, whenever its reads end. (A
// tool that answers, the machine's gsettings among them, may answer one run within its limit
// and not the other, and a slider then stands elsewhere.)
std::optional<test_support::RgbaImage> display_page(e2e::Desktop& desktop, bool software, int x,
                                                    int y) {
  {
    const auto no_tools = desktop.tools().only_on_path();
    if (!desktop.launch(
            {.args = {"--screen", "display"}, .env = {"SPDLOG_LEVEL=warn"}, .software = software}))
      return std::nullopt;
  }
  const std::string drawn = desktop.dir() + (software ? "/software.png" : "/gles.png");
  std::optional<test_support::RgbaImage> shot;
  if (desktop.rig().screenshot_drawn(drawn, x, y)) shot = desktop.settled_shot();
  EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
  return shot;
}

// The pixels of an area that differ by more than the canvases' edges explain: the GLES canvas
// smooths an edge over 2 px where the software canvas takes one, which moves a pixel by up to
// 0.16 of the contrast, 41 for black on white.
struct AreaDifference {
  int off = 0, largest = 0;
};

AreaDifference compare_area(const test_support::RgbaImage& a, const test_support::RgbaImage& b,
                            int x0, int y0, int x1, int y1) {
  AreaDifference r;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      int gap = 0;
      for (int c = 0; c < 3; ++c) gap = std::max(gap, std::abs(a.at(x, y)[c] - b.at(x, y)[c]));
      r.largest = std::max(r.largest, gap);
      if (gap > 48) ++r.off;
    }
  return r;
}

TEST(GlesWideOutput, TheDisplayPageEndsItsWideShapesAsInSoftware) {
  const auto sliders = e2e::display_page_sliders(kWidth, kHeight);
  ASSERT_FALSE(sliders.empty());
  e2e::Desktop desktop({.system_bus = false, .width = kWidth, .height = kHeight});
  ASSERT_TRUE(desktop.start());
  // The brightness slider's filled end, dark where the desktop is not.
  const fenra::Rect first = sliders.front();
  const int x = static_cast<int>(first.x + 40), y = static_cast<int>(first.y + first.height / 2);
  const auto software = display_page(desktop, true, x, y);
  const auto gles = display_page(desktop, false, x, y);
  ASSERT_TRUE(software && gles) << "no settled screenshot";
  ASSERT_EQ(gles->width, software->width);
  ASSERT_EQ(gles->height, software->height);
  // The near end of every slider (their labels lie above them, clear of the comparison).
  for (const fenra::Rect& s : sliders) {
    const int x0 = static_cast<int>(s.x) - 4;
    const AreaDifference d = compare_area(*software, *gles, x0, static_cast<int>(s.y), x0 + 48,
                                          static_cast<int>(s.y + s.height));
    EXPECT_EQ(d.off, 0) << "the slider at y " << s.y << ": largest gap " << d.largest;
  }
  // The far ends of everything as wide as the page: sliders, the rotation field, the rules.
  const AreaDifference far =
      compare_area(*software, *gles, gles->width - 160, 0, gles->width, gles->height);
  EXPECT_EQ(far.off, 0) << "the page's far end: largest gap " << far.largest;
}

}  // namespace
