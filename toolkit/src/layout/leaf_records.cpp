/*
 * Turns a leaf element into what the layout walk records for it: whether it takes keyboard focus,
 * an accessible node for the plain kinds (Text, Image, Divider, ProgressBar), and, for interactive
 * kinds, a hit target. That target carries a margin, a cursor and a focus flag, alongside the
 * caller's HitRegion, which is filled here with a name, an id and a tooltip. Each entry point
 * switches on the element's kind number, and the per-kind helpers write into the region passed in.
 * A read-only text field gets neither focus nor a hit target, so the two answers stay in step.
 */
#include "layout/leaf_records.h"

#include <algorithm>
#include <string>
#include <variant>

#include "layout/layout.h"
#include "layout/measure.h"
#include "widget/small_widgets.h"
#include "widget/text_edit/model.h"

namespace fenra {
namespace {

LeafHitTarget button_target(const Element::Button& b, HitRegion& r) {
  LeafHitTarget t;
  r.tooltip = b.tooltip;
  if (auto label = std::get_if<std::string>(&b.content)) {
    r.accessible_name = *label;
    // Text content names the button by that text. The margin is 7.5 for primary and secondary
    // styles and 4.5 otherwise. Any other content is named by its tooltip and gets 14.5.
    t.margin = b.style == ButtonStyle::Primary || b.style == ButtonStyle::Secondary ? 7.5f : 4.5f;
  } else {
    r.accessible_name = b.tooltip;
    t.margin = 14.5f;
  }
  // A glyph such as an arrow says nothing when read out: the label says what it does.
  if (b.label) r.accessible_name = b.label;
  r.id = b.id;
  t.can_focus = b.focusable;
  // kDefaultCursor means no cursor was chosen, so the pointer shape is used; any other value
  // passes through unchanged.
  t.cursor =
      b.cursor == kDefaultCursor ? cursor_index(WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_POINTER) : b.cursor;
  return t;
}

LeafHitTarget text_field_target(const Element::TextField& f, HitRegion& r) {
  LeafHitTarget t;
  t.margin = 2;
  // What the empty field shows as its hint names it.
  if (!f.placeholder.empty()) r.accessible_name = f.placeholder;
  // The label is assigned after the placeholder, so the label wins when both are set. An empty
  // placeholder leaves the region's name as it was.
  if (f.label) r.accessible_name = f.label;
  r.id = f.id;
  t.cursor =
      f.cursor == kDefaultCursor ? cursor_index(WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_TEXT) : f.cursor;
  t.masked = text_field_masked(f);
  return t;
}

LeafHitTarget slider_target(const Element::Slider& s, HitRegion& r) {
  LeafHitTarget t;
  float ext = s.track_token ? shadow_extent(*s.track_token) : 0.0f;
  // Example: a track shadow extent of 4 gives a margin of 4. With no track token, a thumb style
  // gives 3 and no thumb style gives 2.
  t.margin = std::max(ext, s.thumb_style ? 3.0f : 2.0f);
  r.accessible_name = s.label;
  return t;
}

// A switch, checkbox or radio button: named by its label, reached a little past its box.
template <class Toggle>
LeafHitTarget toggle_target(const Toggle& c, std::optional<std::string> name, HitRegion& r) {
  r.accessible_name = std::move(name);
  r.id = c.id;
  return LeafHitTarget{7.5f};
}

}  // namespace

bool leaf_takes_focus(const Element& e) {
  // Level bars and the toggles always take focus. Buttons and window controls follow their
  // focusable flag, and text fields take focus only when editable.
  switch (e.kind_number()) {
    case kind_number_of<Element::Slider>:
    case kind_number_of<Element::LevelBar>:
    case kind_number_of<Element::Switch>:
    case kind_number_of<Element::Checkbox>:
    case kind_number_of<Element::RadioButton>:
    case kind_number_of<Element::ListItem>:
      return true;
    case kind_number_of<Element::WindowControl>:
      return e.as<Element::WindowControl>()->focusable;
    case kind_number_of<Element::Button>:
      return e.as<Element::Button>()->focusable;
    case kind_number_of<Element::TextField>:
      return !e.as<Element::TextField>()->read_only;
    default:
      return false;
  }
}

std::optional<AccessibleNode> leaf_accessible_node(const Element& e, Rect rect, bool disabled) {
  auto node = [&](std::optional<std::string> text, AccessibleRole role, float value) {
    return AccessibleNode{std::move(text), role, value, rect, disabled};
  };
  switch (e.kind_number()) {
    case kind_number_of<Element::Text>: {
      const auto& t = *e.as<Element::Text>();
      // Empty text yields no node at all, so there is nothing to read out.
      if (t.text.empty()) return std::nullopt;
      return node(t.text, AccessibleRole::Text, 0);
    }
    case kind_number_of<Element::Image>:
      return node(std::nullopt, AccessibleRole::Image, 0);
    case kind_number_of<Element::Divider>:
      return node(std::nullopt, AccessibleRole::Separator, 0);
    case kind_number_of<Element::ProgressBar>:
      // Only a progress bar carries a value (its fraction); every other node here gets 0.
      return node(std::nullopt, AccessibleRole::ProgressIndicator,
                  e.as<Element::ProgressBar>()->fraction);
    default:
      return std::nullopt;
  }
}

std::optional<LeafHitTarget> leaf_hit_target(const Element& e, HitRegion& r) {
  switch (e.kind_number()) {
    case kind_number_of<Element::Button>:
      return button_target(*e.as<Element::Button>(), r);
    case kind_number_of<Element::TextField>: {
      const auto& f = *e.as<Element::TextField>();
      if (f.read_only) return std::nullopt;
      return text_field_target(f, r);
    }
    case kind_number_of<Element::Slider>:
      return slider_target(*e.as<Element::Slider>(), r);
    case kind_number_of<Element::LevelBar>:
      // A level bar gets a default-constructed target, and nothing is written to the region.
      return LeafHitTarget{};
    case kind_number_of<Element::Switch>: {
      const auto& s = *e.as<Element::Switch>();
      // A switch without a label falls back to its name.
      return toggle_target(s, s.label ? s.label : s.name, r);
    }
    case kind_number_of<Element::Checkbox>: {
      const auto& c = *e.as<Element::Checkbox>();
      return toggle_target(c, c.label, r);
    }
    case kind_number_of<Element::RadioButton>: {
      const auto& c = *e.as<Element::RadioButton>();
      return toggle_target(c, c.label, r);
    }
    case kind_number_of<Element::ListItem>: {
      const auto& li = *e.as<Element::ListItem>();
      r.accessible_name = list_item_name(li);
      r.id = li.id;
      return LeafHitTarget{2};
    }
    case kind_number_of<Element::WindowControl>: {
      const auto& w = *e.as<Element::WindowControl>();
      r.id = w.id;
      LeafHitTarget t{5};
      t.can_focus = w.focusable;
      return t;
    }
    default:  // Text, Image, Divider, ProgressBar, Spacer, Spinner, CustomPaint
      return std::nullopt;
  }
}

}  // namespace fenra
