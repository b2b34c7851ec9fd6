#pragma once
// The program's view drawn in this process with the software canvas, so a test knows where the
// running window puts its widgets without asking the window.

#include <cctype>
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
#include "draw/surface.h"
#include "fenra/translations.h"
#include "support/discarding_presenter.h"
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

// The time zone the program shows on the Date & Time page: the machine's /etc/timezone as it
// reads it, else UTC.
inline std::string machine_time_zone() {
  std::string zone;
  if (std::ifstream in("/etc/timezone"); !in || !std::getline(in, zone)) return "UTC";
  while (!zone.empty() && std::isspace(static_cast<unsigned char>(zone.back()))) zone.pop_back();
  while (!zone.empty() && std::isspace(static_cast<unsigned char>(zone.front()))) zone.erase(0, 1);
  return zone;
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
