#include "app/jobs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "app/job_bodies.h"
#include "app/state.h"

namespace talvio {

void spawn_detached(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "failed to spawn thread: %s\n", e.what());
    std::fflush(stderr);
    std::abort();
  }
}

void spawn_snapshot_worker(SnapshotSender sender) {
  spawn_detached(
      [sender = std::move(sender)]() mutable { job_bodies::snapshot(std::move(sender)); });
}

void spawn_update_check(UpdateSender sender) {
  spawn_detached(
      [sender = std::move(sender)]() mutable { job_bodies::update_check(std::move(sender)); });
}

void spawn_wifi_scan(State& state) {
  if (state.wifi_scanning) return;
  state.wifi_scanning = true;
  std::erase_if(state.networks, [](const WifiNetwork& n) { return !n.active; });
  spawn_detached([tx = state.result_tx]() mutable { job_bodies::wifi_scan(std::move(tx)); });
}

void spawn_bt_scan(State& state) {
  if (state.bt_scanning) return;
  state.bt_scanning = true;
  std::erase_if(state.bt_devices, [](const BtDevice& d) { return !d.paired; });
  spawn_detached([tx = state.result_tx]() mutable { job_bodies::bt_scan(std::move(tx)); });
}

void spawn_audio_refresh(const ResultSender& sender) {
  spawn_detached([tx = sender]() mutable { job_bodies::audio_poll(std::move(tx)); });
}

void spawn_outputs_refresh(State& state) {
  if (state.outputs_busy) return;
  state.outputs_busy = true;
  spawn_detached([tx = state.result_tx]() mutable { job_bodies::outputs_refresh(std::move(tx)); });
}

void spawn_output_scale_job(State& state, std::string connector, double scale) {
  state.outputs_busy = true;
  spawn_detached([tx = state.result_tx, c = std::move(connector), scale]() mutable {
    job_bodies::output_scale(std::move(tx), std::move(c), scale);
  });
}

void spawn_output_scale_value_job(State& state, std::string connector, double scale) {
  state.outputs_busy = true;
  spawn_detached([tx = state.result_tx, c = std::move(connector), scale]() mutable {
    job_bodies::output_scale_value(std::move(tx), std::move(c), scale);
  });
}

void spawn_output_mode_job(State& state, std::string connector, std::string mode) {
  state.outputs_busy = true;
  spawn_detached([tx = state.result_tx, c = std::move(connector), m = std::move(mode)]() mutable {
    job_bodies::output_mode(std::move(tx), std::move(c), std::move(m));
  });
}

void spawn_output_enabled_job(State& state, std::string connector, bool on) {
  state.outputs_busy = true;
  spawn_detached([tx = state.result_tx, c = std::move(connector), on]() mutable {
    job_bodies::output_enabled(std::move(tx), std::move(c), on);
  });
}

void spawn_output_position_job(State& state, std::string connector, std::int32_t x,
                               std::int32_t y) {
  state.outputs_busy = true;
  spawn_detached([tx = state.result_tx, c = std::move(connector), x, y]() mutable {
    job_bodies::output_position(std::move(tx), std::move(c), x, y);
  });
}

void spawn_display_mode_job(State& state, bool extend) {
  state.outputs_busy = true;
  spawn_detached([tx = state.result_tx, extend]() mutable {
    job_bodies::display_mode(std::move(tx), extend);
  });
}

}  // namespace talvio
