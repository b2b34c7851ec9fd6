// Cost of one loop turn with nothing to do: a dispatch that finds no ready source (zero wait)
// and the after-dispatch steps with an idle application.
#include <benchmark/benchmark.h>

#include "app/run_loop.h"
#include "event_loop/app_data.h"
#include "event_loop/channel.h"
#include "event_loop/loop.h"

namespace {

class IdleApp : public fenra::App {
 public:
  std::string app_id() const override { return "bench"; }
  std::optional<fenra::WindowConfig> window_config() const override { return std::nullopt; }
  void restore_state(const std::vector<std::uint8_t>&) override {}
  std::vector<std::uint8_t> save_state() const override { return {}; }
  void set_sender(fenra::MessageSender) override {}
  std::vector<fenra::Message> poll() override { return {}; }
  void update(fenra::Message) override {}
  fenra::Element view() const override { return {}; }
  bool is_animating() const override { return false; }
  std::optional<std::string> take_focus_request() override { return std::nullopt; }
};

void BM_IdleLoopTurn(benchmark::State& state) {
  auto loop = fenra::EventLoop::create();
  fenra::AppData app;
  app.app = std::make_unique<IdleApp>();
  app.main_dirty = false;
  app.overlays_dirty = false;
  auto [tx, rx] = fenra::make_channel<fenra::Message>();
  (void)(*loop)->add_fd(rx.fd(), [&rx = rx]() -> fenra::SourceResult {
    rx.clear_wake();
    while (rx.try_recv()) {
    }
    return fenra::Unit{};
  });
  (void)(*loop)->add_timer(std::chrono::steady_clock::now() + std::chrono::seconds(5),
                           [] { return std::optional(std::chrono::steady_clock::now()); });
  for (auto _ : state) {
    auto r = (*loop)->dispatch(std::chrono::nanoseconds(0));
    benchmark::DoNotOptimize(r.ok());
    fenra::after_dispatch(app);
  }
}
BENCHMARK(BM_IdleLoopTurn);

void BM_MessageWakesLoop(benchmark::State& state) {
  auto loop = fenra::EventLoop::create();
  auto [tx, rx] = fenra::make_channel<fenra::Message>();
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
  benchmark::DoNotOptimize(got);
}
BENCHMARK(BM_MessageWakesLoop);

}  // namespace
