/*
 * Implements the shared page builders. Small helpers each fill the fields of one fenra element
 * (column, row, text, spacer, slider, list row), and larger ones compose them; page_header, for
 * example, sets a back button and a bold title in a row above a divider. Icons come through
 * tinted, which yields nothing when the theme lacks an icon or it has no pixels; callers then
 * build the element without it, and icon_or_text_button falls back to a text glyph. Colours are
 * read from the active palette on each call.
 */
#include "ui/widgets.h"

#include <utility>

#include "fenra/icons.h"
#include "fenra/theme.h"
#include "i18n.h"
#include "ui/page_icon_names.h"
#include "ui/page_icons.h"

namespace talvio {

namespace {

// The viewport side, in px, at which a button icon is drawn at exactly its nominal size;
// responsive_icon_length divides by it.
constexpr float kReferenceSide = 412.0f;

// 1 (focusable), the variant, the default cursor: every button of the application has them.
Element::Button icon_or_text_button(std::string_view icon, std::uint32_t nominal, const char* glyph,
                                    std::optional<Msg> tap) {
  Element::Button b;
  // Without a themed icon the button shows the glyph text instead, so a theme lacking the icon
  // still gets a usable button.
  if (auto img = themed_icon(icon)) {
    b.content = std::move(*img);
    b.icon_size = responsive_icon_length(static_cast<float>(nominal));
  } else {
    b.content = std::string(glyph);
  }
  // With no tap message the button is built without one; rescan_button relies on this while a scan
  // runs.
  if (tap) b.message = message(std::move(*tap));
  b.focusable = true;
  b.style = fenra::ButtonStyle::Flat;
  b.cursor = fenra::kDefaultCursor;
  return b;
}

}  // namespace

fenra::Length responsive_icon_length(float p) {
  // Example: p = 18 gives 18 / 412 × 100 ≈ 4.37 % of the shorter side, held between 12.6 and 27
  // px; at a 412 px side that is exactly 18 px.
  return fenra::Length::percent_min(p / kReferenceSide * 100.0f).clamped(0.7f * p, 1.5f * p);
}

Element::StackSlot stretched(Element e) {
  Element::StackSlot slot;
  slot.child = std::move(e);
  slot.halign = fenra::SlotAlign::Stretch;
  slot.valign = fenra::SlotAlign::Stretch;
  return slot;
}

Element::Column page_column(float spacing, float padding) {
  Element::Column c;
  c.spacing = fenra::Length::px(spacing);
  c.padding = fenra::Length::px(padding);
  c.center_horizontal = true;
  c.center_vertical = false;
  c.shrink = false;
  return c;
}

Element::Row page_row(float spacing) {
  Element::Row r;
  r.spacing = fenra::Length::px(spacing);
  r.padding = fenra::Length::px(0);
  r.shrink_widest = true;
  return r;
}

Element::Text text(std::string s, float size, fenra::Color colour) {
  Element::Text t;
  t.text = std::move(s);
  t.size = fenra::Length::px(size);
  t.color = colour;
  t.ellipsis = true;
  return t;
}

Element::Text value_text(std::string s, float size, fenra::Color colour) {
  auto t = text(std::move(s), size, colour);
  // The text keeps the ellipsis set by text(); only the value flag is added here.
  t.value = true;
  return t;
}

Element::Spacer flexible_spacer() {
  Element::Spacer s;
  s.flex = 1;
  return s;
}

Element::Spacer gap(float px) {
  Element::Spacer s;
  s.height = fenra::Length::px(px);
  return s;
}

Element::Divider page_divider() {
  Element::Divider d;
  d.color = fenra::active_palette().divider;
  return d;
}

Element::Text section_label(std::string s) {
  return text(std::move(s), 13, fenra::active_palette().text_secondary);
}

Element::Text value_label(std::string s) {
  return value_text(std::move(s), 13, fenra::active_palette().text_secondary);
}

Element::Slider page_slider(float value, std::string label, fenra::ValueCallback on_move,
                            fenra::ValueCallback on_release) {
  Element::Slider s;
  s.label = std::move(label);
  s.track_token = "surface-slider-track";
  s.fill_token = "surface-slider-fill";
  s.value = value;
  s.on_change = std::move(on_move);
  // The release callback goes into on_second; it stays empty when no on_release is given.
  s.on_second = std::move(on_release);
  return s;
}

Element::ListItem inline_row(std::string title, std::optional<std::string> subtitle,
                             std::optional<Msg> tap) {
  Element::ListItem item;
  item.title = std::move(title);
  item.subtitle = std::move(subtitle);
  if (tap) item.message = message(std::move(*tap));
  item.inset = fenra::Length::px(8);
  return item;
}

Element page_header(const std::string& title) {
  const auto palette = fenra::active_palette();
  auto row = page_row(8);
  // The back button sends GoHome; a theme without the back icon gets a left-arrow glyph instead.
  auto back = icon_or_text_button(icon::kBack, 21, "\u2190", Msg::GoHome{});
  back.label = tr("common.back");
  row.children.emplace_back(std::move(back));
  auto t = text(title, 20, palette.text_primary);
  t.family = "sora";
  t.weight = 700;
  t.style = fenra::FontStyle::Normal;
  row.children.emplace_back(std::move(t));
  row.children.emplace_back(flexible_spacer());
  // The header row and its divider are stacked in a column with 4 px between them and no padding.
  auto col = page_column(4, 0);
  col.children.emplace_back(std::move(row));
  col.children.emplace_back(page_divider());
  return col;
}

Element section_title(const std::string& label, bool on, Msg msg) {
  auto row = page_row(8);
  row.children.emplace_back(text(label, 16, fenra::active_palette().text_primary));
  row.children.emplace_back(flexible_spacer());
  // The heading beside it is the switch's name; it draws no label of its own.
  Element::Switch toggle;
  // The switch takes the heading as its name, so it is named without drawing a label of its own.
  toggle.name = label;
  toggle.message = message(std::move(msg));
  toggle.on = on;
  row.children.emplace_back(std::move(toggle));
  return row;
}

Element toggle_row(const std::string& label, bool on, Msg msg) {
  // The same row and switch as section_title, under the name other pages use.
  return section_title(label, on, std::move(msg));
}

Element rescan_button(bool scanning, Msg msg) {
  std::optional<Msg> tap;
  // While scanning the message is dropped, so the button is still drawn but a tap sends nothing.
  if (!scanning) tap = std::move(msg);
  auto b = icon_or_text_button(icon::kRescan, 18, "\u21bb", std::move(tap));
  b.label = tr("common.rescan");
  return b;
}

Element scanning_indicator(float phase) {
  const auto palette = fenra::active_palette();
  auto row = page_row(8);
  Element::Spinner spinner;
  spinner.color = palette.accent;
  spinner.phase = phase;
  spinner.size = 0.0f;
  spinner.line_width = 3.0f;
  row.children.emplace_back(spinner);
  row.children.emplace_back(text(tr("common.scanning"), 13, palette.text_secondary));
  return row;
}

Element key_value_row(const std::string& label, const std::string& value, fenra::Color colour) {
  const auto palette = fenra::active_palette();
  auto row = page_row(8);
  // A dot character in the given colour leads the row; the spacer pushes the value to the right
  // edge.
  row.children.emplace_back(text("\u25cf", 18, colour));
  row.children.emplace_back(text(label, 14, palette.text_primary));
  row.children.emplace_back(flexible_spacer());
  row.children.emplace_back(value_text(value, 14, palette.text_secondary));
  return row;
}

namespace {

std::optional<Element::IconContent> tinted(std::string_view name, std::uint32_t px,
                                           fenra::Color colour) {
  auto icon = fenra::load_tinted_icon(name, px, colour);
  // An icon loaded without pixel data counts as missing, so callers fall back just as for an
  // absent icon.
  if (!icon || !icon->pixels) return std::nullopt;
  // Width and height are read before the bitmap is moved into IconContent, so no field is read
  // from a moved-from object.
  const auto w = icon->width, h = icon->height;
  return Element::IconContent{std::move(*icon), w, h};
}

}  // namespace

std::optional<Element::IconContent> themed_icon(std::string_view name) {
  // Themed icons are loaded at 24 px in the palette's icon colour.
  return tinted(name, 24, fenra::active_palette().icon);
}

Element::ListItem with_icon(Element::ListItem item, std::string_view name) {
  if (auto img = themed_icon(name)) item.leading_icon = std::move(*img);
  return item;
}

Element::ListItem with_chevron(Element::ListItem item) {
  // The chevron is loaded at 21 px in the secondary text colour; the row stays without one when
  // the theme lacks it.
  if (auto img = tinted(icon::kChevron, 21, fenra::active_palette().text_secondary)) {
    item.trailing_icon = std::move(*img);
  }
  return item;
}

Element::IconContent status_dot_content(std::uint8_t look) {
  auto dot = status_dot(look);
  // Size is read before the move, for the same reason as in tinted.
  const auto w = dot.width, h = dot.height;
  return Element::IconContent{std::move(dot), w, h};
}

}  // namespace talvio
