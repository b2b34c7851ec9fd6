#pragma once
// Bidirectional runs of a paragraph, from the system's bidi library.

#include <cstddef>
#include <string>
#include <vector>

namespace fenra {

struct BidiRun {
  std::size_t start, end;  // character indexes, logical order
  int level;
  bool operator==(const BidiRun&) const = default;
};

// Whether `c` ends a paragraph (bidi class B), known without asking the library.
bool bidi_paragraph_separator(char32_t c);

// Visual runs of the first paragraph: levels by the bidirectional algorithm with the paragraph
// direction taken from the text, one line, runs reordered by rule L2. Plain ASCII has no
// right-to-left or embedding characters, so it is answered without the library: one
// left-to-right run, as most of what a window lays out is.
std::vector<BidiRun> visual_runs(const std::u32string& chars);

// The same from the library whatever the text.
std::vector<BidiRun> library_visual_runs(const std::u32string& chars);

}  // namespace fenra
