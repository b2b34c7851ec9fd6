/*
 * Converts between slider positions in 0..1 and the values the settings store, and wraps the
 * results as messages. Stepped settings index a step table through step_index and map a stored
 * value back through nearest_position. Continuous settings use linear formulas, with their
 * inverses in the *_position functions. slider_callback turns any Msg-making function into the
 * value callback a slider takes.
 */
#include "ui/slider_mappings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "system/compositor_socket.h"

namespace talvio {

namespace {

// Clamps x into 0..1 and rounds x × n to the nearest step. A NaN x passes both comparisons and is
// caught after rounding. With n = 4, x = 0.6 gives round(2.4) = 2.
std::size_t step_index(std::size_t n, float x) {
  if (x < 0.0f) x = 0.0f;
  if (x > 1.0f) x = 1.0f;
  const float k = std::round(x * static_cast<float>(n));
  if (std::isnan(k)) return 0;
  const auto i = static_cast<std::size_t>(k);
  return std::min(i, n);
}

std::uint32_t distance(std::uint32_t a, std::uint32_t b) {
  return a > b ? a - b : b - a;
}
float distance(float a, float b) {
  return std::fabs(a - b);
}

template <class T>
float nearest_position(std::span<const T> table, T v) {
  // A table with zero or one entry has no range to place a value in, so the position is 0.
  if (table.empty()) return 0.0f;
  const std::size_t n = table.size() - 1;
  if (n == 0) return 0.0f;
  std::size_t best = 0;
  // The loop uses a strict < comparison, so a tie keeps the lower step. The last step is compared
  // apart and also loses ties.
  for (std::size_t k = 1; k < n; ++k) {
    if (distance(table[k], v) < distance(table[best], v)) best = k;
  }
  float position = static_cast<float>(best) / static_cast<float>(n);
  if (distance(table[n], v) < distance(table[best], v)) position = 1.0f;
  return std::min(position, 1.0f);
}

// Saturating conversion of a truncated float to unsigned 32-bit.
std::uint32_t to_u32(float v) {
  // !(v > 0) also catches NaN. 4294967296 is 2^32, the first float past the unsigned 32-bit range.
  if (!(v > 0.0f)) return 0;
  if (v >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

}  // namespace

std::uint32_t stepped_value(std::span<const std::uint32_t> table, float x) {
  // The last index is size − 1, so x = 1 picks the last step and x = 0 the first.
  return table[step_index(table.size() - 1, x)];
}
float stepped_value(std::span<const float> table, float x) {
  return table[step_index(table.size() - 1, x)];
}

float nearest_step_position(std::span<const std::uint32_t> table, std::uint32_t v) {
  return nearest_position(table, v);
}
float nearest_step_position(std::span<const float> table, float v) {
  return nearest_position(table, v);
}

std::uint32_t night_light_kelvin(float x) {
  // A linear map from 1000 K at x = 0 to 6500 K at x = 1: x = 0.5 gives 3750 K.
  const float scaled = x * 5500.0f;
  const float sum = scaled + 1000.0f;
  return to_u32(std::trunc(sum));
}

std::uint32_t screen_sleep_seconds(float x) {
  // Whole minutes from 0 to 30, then converted to seconds: x = 0.5 gives 15 minutes, which is 900
  // seconds.
  const std::uint32_t minutes = to_u32(std::round(x * 30.0f));
  return minutes * 60u;
}

float brightness_position(float brightness) {
  return std::clamp(brightness, 0.0f, 1.0f);
}
float night_light_position(std::uint32_t kelvin) {
  // The inverse of night_light_kelvin, clamped so that values below 1000 K or above 6500 K pin the
  // slider to an end.
  return std::clamp((static_cast<float>(kelvin) - 1000.0f) / 5500.0f, 0.0f, 1.0f);
}
float screen_sleep_position(std::uint32_t seconds) {
  // The inverse of screen_sleep_seconds: 900 seconds gives 0.5.
  return std::min(static_cast<float>(seconds) / 60.0f / 30.0f, 1.0f);
}
float text_scale_position(float text_scale) {
  // The text scale runs from 1 to 2 across the slider, matching x + 1 in the text scale messages.
  return std::clamp(text_scale - 1.0f, 0.0f, 1.0f);
}
float scale_position(float scale) {
  return nearest_step_position(std::span<const float>(SCALE_STEPS), scale);
}
float battery_warn_position(std::uint32_t percent) {
  return nearest_step_position(std::span<const std::uint32_t>(BATTERY_WARN_STEPS), percent);
}
float battery_suspend_position(std::uint32_t percent) {
  return nearest_step_position(std::span<const std::uint32_t>(BATTERY_SUSPEND_STEPS), percent);
}

Msg night_light_msg(float x) {
  return Msg::SetNightLightTemperature{night_light_kelvin(x)};
}
Msg screen_sleep_msg(float x) {
  return Msg::SetScreenSleep{screen_sleep_seconds(x)};
}
Msg preview_battery_warn_msg(float x) {
  return Msg::PreviewBatteryWarn{
      stepped_value(std::span<const std::uint32_t>(BATTERY_WARN_STEPS), x)};
}
Msg battery_warn_msg(float x) {
  return Msg::SetBatteryWarn{stepped_value(std::span<const std::uint32_t>(BATTERY_WARN_STEPS), x)};
}
Msg preview_battery_suspend_msg(float x) {
  return Msg::PreviewBatterySuspend{
      stepped_value(std::span<const std::uint32_t>(BATTERY_SUSPEND_STEPS), x)};
}
Msg battery_suspend_msg(float x) {
  return Msg::SetBatterySuspend{
      stepped_value(std::span<const std::uint32_t>(BATTERY_SUSPEND_STEPS), x)};
}
Msg preview_output_scale_msg(float x) {
  return Msg::PreviewOutputScale{stepped_value(std::span<const float>(SCALE_STEPS), x)};
}
Msg output_scale_msg(float x) {
  return Msg::SetOutputScale{stepped_value(std::span<const float>(SCALE_STEPS), x)};
}
Msg preview_text_scale_msg(float x) {
  // The preview and set messages carry the same value, so the preview while dragging matches what
  // the release stores.
  return Msg::PreviewTextScale{x + 1.0f};
}
Msg text_scale_msg(float x) {
  return Msg::SetTextScale{x + 1.0f};
}
Msg preview_display_scale_msg(float x) {
  return Msg::PreviewDisplayScale{stepped_value(std::span<const float>(SCALE_STEPS), x)};
}
Msg display_scale_msg(float x) {
  return Msg::SetDisplayScale{stepped_value(std::span<const float>(SCALE_STEPS), x)};
}

fenra::ValueCallback slider_callback(Msg (*make)(float)) {
  return fenra::make_value_callback([make](float x) { return to_message(make(x)); });
}

}  // namespace talvio
