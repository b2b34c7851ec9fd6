#pragma once
// How long the compositor's request socket is waited on.

#include <chrono>

namespace talvio {

// Every exchange with the compositor, connection included, ends by this time after it began.
inline constexpr std::chrono::milliseconds kCompositorRequestLimit{2000};

}  // namespace talvio
