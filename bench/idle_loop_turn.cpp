// Cost of one loop turn with nothing to do: a dispatch that finds no ready source (zero wait)
// and the after-dispatch steps with an idle application.
#include <benchmark/benchmark.h>

#include "run/run_loop.h"
#include "app_state/app_data.h"
#include "fenra/channel.h"
#include "event_loop/loop.h"
#include "support/quiet_app.h"

namespace {

// The application starts with its main surface and its own overlays marked clean, so
// after_dispatch runs each turn with nothing marked to redraw.
void BM_IdleLoopTurn(benchmark::State& state) {
  auto loop = fenra::EventLoop::create();
  fenra::AppData app;
  app.app = std::make_unique<test_support::QuietApp>("bench");
  app.surfaces.main_dirty = false;
  app.own_overlays.dirty = false;
  // The channel's descriptor gives the loop one registered source that is not ready; tx stays
  // alive in this scope so the channel stays open.
  auto [tx, rx] = fenra::loop_channel<fenra::Message>();
  (void)(*loop)->add_fd(rx.fd(), [&rx = rx]() -> fenra::SourceResult {
    rx.clear_wake();
    while (rx.try_recv()) {
    }
    return fenra::Unit{};
  });
  (void)(*loop)->add_timer(std::chrono::steady_clock::now() + std::chrono::seconds(5),
                           [] { return std::optional(std::chrono::steady_clock::now()); });
  for (auto _ : state) {
    // A zero wait makes dispatch return at once when no source is ready, so the turn never blocks.
    auto r = (*loop)->dispatch(std::chrono::nanoseconds(0));
    benchmark::DoNotOptimize(r.ok());
    fenra::after_dispatch(app);
  }
}
BENCHMARK(BM_IdleLoopTurn);

// Each turn sends one message and then dispatches with no timeout, so a turn lasts from the send
// until the handler has drained it.
void BM_MessageWakesLoop(benchmark::State& state) {
  auto loop = fenra::EventLoop::create();
  auto [tx, rx] = fenra::loop_channel<fenra::Message>();
  int got = 0;
  (void)(*loop)->add_fd(rx.fd(), [&]() -> fenra::SourceResult {
    rx.clear_wake();
    while (rx.try_recv()) ++got;
    return fenra::Unit{};
  });
  for (auto _ : state) {
    tx.send(fenra::Message::of(1));
    (void)(*loop)->dispatch(std::nullopt);
  }
  // Reading got after the loop keeps the handler's count from being optimised away.
  benchmark::DoNotOptimize(got);
}
BENCHMARK(BM_MessageWakesLoop);

}  // namespace
