/*
 * Builds the sound page from a State and checks its tree. The output part holds the volume text,
 * slider, mute switch and device rows, and the input part appears only when State has sources.
 * shape lists node kinds in order, switch_labels lists the switches' labels, and msg_of gives the
 * message a control would send. A helper draws the tree at the smallest window, scrolled or not,
 * to check that every device can be reached.
 */
#include "ui/sound_page.h"

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "draw/surface.h"
#include "support/discarding_presenter.h"

#include "page_shape.h"
#include "ui/page_rows.h"

namespace talvio::test {
namespace {

using fenra::Element;

class SoundPage : public PageTest {};

// 0.456 is shown as 46%, so the percentage is rounded, not cut off. With no sources the shape ends
// after the two output rows.
TEST_F(SoundPage, OutputOnlyWithoutInputDevices) {
  state.volume = 0.456f;
  state.muted = false;
  state.mic_muted = true;
  state.sinks = {{"Speakers", 40, true}, {"Headphones", 41, false}};
  const auto root = sound_page(state);
  EXPECT_EQ(shape(root), "column text slider switch divider text row row spacer");
  EXPECT_TRUE(tree::has_text(root, "Volume: 46%"));
  EXPECT_TRUE(tree::has_text(root, "Output device"));
  EXPECT_FALSE(tree::has_text(root, "Input device"));
  // A switch label names the current state: unmuted output reads "Unmuted", muted output reads
  // "Muted".
  EXPECT_EQ(switch_labels(root), std::vector<std::string>{"Unmuted"});
  EXPECT_EQ(msg_of(tree::first<Element::Switch>(root)->message), Msg(Msg::ToggleMute{}));
  const auto* slider = tree::first<Element::Slider>(root);
  EXPECT_FLOAT_EQ(slider->value, 0.456f);
  EXPECT_EQ(slider->track_token, "surface-slider-track");
  EXPECT_EQ(slider->fill_token, "surface-slider-fill");
  EXPECT_FALSE(slider->on_second);
  // The volume slider passes its position through unchanged, so 1.0 becomes SetVolume{1.0}.
  EXPECT_EQ(msg_of((*slider->on_change)(1.0f)), Msg(Msg::SetVolume{1.0f}));
}

// The input device rows come between the output rows and the microphone's own slider and switch.
TEST_F(SoundPage, InputPartListsDevicesBeforeItsLevelControls) {
  state.muted = true;
  state.mic_volume = 0.2f;
  state.mic_muted = false;
  state.sources = {{"Built-in mic", 50, false}, {"Headset mic", 51, true}};
  const auto root = sound_page(state);
  EXPECT_EQ(shape(root),
            "column text slider switch divider text row row text slider switch spacer");
  EXPECT_TRUE(tree::has_text(root, "Microphone: 20%"));
  EXPECT_EQ(switch_labels(root), (std::vector<std::string>{"Muted", "Microphone unmuted"}));
  const auto sliders = tree::all<Element::Slider>(root);
  // Index 1 is the microphone slider, because the volume slider comes first in the tree.
  EXPECT_EQ(msg_of((*sliders[1]->on_change)(0.5f)), Msg(Msg::SetMicVolume{0.5f}));
  EXPECT_EQ(msg_of(switch_of(root, "Microphone unmuted")->message), Msg(Msg::ToggleMicMute{}));
  EXPECT_EQ(msg_of(tree::item(root, "Built-in mic")->message), Msg(Msg::SetDefaultSource{50}));
}

// Every default device gets the check mark and no message, so more than one row can be marked.
// Only the other rows send SetDefaultSink with their id.
TEST_F(SoundPage, DefaultDevicesShowTheCheckMarkAndSendNothing) {
  // Two devices of the same name stay apart by their ids.
  state.sinks = {{"USB", 1, true}, {"USB", 2, false}, {"HDMI", 3, true}};
  const auto root = sound_page(state);
  const auto rows = tree::all<Element::ListItem>(root);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]->detail, CHECK_MARK);
  EXPECT_FALSE(msg_of(rows[0]->message));
  EXPECT_FALSE(rows[1]->detail);
  EXPECT_EQ(msg_of(rows[1]->message), Msg(Msg::SetDefaultSink{2}));
  EXPECT_EQ(rows[2]->detail, CHECK_MARK);
  EXPECT_FALSE(msg_of(rows[2]->message));
}

// The interactive widgets of `tree` as the window lays it out at its smallest size (360 x 480);
// with `scrolled_to_end`, once its scroll area has been turned to the end.
std::vector<fenra::HitRegion> regions_at_smallest_size(const Element& tree, bool scrolled_to_end) {
  fenra::SurfaceFrameInput in;
  in.width = 360;
  in.height = 480;
  in.force_full = true;
  // The canvas starts empty. The same canvas and record go to both draws, so the second draw sees
  // the scroll offset written into the record's caches between them.
  std::shared_ptr<fenra::Canvas> canvas;
  fenra::FrameRecord record;
  test_support::DiscardingPresenter presenter;
  fenra::draw_surface(in, canvas, record, tree, presenter);
  // Only the first scroll region is turned. A tree with no scroll region is drawn once.
  if (scrolled_to_end && !record.scroll_regions.empty()) {
    // The layout keeps an offset past the end at the end.
    record.caches.scroll_offsets[record.scroll_regions.front().widget_index] = {0.0f, 1e9f};
    fenra::draw_surface(in, canvas, record, tree, presenter);
  }
  // These are the hit regions of the last draw, which follows the scroll when there was one.
  return record.hit_regions;
}

// The rectangle of the widget whose tap sends `msg`, when it is on screen.
std::optional<fenra::Rect> shown_sending(const std::vector<fenra::HitRegion>& regions,
                                         const Msg& msg) {
  // Returns the first region whose interaction would send msg. A control that was not laid out has
  // no region, so it yields nullopt.
  for (const auto& r : regions)
    if (msg_of(fenra::outcome_message(r.interaction)) == msg) return r.rect;
  return std::nullopt;
}

bool inside_window(const fenra::Rect& r) {
  // A region counts as inside when all of it lies within 0..360 across and 0..480 down. Touching a
  // border is allowed.
  return r.y >= 0 && r.y + r.height <= 480 && r.x >= 0 && r.x + r.width <= 360;
}

TEST_F(SoundPage, ScrollsSoThatManyDevicesStayReachable) {
  // Eight outputs with ids 40–47 and eight inputs with ids 60–67, the first of each being the
  // default. Id 67 is therefore the last input.
  for (std::uint32_t i = 0; i < 8; ++i) {
    state.sinks.push_back({"Output " + std::to_string(i), 40 + i, i == 0});
    state.sources.push_back({"Input " + std::to_string(i), 60 + i, i == 0});
  }
  const auto root = sound_page(state);
  const auto* scroll = root.as<Element::Scroll>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->axis, fenra::ScrollAxis::Vertical);
  // The microphone controls are inside the scrolled column.
  EXPECT_EQ(switch_labels(root), (std::vector<std::string>{"Unmuted", "Microphone unmuted"}));

  // In the smallest window the page starts at its top; the last input device and the
  // microphone's mute lie beyond its end until the page is scrolled there.
  const Msg last_input = Msg::SetDefaultSource{67};
  const Msg mic_mute = Msg::ToggleMicMute{};
  // The first drawing shows the top of the page, so the output mute switch must already lie in the
  // window.
  const auto opened = regions_at_smallest_size(root, false);
  const auto volume = shown_sending(opened, Msg::ToggleMute{});
  ASSERT_TRUE(volume);
  EXPECT_TRUE(inside_window(*volume));
  for (const auto& msg : {last_input, mic_mute}) {
    const auto at = shown_sending(opened, msg);
    // A region may be missing or lie past the window's bottom. Either one means the control is out
    // of sight before scrolling.
    EXPECT_TRUE(!at || !inside_window(*at)) << "the page fits the window: nothing to scroll";
  }
  const auto scrolled = regions_at_smallest_size(root, true);
  for (const auto& msg : {last_input, mic_mute}) {
    const auto at = shown_sending(scrolled, msg);
    ASSERT_TRUE(at) << "out of reach at the end of the page";
    EXPECT_TRUE(inside_window(*at));
  }
}

// Levels outside 0..1 keep their percentage in the text while the slider value is clamped to the
// track. NaN and infinity read 0%, and 1e30 reads 10000%. The -0.1 case checks only the slider.
TEST_F(SoundPage, LevelsBeyondTheTrackKeepTheirPercentage) {
  struct Case {
    float volume;
    const char* label;
    float slider;
  };
  const Case cases[] = {
      {1.3f, "Volume: 130%", 1.0f},
      {-0.1f, nullptr, 0.0f},
      {0.0f, "Volume: 0%", 0.0f},
      {1.0f, "Volume: 100%", 1.0f},
      {std::numeric_limits<float>::quiet_NaN(), "Volume: 0%", 0.0f},
      {std::numeric_limits<float>::infinity(), "Volume: 0%", 0.0f},
      {1e30f, "Volume: 10000%", 1.0f},
  };
  for (const auto& c : cases) {
    state.volume = c.volume;
    const auto root = sound_page(state);
    if (c.label) {
      EXPECT_TRUE(tree::has_text(root, c.label)) << c.label;
    }
    EXPECT_FLOAT_EQ(tree::first<Element::Slider>(root)->value, c.slider) << c.volume;
  }
}

}  // namespace
}  // namespace talvio::test
