// Setting a value made of one word wider than its line (a path or a name a tool printed): 1,000,
// 10,000 and 100,000 bytes, worked out afresh each time, and found again as a frame finds it; a
// word of Bengali syllables, whose cuts the Unicode library's grapheme clusters decide; and a name
// of parts, cut after its own '-', '/', '_' and '.'. The fresh cost grows with the word's length,
// not its square.

#include <benchmark/benchmark.h>

#include <string>

#include "software_render/software_canvas.h"
#include "text/canvas_text.h"
#include "widget/text.h"

namespace {

using namespace fenra;

std::string word_of(std::int64_t bytes) {
  std::string w = "/";
  while (static_cast<std::int64_t>(w.size()) < bytes) w += "media";
  w.resize(static_cast<std::size_t>(bytes));
  return w;
}

// Sets the word on lines anew at each iteration: nothing kept from the last.
void set_fresh(benchmark::State& state, const std::string& word) {
  SoftwareCanvas canvas(1280, 80);
  for (auto _ : state) {
    canvas.set_texts().clear();
    clear_shaped_run_cache();
    benchmark::DoNotOptimize(set_value_lines(word, canvas, std::nullopt, 16, 16, 1200));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

void BM_SetLongValueFresh(benchmark::State& state) {
  set_fresh(state, word_of(state.range(0)));
}
BENCHMARK(BM_SetLongValueFresh)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Syllables of a consonant, a nukta and a vowel sign, one grapheme cluster each.
std::string marked_word_of(std::int64_t bytes) {
  std::string w;
  while (static_cast<std::int64_t>(w.size()) < bytes) w += "\u09A1\u09BC\u09BF\u0995";
  return w;
}

void BM_SetLongMarkedValueFresh(benchmark::State& state) {
  set_fresh(state, marked_word_of(state.range(0)));
}
BENCHMARK(BM_SetLongMarkedValueFresh)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Parts joined by '-', '/', '_' and '.', with now and then a part nearly a line long, so that
// a line often ends well before the furthest cut it holds and the next one reads its end again.
std::string punctuated_word_of(std::int64_t bytes) {
  const std::string parts =
      "Home-Network-5G-Upstairs/my.device.name_local-" + std::string(120, 'a');
  std::string w;
  while (static_cast<std::int64_t>(w.size()) < bytes) w += parts;
  w.resize(static_cast<std::size_t>(bytes));
  return w;
}

void BM_SetLongPunctuatedValueFresh(benchmark::State& state) {
  set_fresh(state, punctuated_word_of(state.range(0)));
}
BENCHMARK(BM_SetLongPunctuatedValueFresh)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_SetLongValueKept(benchmark::State& state) {
  const std::string word = word_of(state.range(0));
  SoftwareCanvas canvas(1280, 80);
  (void)set_value_lines(word, canvas, std::nullopt, 16, 16, 1200);
  for (auto _ : state)
    benchmark::DoNotOptimize(set_value_lines(word, canvas, std::nullopt, 16, 16, 1200));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SetLongValueKept)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
