#pragma once
// The program's view drawn in this process with the software canvas, so a test knows where the
// running window puts its widgets without asking the window.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "app/msg.h"
#include "app/state.h"
#include "canvas/text_scale.h"
#include "draw/surface.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "support/discarding_presenter.h"
#include "support/picture.h"
#include "ui/view.h"

namespace e2e {

// One full frame of `tree` at the given size in logical pixels and buffer scale: its hit
// regions, scroll regions (in buffer pixels) and caches.
inline fenra::FrameRecord laid_out(const fenra::Element& tree, std::uint32_t width,
                                   std::uint32_t height, std::int32_t scale = 1) {
  fenra::SurfaceFrameInput in;
  in.width = width;
  in.height = height;
  in.buffer_scale = scale;
  in.force_full = true;
  std::shared_ptr<fenra::Canvas> canvas;
  fenra::FrameRecord record;
  test_support::DiscardingPresenter presenter;
  fenra::draw_surface(in, canvas, record, tree, presenter);
  return record;
}

// One full frame of `tree` at the given size in logical pixels, as the program's window shows it
// at buffer scale 1 (cleared to the page's colour), in a screenshot's byte order; `record` may
// name a hovered or focused widget.
inline test_support::RgbaImage drawn(const fenra::Element& tree, std::uint32_t width,
                                     std::uint32_t height, fenra::FrameRecord& record) {
  fenra::SurfaceFrameInput in;
  in.width = width;
  in.height = height;
  in.force_full = true;
  in.clear = fenra::active_palette().bg_page;
  in.swap_red_blue = false;
  std::shared_ptr<fenra::Canvas> canvas;
  test_support::DiscardingPresenter presenter;
  fenra::draw_surface(in, canvas, record, tree, presenter);
  test_support::RgbaImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.assign(presenter.bytes.begin(), presenter.bytes.end());
  return image;
}

// The time zone the program shows on the Date & Time page: the machine's /etc/timezone as it
// reads it, else UTC.
inline std::string machine_time_zone() {
  std::string zone;
  if (std::ifstream in("/etc/timezone"); !in || !std::getline(in, zone)) return "UTC";
  while (!zone.empty() && std::isspace(static_cast<unsigned char>(zone.back()))) zone.pop_back();
  while (!zone.empty() && std::isspace(static_cast<unsigned char>(zone.front()))) zone.erase(0, 1);
  return zone;
}

// The repository's default theme, light, in English, at `text_scale`: what the program the
// tests start draws with.
inline void draw_as_the_program_in_english(float text_scale) {
  ::setenv("FENRA_THEMES_DIR", TALVIO_SOURCE_DIR "/themes", 1);
  auto theme = fenra::load_theme("default");
  EXPECT_TRUE(theme) << theme.error().display();
  if (theme) fenra::set_active_theme(std::move(theme).value());
  fenra::set_dark(false);
  fenra::set_current_locale("en");
  fenra::set_text_scale(text_scale);
}

// The Date & Time page with automatic time off, its clock rows showing a date, a time and the
// zone as the program's do: each value wider than what its title leaves goes on a line of its
// own, which moves the editor below them down.
inline talvio::State manual_date_time_page() {
  talvio::State state;
  state.page = talvio::Page::DateTime;
  state.ntp_enabled = false;
  state.date_text = "2026-03-14";
  state.time_text = "13:06:42";
  state.time_zone = machine_time_zone();
  return state;
}

// The rectangle of the first widget whose tap sends a message the predicate accepts.
inline std::optional<fenra::Rect> region_sending(
    const std::vector<fenra::HitRegion>& regions,
    const std::function<bool(const talvio::Msg&)>& wanted) {
  for (const auto& r : regions) {
    const talvio::Msg* msg = talvio::from_message(fenra::outcome_message(r.interaction));
    if (msg && wanted(*msg)) return r.rect;
  }
  return std::nullopt;
}

// The slider widgets of the display page, in English, laid out at the given size.
inline std::vector<fenra::Rect> display_page_sliders(std::uint32_t width, std::uint32_t height) {
  fenra::set_current_locale("en");
  talvio::State state;
  state.page = talvio::Page::Display;
  const fenra::FrameRecord record = laid_out(talvio::view(state), width, height);
  std::vector<fenra::Rect> out;
  for (const auto& r : record.hit_regions)
    if (std::holds_alternative<fenra::Interaction::Slider>(r.interaction.kind))
      out.push_back(r.rect);
  return out;
}

}  // namespace e2e
