#pragma once
// The one way the program starts a thread of its own.

#include <functional>
#include <thread>

namespace talvio {

// Starts a thread with default settings that runs the body. Every thread of the program's own
// starts here; one that cannot be created stops the program with "failed to spawn thread" and
// the system's error text. The caller owns the thread (joins or detaches it).
std::thread launch_thread(std::function<void()> body);

}  // namespace talvio
