// The real program under a private headless sway whose output goes from scale 1 to 2 while the
// program runs: the window takes buffers twice its size in logical pixels and is drawn sharp at
// once, as sharp as a program started at scale 2, without a restart; on both renderers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "program_fixture.h"

namespace {

using namespace std::chrono_literals;

struct Renderer {
  const char* name;
  bool software;
};

void PrintTo(const Renderer& r, std::ostream* out) {
  *out << r.name;
}

class ProgramScaleChange : public ::testing::TestWithParam<Renderer> {
 protected:
  ::testing::AssertionResult launch(e2e::Desktop& desktop) {
    std::vector<std::string> env{"WAYLAND_DEBUG=client", "SPDLOG_LEVEL=warn"};
    if (!GetParam().software) env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    return desktop.launch({.env = env, .software = GetParam().software});
  }
};

// Whether the request log, from `from` on, gives a surface buffer scale 2 and then, after the
// window's configure to `lw` × `lh` logical pixels, attaches a buffer of twice that size. (A
// buffer is known by its last creation before the attach: the renderer may keep buffers of the
// right size from before the change, and the protocol reuses ids.)
bool scale_two_buffer(const std::string& log, std::size_t from, int lw, int lh) {
  if (log.find(".set_buffer_scale(2)", from) == std::string::npos) return false;
  const auto configured =
      log.find(".configure(" + std::to_string(lw) + ", " + std::to_string(lh) + ",", from);
  if (configured == std::string::npos) return false;
  const std::string attach = ".attach(wl_buffer@";
  for (auto at = log.find(attach, configured); at != std::string::npos;
       at = log.find(attach, at + 1)) {
    const auto id_at = at + std::string(".attach(").size();
    const std::string buffer = log.substr(id_at, log.find(',', id_at) - id_at);
    const auto made = log.rfind(".create_buffer(new id " + buffer + ",", at);
    if (made == std::string::npos) continue;
    const std::string line = log.substr(made, log.find('\n', made) - made);
    const std::string size = ", " + std::to_string(2 * lw) + ", " + std::to_string(2 * lh) + ", ";
    if (line.find(size) != std::string::npos) return true;
  }
  return false;
}

// How many logical pixels of the whole output show detail finer than themselves.
std::size_t finer(const test_support::RgbaImage& shot) {
  return test_support::finer_than_logical_pixels(shot, 0, 0, shot.width - 1, shot.height - 1);
}

// Waits until the program's request log, from `from` on, shows a buffer of scale 2 for a
// window of 640 × 400 logical pixels (the output at scale 2). A screen that merely stops
// changing is not enough: on a busy machine the first frame, drawn before the window knows its
// scale, can stay on screen for seconds.
bool drawn_at_scale_two(e2e::Desktop& desktop, std::size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  for (;;) {
    if (scale_two_buffer(desktop.program().err(), from, 640, 400)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
}

TEST_P(ProgramScaleChange, TheWindowIsRedrawnSharpAtTheNewScaleWithoutARestart) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  auto& rig = desktop.rig();
  // Nearest-pixel scaling: a window still drawn at scale 1 shows blocks of 2 × 2 screen
  // pixels, never anything finer.
  rig.swaymsg({"output", "HEADLESS-1", "scale_filter", "nearest"});
  ASSERT_TRUE(launch(desktop));
  ASSERT_TRUE(desktop.settled_shot());
  const std::size_t mark = desktop.program().err().size();

  rig.swaymsg({"output", "HEADLESS-1", "scale", "2"});
  // The window is 640 × 400 logical pixels now: its buffers are 1280 × 800.
  ASSERT_TRUE(drawn_at_scale_two(desktop, mark)) << desktop.program().err().substr(mark, 6000);
  rig.stable_tree();
  const auto changed = desktop.settled_shot();
  ASSERT_TRUE(changed) << "the screen kept changing after the scale change";
  ASSERT_EQ(desktop.stop(), 0);

  ASSERT_TRUE(launch(desktop));
  ASSERT_TRUE(drawn_at_scale_two(desktop, 0)) << desktop.program().err().substr(0, 6000);
  rig.stable_tree();
  const auto started = desktop.settled_shot();
  ASSERT_TRUE(started) << "the screen kept changing after the start";
  ASSERT_EQ(desktop.stop(), 0);

  // A fresh start at scale 2 shows thousands of logical pixels with finer detail (every edge of
  // text and of rounded corners); the window that went through the change shows as many.
  const std::size_t fresh = finer(*started), after = finer(*changed);
  std::printf("logical pixels with finer detail: %zu at a start at scale 2, %zu after the change\n",
              fresh, after);
  ASSERT_GT(fresh, 1000u);
  EXPECT_GE(after, fresh * 9 / 10) << "the window is drawn a logical pixel at a time";
  ASSERT_EQ(changed->width, started->width);
  ASSERT_EQ(changed->height, started->height);
  std::size_t differing = 0;
  for (int y = 0; y < changed->height; ++y)
    for (int x = 0; x < changed->width; ++x)
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(changed->at(x, y)[c]) - int(started->at(x, y)[c])) > 2) {
          ++differing;
          break;
        }
  std::printf("pixels unlike the start at scale 2: %zu\n", differing);
  EXPECT_LT(differing, std::size_t(changed->width) * changed->height / 100)
      << "the window after the change looks unlike a start at scale 2";
}

INSTANTIATE_TEST_SUITE_P(Renderers, ProgramScaleChange,
                         ::testing::Values(Renderer{"Software", true}, Renderer{"Llvmpipe", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
