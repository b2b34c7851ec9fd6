/*
 * Draws fixed-colour window chrome: a title bar with its centred title, close button and
 * separator, and a red notice strip. draw_fallback_notice reads the active theme's flag and passes
 * it to draw_fallback_notice_if, which callers that already hold the flag call directly.
 */
#include "draw/chrome.h"

#include <algorithm>

#include "fenra/theme.h"

namespace fenra {
namespace {

constexpr Color kBar{0.15f, 0.15f, 0.18f, 1};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kCloseBg{1, 1, 1, 0.1f};
constexpr Color kSeparator{1, 1, 1, 0.15f};
constexpr Color kNotice{0.75f, 0.1f, 0.1f, 1};
constexpr std::string_view kNoticeText =
    "fenra: fallback theme \xE2\x80\x94 install `fenra-theme-default`";

}  // namespace

Rect draw_title_bar(Canvas& canvas, std::string_view title, std::uint32_t width, float H, float u) {
  if (H <= 0) return Rect{};
  const float W = static_cast<float>(width);
  canvas.fill_rounded_rect(Rect{0, 0, W, H}, kBar, CornerRadii{});
  const float tw = canvas.measure_text(title, 15);
  // The baseline is (15u+H)/2 − 2; with H 32 and u 1 it is 21.5.
  canvas.draw_text(title, kWhite, (W - tw) / 2, (15 * u + H) / 2 - 2, 15);
  // The close button is a square inset 4u top and bottom and 8u from the right; with H 32 and u 1
  // it is 24 wide at x W−32.
  const float S = H - 8 * u;
  Rect B{W - S - 8 * u, 4 * u, S, S};
  canvas.fill_rounded_rect(B, kCloseBg, CornerRadii::all(4 * u));
  // q is a quarter of the side, so the cross spans half the button about its centre.
  const float cx = B.x + S / 2, cy = 4 * u + S / 2, q = S / 4;
  canvas.draw_line(kWhite, cx - q, cy - q, cx + q, cy + q, 2 * u);
  canvas.draw_line(kWhite, cx + q, cy - q, cx - q, cy + q, 2 * u);
  // Centred half a pixel up, so the 1-wide line fills exactly the bar's last row.
  canvas.draw_line(kSeparator, 0, H - 0.5f, W, H - 0.5f, 1);
  return B;
}

void draw_fallback_notice_if(Canvas& canvas, std::uint32_t width, float u, bool is_fallback) {
  if (!is_fallback) return;
  const float W = static_cast<float>(width);
  canvas.fill_rounded_rect(Rect{0, 0, W, 24 * u}, kNotice, CornerRadii{});
  const float tw = canvas.measure_text(kNoticeText, 12);
  // Centred, but never starting nearer than 6u to the left edge when the text is wider than the
  // strip.
  canvas.draw_text(kNoticeText, kWhite, std::max((W - tw) / 2, 6 * u), (24 * u + 12 * u) / 2, 12);
}

void draw_fallback_notice(Canvas& canvas, std::uint32_t width, float u) {
  bool fallback = active_theme().is_fallback;
  draw_fallback_notice_if(canvas, width, u, fallback);
}

}  // namespace fenra
