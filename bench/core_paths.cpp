// Costs on the user-interface thread's paths: starting a short tool, reading the preference
// text, and passing worker results through their bounded channel.
#include <benchmark/benchmark.h>

#include <string>

#include "app/config.h"
#include "app/jobs.h"
#include "system/command.h"

namespace {

void BM_RunCaptureShortTool(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(talvio::run_capture("true", {"x"}));
}
BENCHMARK(BM_RunCaptureShortTool)->Unit(benchmark::kMicrosecond);

void BM_ParsePreferenceText(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 100; ++i)
    text += "key" + std::to_string(i) + " = \"value " + std::to_string(i) + "\"\r\n";
  for (auto _ : state) benchmark::DoNotOptimize(talvio::parse_config(text));
}
BENCHMARK(BM_ParsePreferenceText);

void BM_WorkerResultRoundTrip(benchmark::State& state) {
  auto [tx, rx] = fenra::bounded_channel<talvio::WorkerResult>(talvio::WORKER_RESULT_CAPACITY);
  for (auto _ : state) {
    tx.send(talvio::WorkerResult::Connectivity{4});
    benchmark::DoNotOptimize(rx.try_recv());
  }
}
BENCHMARK(BM_WorkerResultRoundTrip);

}  // namespace
