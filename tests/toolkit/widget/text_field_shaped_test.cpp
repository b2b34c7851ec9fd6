// A single-line field holding more text than it shows, in scripts whose drawn glyphs are not
// their characters measured one by one (conjuncts, joined letters, kerning): the caret, the
// selection and presses stand where the drawn run's glyphs are, drawn with real fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "software_render/software_canvas.h"
#include "text/canvas_text.h"
#include "widget/text.h"
#include "widget/text_edit/draw.h"
#include "widget/text_edit/model.h"

namespace fenra {
namespace {

// A software canvas that also keeps the texts drawn on it and the rectangles filled.
class RecordingCanvas final : public Canvas {
 public:
  struct Drawn {
    std::string text;
    float x = 0;
  };
  std::vector<Drawn> texts;
  std::vector<Rect> fills;
  SoftwareCanvas inner;

  RecordingCanvas(std::uint32_t w, std::uint32_t h) : Canvas(w, h), inner(w, h) {}
  CanvasKind kind() const override { return CanvasKind::Software; }
  const char* kind_name() const override { return "RecordingCanvas"; }
  void set_clip_rects(std::vector<Rect> r) override { inner.set_clip_rects(std::move(r)); }
  std::vector<Rect> clip_rects() const override { return inner.clip_rects(); }
  void clear_clip() override { inner.clear_clip(); }
  void clear(Color c) override { inner.clear(c); }
  void clear_rects(std::span<const Rect> r) override { inner.clear_rects(r); }
  void fill_rounded_rect(Rect r, Color c, CornerRadii radii) override {
    fills.push_back(r);
    inner.fill_rounded_rect(r, c, radii);
  }
  void stroke_rounded_rect(Rect r, Color c, CornerRadii radii, float w) override {
    inner.stroke_rounded_rect(r, c, radii, w);
  }
  void draw_line(Color c, float x1, float y1, float x2, float y2, float w) override {
    inner.draw_line(c, x1, y1, x2, y2, w);
  }
  void draw_image_data(std::span<const std::uint8_t> bytes, std::uint32_t w, std::uint32_t h,
                       Rect r, float opacity) override {
    inner.draw_image_data(bytes, w, h, r, opacity);
  }
  void draw_text_with_font(std::string_view text, Color c, const std::optional<FontHandle>& font,
                           float x, float y, float size) override {
    texts.push_back({std::string(text), x});
    inner.draw_text_with_font(text, c, font, x, y, size);
  }
  float measure_text_with_font(std::string_view text, const std::optional<FontHandle>& font,
                               float size) override {
    return inner.measure_text_with_font(text, font, size);
  }
  std::vector<float> caret_stops_with_font(std::string_view text,
                                           const std::optional<FontHandle>& font,
                                           float size) override {
    return inner.caret_stops_with_font(text, font, size);
  }
  void set_theme_fonts(std::shared_ptr<const FontSet> fonts) override {
    inner.set_theme_fonts(std::move(fonts));
  }
  FontHandle font_for_family(std::string_view family, std::uint16_t weight,
                             FontStyle style) override {
    return inner.font_for_family(family, weight, style);
  }
  GlyphMetrics glyph_metrics(char32_t ch, float size) override {
    return inner.glyph_metrics(ch, size);
  }
  std::unique_ptr<Canvas> new_layer(std::uint32_t w, std::uint32_t h) override {
    return inner.new_layer(w, h);
  }
  void blit_layer(const Canvas& layer, std::int32_t x, std::int32_t y, float fade) override {
    inner.blit_layer(layer, x, y, fade);
  }
  void resize(std::uint32_t w, std::uint32_t h) override {
    inner.resize(w, h);
    width_ = w;
    height_ = h;
  }
};

struct ShapedCase {
  const char* script;
  // Words of a text without repeats, so that any stretch of it is found once.
  std::vector<std::string> words;
  float width;  // of the field
};

void PrintTo(const ShapedCase& c, std::ostream* os) {
  *os << c.script;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Byte offsets just after each space of `text`: boundaries no shaping reaches across.
std::vector<std::size_t> word_starts(const std::string& text) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == ' ') out.push_back(i + 1);
  return out;
}

class ShapedLongField : public ::testing::TestWithParam<ShapedCase> {
 protected:
  static constexpr float kSize = 16;
  const Rect rect_{0, 0, GetParam().width, 48};
  const std::string text_ = joined(GetParam().words);

  // The field drawn focused with the caret and the anchor given: the run drawn for its text,
  // where it starts in the text, and where the shaped run puts each character boundary of it
  // (the advances of the glyphs that draw the characters before the boundary).
  struct Frame {
    RecordingCanvas canvas{600, 100};
    std::string run;
    std::size_t start = 0;
    float x = 0;
    std::vector<Rect> fills;
    float at(std::size_t offset) const {
      const float px = kSize * canvas.scale();
      const auto glyphs = shape_with_fallback(run, primary_font(), primary_font(), px);
      float w = 0;
      for (const auto& g : *glyphs) w += g.cluster < offset - start ? g.x_advance : 0;
      return x + w;
    }
  };

  void draw(Frame& f, std::uint64_t caret, std::uint64_t anchor) const {
    Element::TextField field;
    field.text = text_;
    field.text_size = Length::px(kSize);
    draw_text_field(field, f.canvas, rect_, true, caret, anchor);
    ASSERT_EQ(f.canvas.texts.size(), 1u);
    f.run = f.canvas.texts[0].text;
    f.x = f.canvas.texts[0].x;
    f.start = text_.find(f.run);
    ASSERT_NE(f.start, std::string::npos) << "the field drew text it does not hold";
    ASSERT_EQ(text_.rfind(f.run), f.start);
    f.fills = f.canvas.fills;
  }

  // The caret: the fill 2 px wide.
  static std::optional<Rect> caret_of(const Frame& f) {
    for (const auto& r : f.fills)
      if (r.width == 2 && r.height == kSize + 4) return r;
    return std::nullopt;
  }
};

TEST_P(ShapedLongField, CaretAtTheEndStandsWhereTheDrawnRunEnds) {
  Frame f;
  draw(f, text_.size(), text_.size());
  ASSERT_EQ(f.start + f.run.size(), text_.size()) << "the end of the text is not drawn";
  const auto caret = caret_of(f);
  ASSERT_TRUE(caret);
  const float run_end = f.x + f.canvas.measure_text(f.run, kSize);
  EXPECT_NEAR(caret->x, run_end, 0.5f) << GetParam().script << ": the caret stands "
                                       << caret->x - run_end << " px right of the text's end";
  // The end is in view, 4 px before the right padding.
  EXPECT_NEAR(run_end, rect_.width - 20 - 4, 0.5f);
}

TEST_P(ShapedLongField, CaretSelectionAndPressesFollowTheDrawnRunInTheMiddle) {
  // The caret at a word start around the middle of the text, the anchor three words before.
  const auto starts = word_starts(text_);
  ASSERT_GT(starts.size(), 8u);
  const std::size_t caret = starts[starts.size() / 2], anchor = starts[starts.size() / 2 - 3];
  Frame f;
  draw(f, caret, anchor);
  const auto shown = caret_of(f);
  ASSERT_TRUE(shown);
  EXPECT_NEAR(shown->x, f.at(caret), 0.5f) << GetParam().script;
  // The caret in the middle of the text's area.
  EXPECT_NEAR(shown->x, 20 + (rect_.width - 40) / 2, 0.5f);

  const Rect* selection = nullptr;
  for (const auto& r : f.fills)
    if (r.y == rect_.y + 6 && r.height == rect_.height - 12) selection = &r;
  ASSERT_TRUE(selection);
  EXPECT_NEAR(selection->x, f.at(anchor), 0.5f) << GetParam().script;
  EXPECT_NEAR(selection->x + selection->width, f.at(caret), 0.5f) << GetParam().script;

  // A press just left or right of a word's start in view lands on that start.
  int pressed = 0;
  for (std::size_t b : starts) {
    if (b <= f.start || b >= f.start + f.run.size()) continue;
    const float x = f.at(b);
    if (x < rect_.x + 20 || x > rect_.x + rect_.width - 20) continue;
    for (float dx : {-1.0f, 1.0f}) {
      EXPECT_EQ(text_edit_hit_test(f.canvas, rect_, text_, false, false, caret, TextAlign::Left,
                                   Length::px(kSize), x + dx, 24),
                b)
          << GetParam().script << " at " << x + dx;
    }
    ++pressed;
  }
  EXPECT_GE(pressed, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ShapedLongField,
    ::testing::Values(
        // Devanagari: conjuncts and vowel signs drawn with their consonants.
        ShapedCase{"Hindi",
                   {"हिन्दी", "में",      "खोज",    "करने",  "के",     "लिए",      "यहाँ",
                    "लिखें",   "और",     "परिणाम", "नीचे",  "दिखाई", "देंगे",       "जैसे",
                    "ध्वनि",  "प्रदर्शन", "नेटवर्क",  "ब्लूटूथ", "बैटरी",  "भाषा",     "समय",
                    "तारीख", "क्षेत्र",   "स्क्रीन",  "चमक",  "सूचनाएँ", "गोपनीयता", "अद्यतन"},
                   412},
        // Arabic: letters joined to their neighbours, narrower than each alone.
        ShapedCase{"Arabic",
                   {"ابحث",       "هنا",       "عن",        "الإعدادات",  "مثل",       "الصوت",
                    "والشاشة",    "والشبكة",   "والبلوتوث", "والبطارية",  "واللغة",    "والوقت",
                    "والتاريخ",   "والمنطقة",  "والسطوع",   "والإشعارات", "والخصوصية", "والتحديثات",
                    "والتطبيقات", "والحسابات", "والطاقة",   "والطابعات"},
                   300},
        // Latin with kerning pairs.
        ShapedCase{
            "kerned Latin",
            {"AVATAR", "WAVY",  "TOYOTA", "Yacht",  "VAT",    "LAWYER", "Toyed",  "AWAY", "Vow",
             "Tawny",  "YAWL",  "Wave",   "Tryout", "VOYAGE", "ATV",    "Yves",   "Ty",   "Wolf",
             "AVOW",   "Tulip", "WAY",    "Yolk",   "TAV",    "AWAKE",  "Velvet", "Lady"},
            300}),
    [](const auto& info) {
      std::string name = info.param.script;
      for (auto& c : name)
        if (c == ' ') c = '_';
      return name;
    });

}  // namespace
}  // namespace fenra
