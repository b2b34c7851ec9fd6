// Cost of turning SSID bytes into the comparable text (done for every access point of a scan and
// every saved connection).
#include <benchmark/benchmark.h>

#include "system/network.h"

namespace {

void BM_SsidTextValid(benchmark::State& state) {
  const std::string name = "  Cafe Wi-Fi \xF0\x9F\x93\xB6 5G ";
  const std::vector<uint8_t> bytes(name.begin(), name.end());
  for (auto _ : state) benchmark::DoNotOptimize(talvio::ssid_text_from_bytes(bytes));
}
BENCHMARK(BM_SsidTextValid);

void BM_SsidTextInvalid(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 32; ++i) bytes.push_back(static_cast<uint8_t>(0x80 + i * 4));
  for (auto _ : state) benchmark::DoNotOptimize(talvio::ssid_text_from_bytes(bytes));
}
BENCHMARK(BM_SsidTextInvalid);

void BM_SsidTextFromSettings(benchmark::State& state) {
  talvio::ConnectionSettings settings;
  const std::string name = "HomeNetwork";
  settings["connection"]["id"] = sdbus::Variant(name);
  settings["802-11-wireless"]["ssid"] =
      sdbus::Variant(std::vector<uint8_t>(name.begin(), name.end()));
  for (auto _ : state) benchmark::DoNotOptimize(talvio::ssid_text(settings));
}
BENCHMARK(BM_SsidTextFromSettings);

}  // namespace
