// Every control a page shows is read out by a name a listener understands: the real view, laid
// out and drawn as the window draws it, with icons and with the glyphs drawn in their place.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "ui/page_table.h"
#include "layout/layout.h"
#include "software_render/software_canvas.h"
#include "page_fixture.h"
#include "page_states.h"
#include "ui/view.h"

namespace talvio::test {
namespace {

// A name says something when it holds a letter or digit of some script; arrows, bullets and
// other symbols alone (U+2000..U+2FFF, ASCII punctuation) say nothing when read out.
bool speaks(const std::string& name) {
  // Decodes UTF-8 by hand. The lead byte's range gives the sequence length and its payload bits,
  // and each following byte adds six bits. A sequence cut short by the end of the string is
  // decoded from the bytes that remain. A stray continuation byte (0x80..0xBF) is read as a value
  // of its own.
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    char32_t cp = c;
    std::size_t len = 1;
    if (c >= 0xf0) {
      cp = c & 0x07u, len = 4;
    } else if (c >= 0xe0) {
      cp = c & 0x0fu, len = 3;
    } else if (c >= 0xc0) {
      cp = c & 0x1fu, len = 2;
    }
    for (std::size_t k = 1; k < len && i + k < name.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(name[i + k]) & 0x3fu);
    i += len;
    const bool ascii_alnum =
        (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
    // Example: "→" is E2 86 92, which decodes as 0x2 → 0x86 → 0x2192, inside 0x2000..0x2FFF, so it
    // is rejected. Values below 0xC0 that are not ASCII letters or digits are rejected too.
    if (ascii_alnum || (cp >= 0xc0 && cp < 0x2000) || cp >= 0x3000) return true;
  }
  return false;
}

// Gives the spoken role for a hit region's interaction kind. None, and any kind not listed, gives
// nullptr, and the test skips those regions, so only controls are counted.
const char* role_of(const fenra::Interaction& i) {
  using I = fenra::Interaction;
  return std::visit(
      [](const auto& k) -> const char* {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, I::None>) return nullptr;
        if constexpr (std::is_same_v<K, I::Press> || std::is_same_v<K, I::WindowControl>)
          return "button";
        if constexpr (std::is_same_v<K, I::Switch>) return "toggle";
        if constexpr (std::is_same_v<K, I::Checkbox>) return "check box";
        if constexpr (std::is_same_v<K, I::RadioButton>) return "radio";
        if constexpr (std::is_same_v<K, I::ListItem>) return "list item";
        if constexpr (std::is_same_v<K, I::TextEdit>) return "entry";
        if constexpr (std::is_same_v<K, I::Slider>) return "slider";
        return nullptr;
      },
      i.kind);
}

// One test case: the theme to draw with, the flag passed on to show_page, and the page to show.
struct Shown {
  const char* theme;
  bool everything;
  Page page;
};

class ControlNames : public PageTest, public testing::WithParamInterface<Shown> {};

TEST_P(ControlNames, EveryControlHasASpokenName) {
  // The bare theme replaces the fixture's theme before the view is built, so the page draws glyphs
  // where icons would go.
  if (std::string(GetParam().theme) == "bare") fenra::set_active_theme(bare_theme());
  show_page(state, GetParam().page, GetParam().everything);
  const auto root = view(state);
  // The 2400 px height, much taller than the 540 px width, leaves room for long pages to draw
  // their lower controls.
  fenra::SoftwareCanvas canvas(540, 2400);
  fenra::DrawState st;
  fenra::draw_layout(root, canvas, fenra::Rect{0, 0, 540, 2400}, st, 0);
  std::size_t controls = 0;
  for (const auto& r : st.hit_regions) {
    const char* role = role_of(r.interaction);
    if (!role) continue;
    ++controls;
    // The accessible name comes first, then the tooltip; with neither, the empty string fails
    // speaks.
    const std::string name = r.accessible_name.value_or(r.tooltip.value_or(""));
    EXPECT_TRUE(speaks(name)) << role << " named \"" << name << "\" at " << r.rect.x << ","
                              << r.rect.y;
  }
  // At least one control must be found, so a page that draws none cannot pass with zero checks.
  EXPECT_GT(controls, 0u);
}

// Every page under both themes and both flag values, giving 4 × PAGE_COUNT cases.
std::vector<Shown> every_page() {
  std::vector<Shown> out;
  for (const char* theme : {"icons", "bare"}) {
    for (const bool everything : {false, true}) {
      for (std::size_t p = 0; p < PAGE_COUNT; ++p)
        out.push_back({theme, everything, static_cast<Page>(p)});
    }
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(AllPages, ControlNames, testing::ValuesIn(every_page()),
                         [](const auto& info) {
                           // Names take the form theme, then "_everything_" or "_", then the page
                           // id, so each case has its own readable name.
                           return std::string(info.param.theme) +
                                  (info.param.everything ? "_everything_" : "_") +
                                  std::string(page_id(info.param.page));
                         });

}  // namespace
}  // namespace talvio::test
