#pragma once
// The compositor's request socket: outputs, scales and the raise request.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "system/compositor_limit.h"
#include "system/output_list.h"

namespace talvio {

// The scale steps offered for the interface scale and for each output.
inline constexpr std::array<float, 7> SCALE_STEPS = {1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f};

// Request texts: one JSON object on one line, members in a fixed order, every text value
// JSON-escaped (connector and mode names come from an earlier reply and are not trusted).
std::string activate_app_id_request(std::string_view app_id);
std::string get_output_scale_request();
std::string set_output_scale_request(float scale);
std::string list_outputs_request();
std::string output_mode_request(std::string_view connector, std::string_view mode);
std::string output_position_request(std::string_view connector, std::int32_t x, std::int32_t y);
std::string output_enabled_request(std::string_view connector, bool enabled);
std::string output_scale_request(std::string_view connector, double scale);
std::string display_mode_request(bool extend);

// One exchange over $XDG_RUNTIME_DIR/kolm-$WAYLAND_DISPLAY.sock: the request and a line feed
// out, one line back (with its line feed when it had one). Nothing on any failure, and nothing
// once `limit` has passed.
std::optional<std::string> compositor_request(
    std::string_view request, std::chrono::milliseconds limit = kCompositorRequestLimit);
// The same exchange, telling a compositor that let it run out of time (it may still act on the
// request) from one that is absent, hung up or answered.
struct CompositorAnswer {
  std::optional<std::string> reply;
  bool timed_out = false;
};
CompositorAnswer compositor_exchange(std::string_view request,
                                     std::chrono::milliseconds limit = kCompositorRequestLimit);
// Asks the compositor to raise the window of `app_id`: the request without a line feed, no
// reply read, every failure ignored.
void compositor_activate_app_id(std::string_view app_id,
                                std::chrono::milliseconds limit = kCompositorRequestLimit);

// The unsigned decimal number right after "key": in the reply, read without a JSON parser.
std::optional<float> reply_number_field(std::string_view reply, std::string_view key);
// (configured scale, automatic scale): (0.0, 1.0) when the compositor says nothing usable.
std::pair<float, float> read_output_scale(
    std::chrono::milliseconds limit = kCompositorRequestLimit);
// True when the compositor answered the request.
bool write_output_scale(float scale, std::chrono::milliseconds limit = kCompositorRequestLimit);
void configure_output_scale(std::string_view connector, double scale);

// The list_outputs reply read strictly: any malformed output fails the whole list.
std::optional<OutputList> parse_outputs_reply(std::string_view reply);
std::optional<OutputList> query_outputs(std::chrono::milliseconds limit = kCompositorRequestLimit);
// The same listing, saying whether the compositor let it run out of time.
struct OutputsListing {
  std::optional<OutputList> list;
  bool timed_out = false;
};
OutputsListing list_outputs(std::chrono::milliseconds limit = kCompositorRequestLimit);

// Index into SCALE_STEPS of the step nearest to `value`; the lower step wins a tie.
std::size_t nearest_scale_step(float value);

}  // namespace talvio
