#pragma once
// The application's request to move keyboard focus to a widget named by its id, such as
// "wifi/password", resolved against the hit regions the last frame drew.

#include "input/input_context.h"

namespace fenra {

// How many drawn frames a request whose widget is missing waits for it before it is dropped.
inline constexpr std::uint32_t kFocusRequestFrames = 2;

// Once per loop turn, after drawing: takes the application's request (or the deferred one) and
// focuses its widget. A missing widget asks for one new frame and is retried after each drawn
// frame, at most kFocusRequestFrames times, so it never keeps the window redrawing.
void serve_focus_request(InputContext& ctx);

}  // namespace fenra
