// Runs the toolkit's EGL start-up twice against whatever libEGL the loader finds and prints
// the outcome of each on standard output: "GLES3", "GLES2" or "error: " and the error text,
// followed by " damage" when a swap-with-damage function was found.
#include <cstdio>

#include "egl_context/egl_context.h"

int main() {
  for (int i = 0; i < 2; ++i) {
    auto ctx = fenra::EglContext::create(reinterpret_cast<wl_display*>(&i));
    if (!ctx.ok()) {
      std::printf("error: %s\n", ctx.error().c_str());
      continue;
    }
    std::printf("%s%s\n", ctx.value()->backend().c_str(),
                ctx.value()->has_damage_swap() ? " damage" : "");
  }
  return 0;
}
