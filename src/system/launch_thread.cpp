/*
 * Wraps std::thread construction so that a thread which cannot be created prints the error,
 * flushes stderr and aborts instead of throwing.
 */
#include "system/launch_thread.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace talvio {

std::thread launch_thread(std::function<void()> body) {
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "failed to spawn thread: %s\n", e.what());
    std::fflush(stderr);
    std::abort();
  }
}

}  // namespace talvio
