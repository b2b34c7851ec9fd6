// Caret positions between the characters of a shaped run, from its glyphs' clusters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/caret_stops.h"

namespace fenra {
namespace {

struct StopsCase {
  const char* name;
  std::string text;
  // (cluster, advance) of each glyph in drawing order.
  std::vector<std::pair<std::uint32_t, float>> glyphs;
  std::vector<float> stops;
};

void PrintTo(const StopsCase& c, std::ostream* os) {
  *os << c.name;
}

class CaretStops : public ::testing::TestWithParam<StopsCase> {};

TEST_P(CaretStops, FollowTheGlyphsThatDrawEachCharacter) {
  std::vector<RunGlyph> run;
  for (const auto& [cluster, advance] : GetParam().glyphs)
    run.push_back(RunGlyph{nullptr, 1, advance, 0, 0, cluster});
  EXPECT_EQ(caret_stops(run, GetParam().text), GetParam().stops);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CaretStops,
    ::testing::Values(
        StopsCase{"empty", "", {}, {0}},
        // Kerning narrows the pair: the pen positions, not the letters' own widths.
        StopsCase{"left_to_right", "AVA", {{0, 9}, {1, 8}, {2, 10}}, {0, 9, 17, 27}},
        // Two glyphs for one character (a vowel sign split around its consonant) and one glyph
        // for three (a conjunct, its characters three bytes each): each cluster's width spread
        // over its characters.
        StopsCase{
            "clusters", "\u0915\u094d\u0937\u094b", {{0, 12}, {9, 3}, {9, 5}}, {0, 4, 8, 12, 20}},
        // Right to left: the first character's glyph is drawn last, the caret stops add up
        // the characters in their own order.
        StopsCase{"right_to_left", "\u0627\u0628\u062a", {{4, 7}, {2, 5}, {0, 3}}, {0, 3, 8, 15}},
        // Characters no glyph draws (a font covers none of them) share the cluster before.
        StopsCase{"undrawn", "ab?c", {{0, 6}, {1, 8}, {3, 6}}, {0, 6, 10, 14, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fenra
