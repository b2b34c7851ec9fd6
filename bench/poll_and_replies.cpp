// The poll hook runs on every loop turn: its cost with nothing waiting, and the cost of reading
// the compositor's replies.

#include <benchmark/benchmark.h>

#include "app/poll.h"
#include "app/state.h"
#include "system/compositor_socket.h"

namespace {

using namespace talvio;

void BM_PollWithNothingWaiting(benchmark::State& st) {
  State s;
  auto [stx, srx] = fenra::channel<SystemSnapshot>();
  s.snapshot_tx = std::move(stx);
  s.snapshot_rx = std::move(srx);
  auto [rtx, rrx] = fenra::bounded_channel<WorkerResult>(WORKER_RESULT_CAPACITY);
  s.result_tx = std::move(rtx);
  s.result_rx = std::move(rrx);
  s.snapshot_running = true;  // a snapshot is out: no clock reading, no job
  for (auto _ : st) benchmark::DoNotOptimize(poll(s));
}
BENCHMARK(BM_PollWithNothingWaiting);

void BM_ParseOutputsReply(benchmark::State& st) {
  std::string reply = R"({"mode":"extend","outputs":[)";
  for (int i = 0; i < 3; ++i) {
    if (i) reply += ",";
    reply += R"({"connector":"DP-)" + std::to_string(i) +
             R"(","make":"Dell","model":"U2720Q","external":true,"primary":false,)"
             R"("enabled":true,"auto_scale":1.5,"scale":0,"scale_applied":1.5,)"
             R"("current_mode":"3840x2160@60.000","modes":["3840x2160@60.000","2560x1440@59.951",)"
             R"("1920x1080@60.000"],"position":[0,0],"logical_size":[2560,1440]})";
  }
  reply += "]}\n";
  for (auto _ : st) benchmark::DoNotOptimize(parse_outputs_reply(reply));
}
BENCHMARK(BM_ParseOutputsReply);

void BM_ScaleField(benchmark::State& st) {
  const std::string reply = R"({"ok":true,"scale":1.25,"automatic":2})";
  for (auto _ : st) benchmark::DoNotOptimize(reply_number_field(reply, "automatic"));
}
BENCHMARK(BM_ScaleField);

}  // namespace
