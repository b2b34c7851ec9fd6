/*
 * Turns a shaped run into caret positions by adding up the glyph advances for each character and
 * spreading a cluster's width evenly over the characters it covers.
 */
#include "text/caret_stops.h"

#include <algorithm>

namespace fenra {

std::vector<float> caret_stops(const std::vector<RunGlyph>& run, std::string_view text) {
  const DecodedText d = decode_utf8(text);
  const std::size_t n = d.chars.size();
  std::vector<float> stops(n + 1, 0.0f);
  if (n == 0) return stops;
  // The width of the glyphs of each cluster, at the character that starts it.
  std::vector<float> width(n, 0.0f);
  std::vector<bool> starts(n, false);
  for (const auto& g : run) {
    // Finds the character whose byte range holds the glyph's cluster offset.
    auto it = std::upper_bound(d.offsets.begin(), d.offsets.end() - 1, std::size_t{g.cluster});
    const std::size_t i =
        it == d.offsets.begin() ? 0 : static_cast<std::size_t>(it - d.offsets.begin()) - 1;
    width[i] += g.x_advance;
    starts[i] = true;
  }
  float pen = 0;
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && !starts[j]) ++j;
    // For example, one glyph of width 12 covering three characters gives stops 0, 4 and 8, and the
    // pen then moves to 12.
    const float share = width[i] / static_cast<float>(j - i);
    for (std::size_t k = i; k < j; ++k) stops[k] = pen + share * static_cast<float>(k - i);
    pen += width[i];
    i = j;
  }
  stops[n] = pen;
  return stops;
}

}  // namespace fenra
