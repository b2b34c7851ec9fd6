#include "surfaces/first_frame.h"

#include <wayland-client.h>

#include "app_state/app_data.h"
#include "surfaces/cursor_shape.h"
#include "fenra/app.h"

namespace fenra {

namespace {

void sync_done(void* data, wl_callback* cb, std::uint32_t) {
  auto& gate = *static_cast<FirstFrameGate*>(data);
  wl_callback_destroy(cb);
  if (gate.sync == cb) gate.sync = nullptr;
  gate.acknowledged = true;
}

const wl_callback_listener kSync = {sync_done};

}  // namespace

void after_first_frame(AppData& app, std::function<void()> work) {
  if (app.surfaces.first_frame.released) {
    work();
    return;
  }
  app.surfaces.first_frame.held.push_back(std::move(work));
}

void watch_first_frame(AppData& app) {
  FirstFrameGate& gate = app.surfaces.first_frame;
  if (gate.released || gate.acknowledged || gate.sync || app.surfaces.frames_presented == 0) return;
  if (!app.globals.display) {
    gate.acknowledged = true;
    return;
  }
  // Requests are processed in order: the answer comes once the first frame's commit is in.
  gate.sync = wl_display_sync(app.globals.display);
  wl_callback_add_listener(gate.sync, &kSync, &gate);
  wl_display_flush(app.globals.display);
}

void release_after_first_frame(AppData& app) {
  FirstFrameGate& gate = app.surfaces.first_frame;
  if (gate.released || !gate.acknowledged) return;
  gate.released = true;
  std::vector<std::function<void()>> held;
  held.swap(gate.held);
  for (auto& work : held) work();
  if (app.app) app.app->first_frame_presented();
  // The application's start-up work changes its state without a message: draw it again.
  apply_redraw_requests(app, std::nullopt);
}

}  // namespace fenra
