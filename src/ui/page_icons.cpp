/*
 * Draws the status dot bitmap in code and measures theme SVG icons by their viewBox.
 * wifi_icon_sizes reads the four Wi-Fi level icons once, through icon_svg_size and
 * svg_view_box_size. wifi_icon_sizes_from then turns their drawn sizes into pixel sizes scaled
 * against the full-signal icon. Any unreadable file or unusable number leaves the cached result
 * empty for the rest of the process.
 */
#include "ui/page_icons.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "fenra/icons.h"
#include "fenra/regular_file.h"
#include "fenra/theme.h"
#include "ui/page_icon_names.h"

namespace talvio {

namespace {

// Maps 0 to 1 onto a byte with rounding, and values above 1 clamp to 255.
std::uint8_t channel(float v) {
  return static_cast<std::uint8_t>(std::min(255.0f, std::round(v * 255.0f)));
}

// The whole field must parse: "24px" or an empty field give nothing, and "24" gives 24.
std::optional<float> parse_float(std::string_view field) {
  float v = 0;
  const auto* end = field.data() + field.size();
  auto [p, ec] = std::from_chars(field.data(), end, v);
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

}  // namespace

fenra::IconBitmap status_dot(std::uint8_t look) {
  constexpr std::uint32_t kSide = 24;
  std::vector<std::uint8_t> px(kSide * kSide * 4, 0);
  if (look != 2) {
    const fenra::Color fill =
        look == 0 ? fenra::Color{0.2f, 0.78f, 0.35f, 1} : fenra::Color{1, 1, 1, 1};
    const fenra::Color ring_colour = fenra::active_palette().divider;
    for (std::uint32_t i = 0; i < kSide; ++i) {
      for (std::uint32_t j = 0; j < kSide; ++j) {
        // Distances are measured from 11.5, the centre of the 24-pixel grid. inner and outer are
        // one-pixel soft edges at radii 5.5 and 6.7. At distance 4, inner is 1. At 6.0, inner is 0
        // and outer is 1, so the pixel is pure ring. At 7.5, both are 0 and the pixel stays
        // transparent.
        const float di = static_cast<float>(i) - 11.5f;
        const float dj = static_cast<float>(j) - 11.5f;
        const float d = std::sqrt(di * di + dj * dj);
        const float inner = std::clamp(5.5f - d + 0.5f, 0.0f, 1.0f);
        const float outer = std::clamp(6.7f - d + 0.5f, 0.0f, 1.0f);
        // The ring covers only what the disc leaves, scaled by the divider colour's alpha. Colour
        // is the coverage-weighted mix of fill and ring, and coverage becomes the alpha byte.
        const float ring = ring_colour.a * (outer - inner);
        const float coverage = inner + ring;
        // Skipping leaves uncovered pixels at zero and avoids dividing by a zero coverage.
        if (coverage <= 0) continue;
        auto* p = &px[(i * kSide + j) * 4];
        p[0] = channel((fill.r * inner + ring_colour.r * ring) / coverage);
        p[1] = channel((fill.g * inner + ring_colour.g * ring) / coverage);
        p[2] = channel((fill.b * inner + ring_colour.b * ring) / coverage);
        p[3] = channel(coverage);
      }
    }
  }
  return fenra::IconBitmap{std::make_shared<const std::vector<std::uint8_t>>(std::move(px)), kSide,
                           kSide};
}

std::optional<std::pair<float, float>> svg_view_box_size(const std::string& svg) {
  static constexpr std::string_view kAttr = "viewBox=\"";
  const auto at = svg.find(kAttr);
  if (at == std::string::npos) return std::nullopt;
  const auto start = at + kAttr.size();
  // A missing closing quote takes the rest of the text as the value.
  const auto end = svg.find('"', start);
  const std::string_view value = std::string_view(svg).substr(
      start, end == std::string::npos ? std::string::npos : end - start);
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  // Fields split on whitespace only, so a value like "0,0,24,24" is a single field and yields no
  // size.
  while (i < value.size()) {
    while (i < value.size() && is_space(value[i])) ++i;
    const auto from = i;
    while (i < value.size() && !is_space(value[i])) ++i;
    if (i > from) fields.push_back(value.substr(from, i - from));
  }
  if (fields.size() < 4) return std::nullopt;
  // Width and height are the third and fourth fields: "0 0 24 24" gives (24, 24), and any extra
  // fields are ignored.
  auto w = parse_float(fields[2]);
  auto h = parse_float(fields[3]);
  if (!w || !h) return std::nullopt;
  return std::make_pair(*w, *h);
}

std::optional<std::pair<float, float>> icon_svg_size(std::string_view name) {
  const auto path = fenra::icon_path(name);
  if (!path) return std::nullopt;
  // Reading is capped at fenra::kIconFileLimit. Only a non-regular file is logged, and any other
  // read failure returns empty without a message.
  auto svg = fenra::read_regular_file(*path, fenra::kIconFileLimit);
  if (!svg) {
    if (svg.error().not_regular)
      spdlog::warn("skipping icon {}: not a regular file", path->string());
    return std::nullopt;
  }
  return svg_view_box_size(*svg);
}

std::optional<WifiIconSizes> wifi_icon_sizes_from(
    const std::array<std::pair<float, float>, 4>& drawn) {
  constexpr float kSide = 24.0f;
  // Any zero, negative, infinite or NaN dimension rejects the whole set.
  const auto usable = [](float v) { return std::isfinite(v) && v > 0.0f; };
  for (const auto& [w, h] : drawn)
    if (!usable(w) || !usable(h)) return std::nullopt;
  const auto longer = [](const std::pair<float, float>& s) { return std::max(s.first, s.second); };
  // The scale fits the full icon's longer side to 24. For example, with full 20×16 and low 10×8,
  // the scale is 1.2, so full gets 24 and low gets round(12) = 12.
  const float scale = kSide / longer(drawn[3]);
  if (!usable(scale)) return std::nullopt;
  WifiIconSizes out{};
  for (std::size_t k = 0; k < 4; ++k) {
    const float v = std::round(scale * longer(drawn[k]));
    // A size above 24, or a NaN, rejects the set. A size that rounds below 1 becomes 1.
    if (!(v <= kSide)) return std::nullopt;
    out[k] = v >= 1.0f ? static_cast<std::uint32_t>(v) : 1u;
  }
  return out;
}

const std::optional<WifiIconSizes>& wifi_icon_sizes() {
  // Function-local static: the lambda runs on the first call only. One missing or unmeasurable
  // icon leaves the cached value empty for good.
  static const std::optional<WifiIconSizes> sizes = []() -> std::optional<WifiIconSizes> {
    std::array<std::pair<float, float>, 4> drawn;
    for (std::size_t k = 0; k < 4; ++k) {
      auto s = icon_svg_size(icon::kWifiLevels[k]);
      if (!s) return std::nullopt;
      drawn[k] = *s;
    }
    return wifi_icon_sizes_from(drawn);
  }();
  return sizes;
}

}  // namespace talvio
