// The Date & Time page in the real window under a private headless sway, in a phone-wide and a
// laptop window: its heading row shows the title once, and beside it only the switch. What the
// row must show is drawn in this process with the same view, theme and software canvas, with
// the switch left out; the screenshot's heading row differs from it only where the switch's
// track is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/msg.h"
#include "app/state.h"
#include "draw/surface.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "program_fixture.h"
#include "support/discarding_presenter.h"
#include "ui/view.h"

namespace {

using fenra::Element;
using test_support::RgbaImage;
namespace fs = std::filesystem;

struct Window {
  std::uint32_t width, height;
};

// The widest a switch's track is drawn: 52 px at most 1.5 times over.
constexpr float kWidestTrack = 52 * 1.5f;
// The page's padding at its sides.
constexpr float kPagePadding = 24;

struct Drawn {
  RgbaImage image;
  std::optional<fenra::Rect> heading;  // the heading row's switch
};

// The Date & Time page drawn here at the window's size; with `without_switch`, its heading row
// holds the title alone (a blank as tall as the switch in the switch's place).
Drawn draw(Window w, bool without_switch) {
  talvio::State state;
  state.page = talvio::Page::DateTime;
  Element tree = talvio::view(state);
  fenra::SurfaceFrameInput in;
  in.width = w.width;
  in.height = w.height;
  in.force_full = true;
  // The pixels in the screenshot's byte order (R, G, B, A), not red and blue exchanged as for
  // the compositor's ARGB8888 buffer.
  in.swap_red_blue = false;
  in.clear = fenra::active_palette().bg_page;  // as the program clears its window
  std::shared_ptr<fenra::Canvas> canvas;
  fenra::FrameRecord record;
  test_support::DiscardingPresenter presenter;
  fenra::draw_surface(in, canvas, record, tree, presenter);
  Drawn out;
  for (const auto& r : record.hit_regions) {
    const auto* msg = talvio::from_message(fenra::outcome_message(r.interaction));
    if (msg && std::holds_alternative<talvio::Msg::ToggleNtp>(msg->value)) out.heading = r.rect;
  }
  if (without_switch && out.heading) {
    // The heading row is the one holding the switch: the switch gives way to a blank.
    std::function<void(Element&)> strip = [&](Element& e) {
      if (auto* row = e.as<Element::Row>()) {
        for (auto& c : row->children)
          if (c.as<Element::Switch>()) {
            Element::Spacer blank;
            blank.width = fenra::Length::px(0);
            blank.height = fenra::Length::px(out.heading->height);
            c = blank;
          }
      }
      if (auto* col = e.as<Element::Column>())
        for (auto& c : col->children) strip(c);
      if (auto* scroll = e.as<Element::Scroll>()) strip(*scroll->child);
    };
    strip(tree);
    fenra::FrameRecord fresh;
    canvas.reset();
    fenra::draw_surface(in, canvas, fresh, tree, presenter);
  }
  out.image.width = static_cast<int>(w.width);
  out.image.height = static_cast<int>(w.height);
  out.image.pixels.assign(presenter.bytes.begin(), presenter.bytes.end());
  return out;
}

class HeadingSwitchWindow : public ::testing::TestWithParam<Window> {
 protected:
  void SetUp() override {
    fenra::set_current_locale("en");
    ::setenv("FENRA_THEMES_DIR", TALVIO_SOURCE_DIR "/themes", 1);
    auto theme = fenra::load_theme("default");
    ASSERT_TRUE(theme) << theme.error().display();
    fenra::set_active_theme(std::move(theme).value());
    fenra::set_dark(false);
    ASSERT_TRUE(desktop_.start());
  }
  void TearDown() override {
    if (desktop_.running()) {
      EXPECT_EQ(desktop_.stop(), 0) << desktop_.program().err();
    }
  }

  // The last run ended on the Date & Time page, so this start opens it again.
  void crashed_on_date_time() {
    const fs::path dir = desktop_.state_home() / "talvio-settings";
    fs::create_directories(dir);
    std::ofstream(dir / "state.bin") << "date_time";
    std::ofstream(dir / "session.json")
        << R"({"version":1,"session_id":null,"clean_exit":false,"pid":0})";
  }

  e2e::Desktop desktop_{{.width = GetParam().width, .height = GetParam().height}};
};

TEST_P(HeadingSwitchWindow, DateAndTimeHeadingShowsItsTitleOnceBesideTheSwitch) {
  const Window w = GetParam();
  desktop_.tools().install("timedatectl", "NTP=yes\nNTPSynchronized=yes\nTimezone=UTC\n");
  crashed_on_date_time();
  ASSERT_TRUE(desktop_.launch({.env = {"FENRA_THEMES_DIR=" TALVIO_SOURCE_DIR "/themes"}}))
      << desktop_.program().err();
  const Drawn want = draw(w, true);
  ASSERT_TRUE(want.heading) << "no heading switch on the page";
  const fenra::Rect band = *want.heading;
  // The rows below the heading show the clock, which goes on changing.
  const auto shot = desktop_.settled_shot(static_cast<int>(band.y + band.height) + 1);
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->width, want.image.width);

  // Where the heading row on screen differs from the title drawn alone.
  int left = shot->width, right = -1, title_ink = 0;
  const unsigned char* bg = want.image.at(1, static_cast<int>(band.y));
  for (int y = static_cast<int>(band.y); y < static_cast<int>(band.y + band.height); ++y)
    for (int x = 0; x < shot->width; ++x) {
      const unsigned char *a = shot->at(x, y), *b = want.image.at(x, y);
      if (std::abs(b[0] - bg[0]) + std::abs(b[1] - bg[1]) + std::abs(b[2] - bg[2]) > 120)
        ++title_ink;
      if (std::abs(a[0] - b[0]) > 8 || std::abs(a[1] - b[1]) > 8 || std::abs(a[2] - b[2]) > 8) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  // The title is there (the drawing alone has its ink and the screen matches it)...
  EXPECT_GT(title_ink, 100);
  // ...and what the screen has beyond it is the switch's track at the right end, nothing more.
  ASSERT_GE(right, 0) << "no switch drawn";
  const float track_from = static_cast<float>(w.width) - kPagePadding - kWidestTrack;
  EXPECT_GE(static_cast<float>(left), track_from)
      << "the heading row shows more than the title and the switch's track, from x = " << left;
  EXPECT_LE(static_cast<float>(right), static_cast<float>(w.width) - kPagePadding);
}

INSTANTIATE_TEST_SUITE_P(PhoneAndLaptop, HeadingSwitchWindow,
                         ::testing::Values(Window{540, 960}, Window{1280, 800}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
