/*
 * Checks the raw readers that turn parsed JSON into theme records: read_slot for one slot token,
 * and read_theme_document for a whole document. Each fault case pairs JSON text with the exact
 * error string the reader must return. The messages cover missing, unknown and duplicate fields,
 * wrong types, out-of-range integers, bad enum variants and wrong array lengths. Records may be
 * written as objects or as positional arrays, and one test checks that defaults, aliases and array
 * forms read without error.
 */
#include <gtest/gtest.h>

#include <string>

#include "theme/schema/raw.h"

namespace fenra {
namespace {

using nlohmann::json;

// One JSON input and the exact error text expected for it, shared by the slot and document suites.
struct FaultCase {
  const char* json_text;
  const char* message;
};

// json::parse throws on malformed text, so every case must be valid JSON whose fault lies in its
// shape; "(read)" shows an unexpected success in the failure output.
std::string slot_error(const char* text) {
  const auto r = read_slot(json::parse(text));
  return r.ok() ? "(read)" : r.error();
}

class TokenFault : public testing::TestWithParam<FaultCase> {};

TEST_P(TokenFault, IsReportedWithItsMessage) {
  EXPECT_EQ(slot_error(GetParam().json_text), GetParam().message) << GetParam().json_text;
}

// Slot objects are chosen by their "type" tag and arrays by their first element: ["color"] fails
// on its length, while ["surface"] fails for being a sequence at all. Unknown keys inside a stop
// or a solid fill are rejected, weights must be whole numbers within u16, and line_height must
// match one of its untagged forms, so a plain number such as 20 fits none of them.
INSTANTIATE_TEST_SUITE_P(
    Tokens, TokenFault,
    testing::Values(
        FaultCase{R"({"type":"color"})", "missing field `value`"},
        FaultCase{R"({"value":"#000000"})", "missing field `type`"},
        FaultCase{R"({"type":"colour","value":"#000000"})",
                  "unknown variant `colour`, expected one of `color`, `linear`, `radial`, "
                  "`shadows`, `surface`, `typography`"},
        FaultCase{R"({"type":1})", "invalid type: integer `1`, expected variant identifier"},
        FaultCase{R"("#000000")",
                  "invalid type: string \"#000000\", expected internally tagged enum RawSlot"},
        FaultCase{R"({"type":"color","value":5})", "invalid type: integer `5`, expected a string"},
        FaultCase{R"({"type":"color","value":"#f00"})",
                  "invalid colour `#f00` (expected `#RRGGBB`, `#RRGGBBAA` or `rgb[a](…)`)"},
        FaultCase{
            R"({"type":"linear","angle_deg":0,"stops":[{"pos":0,"position":1,"color":"#000000"}]})",
            "duplicate field `pos`"},
        FaultCase{R"({"type":"linear","angle_deg":0,"stops":[{"pos":0,"color":"#000000","at":1}]})",
                  "unknown field `at`, expected one of `pos`, `position`, `color`"},
        FaultCase{R"({"type":"linear","angle_deg":"0","stops":[]})",
                  "invalid type: string \"0\", expected f32"},
        FaultCase{R"({"type":"shadows","shadows":[{"offset":[0,1],"color":"#000000"}]})",
                  "missing field `blur`"},
        FaultCase{R"({"type":"shadows","shadows":[{"offset":[0],"blur":1,"color":"#000000"}]})",
                  "invalid length 1, expected an array of length 2"},
        FaultCase{R"({"type":"shadows","shadows":[{"offset":[0,1,2],"blur":1,"color":"#000000"}]})",
                  "invalid length 3, expected 2 elements in sequence"},
        FaultCase{R"({"type":"shadows","shadows":[[[0,1]]]})",
                  "invalid length 1, expected struct RawShadow with 5 elements"},
        FaultCase{
            R"({"type":"surface","fill":{"type":"solid","color":"#000000"},"shadows":[{"offset":[0,1],"blur":1}]})",
            "data did not match any variant of untagged enum RawShadowsRef"},
        FaultCase{
            R"({"type":"surface","fill":{"type":"solid","color":"#000000"},"inset_shadows":null})",
            "invalid type: null, expected a sequence"},
        FaultCase{R"({"type":"surface","fill":"#000000"})",
                  "invalid type: string \"#000000\", expected internally tagged enum RawPaint"},
        FaultCase{R"({"type":"surface","fill":{"type":3,"color":"#000000"}})",
                  "invalid value: integer `3`, expected variant index 0 <= i < 3"},
        FaultCase{R"({"type":"surface","fill":{"type":"solid","color":"#000000","x":1}})",
                  "unknown field `x`, expected `color`"},
        FaultCase{
            R"({"type":"shadows","shadows":[{"offset":[0,1],"blur":1,"color":"#000000","blend":{"multiply":1}}]})",
            "invalid type: integer `1`, expected unit"},
        FaultCase{
            R"({"type":"shadows","shadows":[{"offset":[0,1],"blur":1,"color":"#000000","blend":3}]})",
            "invalid type: integer `3`, expected string or map"},
        FaultCase{R"({"type":"color","value":"#000000","meta":null})",
                  "invalid type: null, expected struct RawMetadata"},
        FaultCase{R"(["color"])",
                  "invalid length 0, expected struct variant RawSlot::Color with 2 elements"},
        FaultCase{R"(["surface"])",
                  "invalid type: sequence, expected struct variant RawSlot::Surface"},
        FaultCase{
            R"({"type":"typography","family":"body","weight":400,"size":12,"line_height":{"px":14}})",
            "invalid type: string \"body\", expected struct RawFontRef"},
        FaultCase{
            R"({"type":"typography","family":{"ref":"b"},"weight":400.0,"size":12,"line_height":{"px":14}})",
            "invalid type: floating point `400.0`, expected u16"},
        FaultCase{
            R"({"type":"typography","family":{"ref":"b"},"weight":-1,"size":12,"line_height":{"px":14}})",
            "invalid value: integer `-1`, expected u16"},
        FaultCase{
            R"({"type":"typography","family":{"ref":"b"},"weight":400,"lineheight":{"px":14},"size":12})",
            "missing field `line_height`"},
        FaultCase{R"({"type":"typography","weight":400,"line_height":{"px":14}})",
                  "missing field `family`"},
        FaultCase{
            R"({"type":"typography","family":{"ref":"b"},"weight":400,"size":12,"line_height":20})",
            "data did not match any variant of untagged enum RawLineHeight"},
        FaultCase{
            R"({"type":"typography","family":{"ref":"b"},"weight":400,"size":12,"line_height":{"px":1},"style":"oblique"})",
            "unknown variant `oblique`, expected `normal` or `italic`"}));

TEST(TokenRecords, DefaultsAliasesAndArrayFormsReadAsWritten) {
  // "position" is taken as "pos", the colour space defaults to LinearRgb when absent, and the
  // unknown "extra" key beside the slot fields is accepted.
  const auto linear = read_slot(json::parse(
      R"({"type":"linear","angle_deg":45,"stops":[{"position":0.25,"color":"#ff0000"}],"extra":1})"));
  ASSERT_TRUE(linear.ok()) << linear.error();
  const auto& p = std::get<Paint::Linear>(std::get<Slot::Paint>(linear->v).paint.kind);
  EXPECT_EQ(p.space, ColorSpace::LinearRgb);
  EXPECT_FLOAT_EQ(p.stops.at(0).pos, 0.25f);

  // A shadow written as the array [[1,2],3,0,"#000000"] reads as offset (1,2), then 3 and 0, then
  // black; four elements are enough, and blend defaults to Normal.
  const auto shadows = read_slot(json::parse(R"(["shadows", [[[1, 2], 3, 0, "#000000"]]])"));
  ASSERT_TRUE(shadows.ok()) << shadows.error();
  EXPECT_EQ(std::get<Slot::Shadows>(shadows->v).shadows,
            (std::vector<Shadow>{Shadow{1, 2, 3, 0, Color{0, 0, 0, 1}, BlendMode::Normal}}));

  // family may be an array of one name. line_height's "px" holds a string, so only the multiplier
  // form fits and 1.5 is taken. A null colour reads as absent, unlike a null meta, which is a
  // fault.
  const auto typo = read_slot(json::parse(
      R"({"type":"typography","family":["body"],"weight":400,"size":14,"line_height":{"px":"x","mul":1.5},"color":null})"));
  ASSERT_TRUE(typo.ok()) << typo.error();
  const auto& t = std::get<Slot::Typography>(typo->v).fields;
  EXPECT_EQ(t.family, "body");
  // Style and transform fall back to Normal and None when they are left out.
  EXPECT_EQ(t.style, FontStyle::Normal);
  EXPECT_EQ(t.line_height, LineHeight{LineHeight::Multiplier{1.5f}});
  EXPECT_EQ(t.transform, TextTransform::None);
  EXPECT_FALSE(t.color.has_value());

  // A blend written as a map takes an empty object for its variant: {"multiply":{}} reads as
  // Multiply, while {"multiply":1} fails expecting unit.
  const auto blend = read_slot(json::parse(
      R"({"type":"shadows","shadows":[{"offset":[0,1],"blur":1,"color":"#000000","blend":{"multiply":{}}}]})"));
  ASSERT_TRUE(blend.ok()) << blend.error();
  EXPECT_EQ(std::get<Slot::Shadows>(blend->v).shadows.at(0).blend, BlendMode::Multiply);
}

class DocumentFault : public testing::TestWithParam<FaultCase> {};

TEST_P(DocumentFault, IsReportedWithItsMessage) {
  // A case that reads successfully stops at the ASSERT, before its message is compared.
  const auto r = read_theme_document(json::parse(GetParam().json_text));
  ASSERT_FALSE(r.ok()) << GetParam().json_text;
  EXPECT_EQ(r.error(), GetParam().message);
}

// Adjacent string literals join these pieces into each case's JSON: MODES supplies both required
// modes empty, and META supplies the required id and name.
#define MODES R"("modes":{"light":{},"dark":{}})"
#define META R"("theme":{"id":"t","name":"T"})"

// A document takes only the top-level keys theme, fonts and modes, and fonts may be left out. Font
// weights are u16, so 70000 is above its 65535 limit and 400.0 is rejected as floating point.
// Wallpaper fit names are lower case only, and a four-element array document holds one more
// element than the three fields accept.
INSTANTIATE_TEST_SUITE_P(
    Document, DocumentFault,
    testing::Values(
        FaultCase{"{}", "missing field `theme`"}, FaultCase{"{" META "}", "missing field `modes`"},
        FaultCase{R"({"theme":{"id":"t","name":"T","size":1},)" MODES "}",
                  "unknown field `size`, expected `id` or `name`"},
        FaultCase{"{" META R"(,"version":1,)" MODES "}",
                  "unknown field `version`, expected one of `theme`, `fonts`, `modes`"},
        FaultCase{"{" META R"(,"modes":{"light":{}}})", "missing field `dark`"},
        FaultCase{"{" META R"(,"modes":{"light":{"slots":null},"dark":{}}})",
                  "invalid type: null, expected a map"},
        FaultCase{"{" META
                  R"(,"modes":{"light":{"wallpaper":{"path":"w","fit":"Cover"}},"dark":{}}})",
                  "unknown variant `Cover`, expected one of `cover`, `contain`, `stretch`, "
                  "`center`, `tile`"},
        FaultCase{"{" META
                  R"(,"fonts":{"b":{"name":"B","sources":[{"weight":400.0,"path":"p"}]}},)" MODES
                  "}",
                  "invalid type: floating point `400.0`, expected u16"},
        FaultCase{"{" META
                  R"(,"fonts":{"b":{"name":"B","sources":[{"weight":70000,"path":"p"}]}},)" MODES
                  "}",
                  "invalid value: integer `70000`, expected u16"},
        FaultCase{"{" META R"(,"fonts":{"b":{"name":"B","sources":[[400]]}},)" MODES "}",
                  "invalid length 2, expected struct RawFontSource with 3 elements"},
        FaultCase{
            "{" META
            R"(,"modes":{"light":{"launcher":{"background":"#000000","border_radius":1,"x":1}},"dark":{}}})",
            "unknown field `x`, expected `background` or `border_radius`"},
        FaultCase{R"([{"id":"t","name":"T"},{},{"light":{},"dark":{}},1])",
                  "invalid length 4, expected fewer elements in array"},
        FaultCase{"5", "invalid type: integer `5`, expected struct RawThemeDocument"}));

}  // namespace
}  // namespace fenra
