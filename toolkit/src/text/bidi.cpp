/*
 * Computes the visual order of the first paragraph of a UTF-32 string as runs of equal embedding
 * level. Pure-ASCII text yields a single level-0 run up to the first paragraph separator, as does
 * any text when the bidi library cannot be opened. Otherwise the library, opened once per process
 * through dlopen, supplies character types, bracket types and levels, and the runs are then
 * reordered here by rule L2.
 */
#include "text/bidi.h"

#include <dlfcn.h>

#include <algorithm>
#include <optional>

#include "util/library_symbol.h"
#include "util/log.h"

namespace fenra {
namespace {

std::optional<BidiLibrary> load() {
  void* lib = dlopen("libfribidi.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    log_line("[fenra] bidi library unavailable ({}); text laid out left to right", dlerror());
    return std::nullopt;
  }
  BidiLibrary l{};
  // A single missing entry point makes the whole library count as unavailable, so callers never
  // receive a partly filled BidiLibrary.
  if (resolve_symbol(lib, "fribidi_get_bidi_type", l.get_bidi_type) &&
      resolve_symbol(lib, "fribidi_get_bidi_types", l.get_bidi_types) &&
      resolve_symbol(lib, "fribidi_get_bracket_types", l.get_bracket_types) &&
      resolve_symbol(lib, "fribidi_get_par_embedding_levels_ex", l.get_par_embedding_levels_ex) &&
      resolve_symbol(lib, "fribidi_reorder_line", l.reorder_line))
    return l;
  log_line(
      "[fenra] bidi library unavailable (an entry point is missing); text laid out left to "
      "right");
  return std::nullopt;
}

template <typename Separator>
std::size_t first_paragraph_length(const std::u32string& chars, Separator separator) {
  std::size_t n = 0;
  while (n < chars.size() && !separator(chars[n])) ++n;
  return n;
}

std::vector<BidiRun> left_to_right(std::size_t n) {
  // Empty text gives no runs rather than one empty run.
  if (n == 0) return {};
  return {{0, n, 0}};
}

}  // namespace

const BidiLibrary* bidi_library() {
  // Loaded once and kept for the life of the process.
  static const std::optional<BidiLibrary> lib = load();
  // A failed load is not retried; every later caller gets null.
  return lib ? &*lib : nullptr;
}

bool bidi_paragraph_separator(char32_t c) {
  switch (c) {
    case 0x0A:
    case 0x0D:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x85:
    case 0x2029:
      return true;
    default:
      return false;
  }
}

std::vector<BidiRun> visual_runs(const std::u32string& chars) {
  const bool ascii = std::all_of(chars.begin(), chars.end(), [](char32_t c) { return c < 0x80; });
  if (ascii) return left_to_right(first_paragraph_length(chars, bidi_paragraph_separator));
  return visual_runs(chars, bidi_library());
}

std::vector<BidiRun> visual_runs(const std::u32string& chars, const BidiLibrary* library) {
  if (!library) return left_to_right(first_paragraph_length(chars, bidi_paragraph_separator));
  // On this path the library's classification of block separators decides where the paragraph
  // ends, not bidi_paragraph_separator.
  const std::size_t n = first_paragraph_length(
      chars, [&](char32_t c) { return library->get_bidi_type(c) == FRIBIDI_TYPE_BS; });
  if (n == 0) return {};
  std::vector<FriBidiCharType> types(n);
  std::vector<FriBidiBracketType> brackets(n);
  std::vector<FriBidiLevel> levels(n);
  const auto* str = reinterpret_cast<const FriBidiChar*>(chars.data());
  const auto len = static_cast<FriBidiStrIndex>(n);
  library->get_bidi_types(str, len, types.data());
  library->get_bracket_types(str, len, types.data(), brackets.data());
  // FRIBIDI_PAR_ON lets the library choose the direction from the text. On return, base holds the
  // direction it chose, which reorder_line needs.
  FriBidiParType base = FRIBIDI_PAR_ON;
  const FriBidiLevel max = library->get_par_embedding_levels_ex(types.data(), brackets.data(), len,
                                                                &base, levels.data());
  // A highest level of zero means every character is left to right, so there is nothing to
  // reorder.
  if (max == 0) return left_to_right(n);
  // Rule L1: trailing white space and separators go back to the paragraph level.
  [[maybe_unused]] const FriBidiLevel line_max =
      library->reorder_line(0, types.data(), len, 0, base, levels.data(), nullptr, nullptr);
  std::vector<BidiRun> runs;
  // Groups consecutive characters of equal level. For example, levels 0,0,1,1,0 give runs [0,2) at
  // level 0, [2,4) at level 1 and [4,5) at level 0.
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && levels[j] == levels[i]) ++j;
    runs.push_back({i, j, static_cast<int>(levels[i])});
    i = j;
  }
  // lowest_odd starts at 1000, so when no run is odd the loop below reverses nothing unless
  // highest reaches that value.
  int highest = 0, lowest_odd = 1000;
  for (const auto& r : runs) {
    highest = std::max(highest, r.level);
    if (r.level % 2 == 1) lowest_odd = std::min(lowest_odd, r.level);
  }
  // Rule L2: from the highest level down to the lowest odd one, each maximal stretch of runs at
  // that level or above is reversed. For runs A0 B1 C2 D1, level 2 reverses C alone and level 1
  // reverses B C D, giving A D C B.
  for (int lvl = highest; lvl >= lowest_odd && lvl > 0; --lvl) {
    for (std::size_t i = 0; i < runs.size();) {
      if (runs[i].level < lvl) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < runs.size() && runs[j].level >= lvl) ++j;
      std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i),
                   runs.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  return runs;
}

}  // namespace fenra
