#pragma once
// Where a caret stands between the characters of a shaped run: the positions input and editing
// use, taken from the glyphs that are drawn rather than from each character measured alone.

#include <string_view>
#include <vector>

#include "text/canvas_text.h"

namespace fenra {

// One position per character boundary of `text` (its character count plus one): the advances
// of the glyphs that draw the characters before the boundary, so the last is the run's width.
// A cluster of several characters (a conjunct, a base with its marks, a ligature) shares its
// width evenly among them. In a left-to-right run each position is the pen position at that
// boundary. `run` is `text` shaped (shape_with_fallback).
std::vector<float> caret_stops(const std::vector<RunGlyph>& run, std::string_view text);

}  // namespace fenra
