#include "ui/sound_page.h"

#include <limits>

#include "page_shape.h"
#include "ui/page_rows.h"

namespace talvio::test {
namespace {

using fenra::Element;

class SoundPage : public PageTest {};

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
  EXPECT_EQ(switch_labels(root), std::vector<std::string>{"Unmuted"});
  EXPECT_EQ(msg_of(tree::first<Element::Switch>(root)->message), Msg(Msg::ToggleMute{}));
  const auto* slider = tree::first<Element::Slider>(root);
  EXPECT_FLOAT_EQ(slider->value, 0.456f);
  EXPECT_EQ(slider->track_token, "surface-slider-track");
  EXPECT_EQ(slider->fill_token, "surface-slider-fill");
  EXPECT_FALSE(slider->on_second);
  EXPECT_EQ(msg_of((*slider->on_change)(1.0f)), Msg(Msg::SetVolume{1.0f}));
}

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
  EXPECT_EQ(msg_of((*sliders[1]->on_change)(0.5f)), Msg(Msg::SetMicVolume{0.5f}));
  EXPECT_EQ(msg_of(switch_of(root, "Microphone unmuted")->message), Msg(Msg::ToggleMicMute{}));
  EXPECT_EQ(msg_of(tree::item(root, "Built-in mic")->message), Msg(Msg::SetDefaultSource{50}));
}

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

TEST_F(SoundPage, ScrollsSoThatManyDevicesStayReachable) {
  for (std::uint32_t i = 0; i < 8; ++i) {
    state.sinks.push_back({"Output " + std::to_string(i), 40 + i, i == 0});
    state.sources.push_back({"Input " + std::to_string(i), 60 + i, i == 0});
  }
  const auto root = sound_page(state);
  const auto* scroll = root.as<Element::Scroll>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->axis, fenra::ScrollAxis::Vertical);
  // The microphone controls are inside the scrolled column.
  const auto& page = page_column_of(root);
  // Header, volume label, slider, mute; divider, label, 8 outputs; divider, label, 8 inputs;
  // microphone label, slider, mute; spacer.
  EXPECT_EQ(page.children.size(), 4u + 2u + 8u + 2u + 8u + 3u + 1u);
  EXPECT_EQ(switch_labels(root), (std::vector<std::string>{"Unmuted", "Microphone unmuted"}));
}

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
    if (c.label) EXPECT_TRUE(tree::has_text(root, c.label)) << c.label;
    EXPECT_FLOAT_EQ(tree::first<Element::Slider>(root)->value, c.slider) << c.volume;
  }
}

}  // namespace
}  // namespace talvio::test
