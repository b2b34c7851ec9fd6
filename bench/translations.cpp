// Cost of the lookups the view makes for every text on every rebuild.

#include <benchmark/benchmark.h>

#include "i18n.h"

namespace {

void BM_TranslateInCurrentLocale(benchmark::State& state) {
  fenra::set_current_locale("de");
  talvio::translate("home.title");  // the first lookup builds the table
  for (auto _ : state) benchmark::DoNotOptimize(talvio::translate("wifi.could_not_connect"));
}
BENCHMARK(BM_TranslateInCurrentLocale);

void BM_TranslateFallingBackToEnglish(benchmark::State& state) {
  fenra::set_current_locale("de");
  for (auto _ : state) benchmark::DoNotOptimize(talvio::translate("display.scale_link"));
}
BENCHMARK(BM_TranslateFallingBackToEnglish);

void BM_TrWithTwoArguments(benchmark::State& state) {
  fenra::set_current_locale("ja");
  for (auto _ : state) {
    benchmark::DoNotOptimize(talvio::tr("common.used_of", {{"used", "3 GB"}, {"total", "8 GB"}}));
  }
}
BENCHMARK(BM_TrWithTwoArguments);

void BM_BuildTable(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(talvio::load_translations());
}
BENCHMARK(BM_BuildTable);

}  // namespace
