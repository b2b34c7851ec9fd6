#include "ui/sound_page.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/page_table.h"
#include "fenra/theme.h"
#include "i18n.h"
#include "ui/callbacks.h"
#include "ui/page_rows.h"
#include "ui/widgets.h"

namespace talvio {

namespace {

Element::Text level_label(std::string s) {
  return value_text(std::move(s), 14, fenra::active_palette().text_secondary);
}

// The slider shows 0..1 even when the device is amplified past 100 %; it is read out by the
// level label above it.
Element::Slider level_slider(float level, fenra::ValueCallback on_change, std::string label) {
  return page_slider(std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f, std::move(label),
                     std::move(on_change));
}

// A device the audio service lists without a description is read out as what it is (the
// section's heading).
template <class SetDefault>
void add_devices(Element::Column& page, const std::vector<AudioDevice>& devices,
                 const std::string& unnamed) {
  for (const auto& d : devices) {
    auto row = choice_row(d.name, d.is_default, SetDefault{d.id});
    // The name tells two devices apart: shown whole, never shortened.
    row.title_is_value = true;
    if (d.name.empty()) row.label = unnamed;
    page.children.emplace_back(std::move(row));
  }
}

// A mute switch, whose label is its state: read whole, never shortened.
Element::Switch mute_switch(std::string label, bool on, Msg msg) {
  auto s = labelled_switch(std::move(label), on, std::move(msg));
  s.label_is_value = true;
  return s;
}

}  // namespace

long volume_percent(float level) {
  // A level no tool could mean (not finite, or past any amplification) never reaches lround,
  // whose result would be undefined.
  if (!std::isfinite(level)) return 0;
  return std::lround(std::clamp(static_cast<double>(level), -100.0, 100.0) * 100.0);
}

Element sound_page(const State& state) {
  auto page = titled_page_column(Page::Sound);
  const auto volume = tr("sound.volume", {{"pct", std::to_string(volume_percent(state.volume))}});
  page.children.emplace_back(level_label(volume));
  page.children.emplace_back(level_slider(state.volume, volume_callback(), volume));
  page.children.emplace_back(mute_switch(tr(state.muted ? "sound.muted" : "sound.unmuted"),
                                         state.muted, Msg::ToggleMute{}));
  if (!state.sinks.empty()) {
    page.children.emplace_back(page_divider());
    const auto output = tr("sound.output");
    page.children.emplace_back(section_label(output));
    add_devices<Msg::SetDefaultSink>(page, state.sinks, output);
  }
  // The input part lists its devices before its level controls.
  if (!state.sources.empty()) {
    page.children.emplace_back(page_divider());
    const auto input = tr("sound.input");
    page.children.emplace_back(section_label(input));
    add_devices<Msg::SetDefaultSource>(page, state.sources, input);
    const auto mic =
        tr("sound.mic_volume", {{"pct", std::to_string(volume_percent(state.mic_volume))}});
    page.children.emplace_back(level_label(mic));
    page.children.emplace_back(level_slider(state.mic_volume, mic_volume_callback(), mic));
    page.children.emplace_back(
        mute_switch(tr(state.mic_muted ? "sound.mic_muted" : "sound.mic_unmuted"), state.mic_muted,
                    Msg::ToggleMicMute{}));
  }
  page.children.emplace_back(flexible_spacer());
  // With several devices the input controls reach below the window: the page scrolls.
  Element::Scroll scroll;
  scroll.child = Element(std::move(page));
  return scroll;
}

}  // namespace talvio
