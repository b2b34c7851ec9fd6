// Stand-in text operations of the software canvas until the shaping and glyph code lands:
// text measures 0 and draws nothing, every family resolves to no font. The software text
// module replaces this file.
#include "draw/software.h"

namespace fenra {

std::shared_ptr<SoftwareTextState> software_text_state_for_layer(
    const std::shared_ptr<SoftwareTextState>&) {
  return nullptr;
}

void SoftwareCanvas::draw_text_with_font(std::string_view, Color, const std::optional<FontHandle>&,
                                         float, float, float) {}

float SoftwareCanvas::measure_text_with_font(std::string_view, const std::optional<FontHandle>&,
                                             float) {
  return 0.0f;
}

void SoftwareCanvas::set_theme_fonts(std::shared_ptr<const FontSet>) {}

FontHandle SoftwareCanvas::font_for_family(std::string_view, std::uint16_t, FontStyle) {
  return nullptr;
}

GlyphMetrics SoftwareCanvas::glyph_metrics(char32_t, float) {
  return {};
}

}  // namespace fenra
