#pragma once
// Bidirectional runs of a paragraph, from the system's bidi library. The library is loaded on
// the first text that needs it, not at start: plain ASCII text has no right-to-left or embedding
// characters, so a window that shows only ASCII never maps it. Without the library, text is
// laid out left to right.

#include <fribidi.h>

#include <cstddef>
#include <string>
#include <vector>

namespace fenra {

struct BidiRun {
  std::size_t start, end;  // character indexes, logical order
  int level;
  bool operator==(const BidiRun&) const = default;
};

struct BidiLibrary {
  decltype(&fribidi_get_bidi_type) get_bidi_type;
  decltype(&fribidi_get_bidi_types) get_bidi_types;
  decltype(&fribidi_get_bracket_types) get_bracket_types;
  decltype(&fribidi_get_par_embedding_levels_ex) get_par_embedding_levels_ex;
  decltype(&fribidi_reorder_line) reorder_line;
};

// The library's entry points, loaded once per process; none when it cannot be loaded (said
// once on standard error).
const BidiLibrary* bidi_library();

// Whether `c` ends a paragraph (bidi class B), known without asking the library.
bool bidi_paragraph_separator(char32_t c);

// Visual runs of the first paragraph: levels by the bidirectional algorithm with the paragraph
// direction taken from the text, one line, runs reordered by rule L2. Plain ASCII has no
// right-to-left or embedding characters, so it is answered without the library: one
// left-to-right run, as most of what a window lays out is.
std::vector<BidiRun> visual_runs(const std::u32string& chars);

// The same from `library` whatever the text; without one, the first paragraph as one
// left-to-right run.
std::vector<BidiRun> visual_runs(const std::u32string& chars, const BidiLibrary* library);

}  // namespace fenra
