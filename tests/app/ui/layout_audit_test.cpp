// Every page as the window draws it, in every language, at phone and desktop widths, at scales 1
// and 2 and at text scales 1 to 3, at rest and with everything showing (long lists of long names
// from outside included): each text's ink, taken glyph by glyph as drawn in the font that draws
// each character, stays in its own box, its row and the window (or its scroll view's width), covers
// no other control, no icon and nothing its own widget draws over it, is not drawn twice side by
// side, and a text that is cut short ends in a "..." that shows inside its box. A value (a value
// text, a switch label showing a value or the switch's state, a row's value, the name of the
// network, device or screen a row acts on, a subtitle shown whole, the choice a drop-down shows as
// chosen, the entries of an open drop-down, the name of each button of a choice among a few
// values) is never cut: its lines are all of it, none clipped, broken only at its blanks (a word
// too wide for its line even at its size before the text scale aside, which is cut at its own size,
// between grapheme clusters and never inside a number). A text field's line fits its height, the
// hour and the minute of a time show their whole value (at one size whatever the time, on narrow
// tiles), and a button's label keeps its whole ink inside its button. Icons and controls stay in
// the window. The theme's wallpaper file is shown whole.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "ui/page_table.h"
#include "app/msg.h"
#include "app/startup.h"
#include "canvas/text_scale.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "fenra/unicode.h"
#include "i18n.h"
#include "support/ink_record.h"
#include "page_fixture.h"
#include "page_states.h"
#include "support/temp_env.h"
#include "theme/active.h"
#include "system/device_facts.h"
#include "ui/display_page.h"
#include "ui/monitors_page.h"
#include "ui/view.h"
#include "util/decoded_text.h"
#include "widget/text.h"
#include "widget/text_edit/model.h"

namespace talvio::test {
namespace {

using fenra::Element;
using fenra::Rect;

struct Window {
  std::uint32_t width, height;
  // Drawn at buffer scales 1 up to this one.
  std::uint32_t largest_scale;
};
// A narrow phone, a phone, a wide phone and a laptop, in logical pixels, at scales 1 and 2. The
// narrow phone, where widths run out first, is drawn at scale 1 only: at scale 2 the same
// layout is drawn twice as fine.
constexpr std::array<Window, 4> kWindows = {
    {{360, 800, 1}, {412, 915, 2}, {540, 960, 2}, {1280, 800, 2}}};
// The desktop's text-size factor: as set, as far as the accessibility page's slider goes, and
// up to the largest the program takes.
constexpr std::array<float, 5> kTextScales = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f};

// What outside data may hold, at the length it reaches in the field.
constexpr const char* kLongOperator =
    "Telecomunicaciones Internacionales de Norteamerica y Sudamerica SA";  // 66 characters
constexpr const char* kLongChannel =
    "Reminders for events shared with you by other calendar users";  // 60 characters
constexpr const char* kLongWallpaper =
    "/usr/share/fenra/themes/default/branding/wallpapers/"
    "talvio-default-wallpaper-light-variant-3840x2160.png";

// Cases accepted on purpose: the page (none for all), the language ("" for all), the window
// width (0 for all), the text scales above which it holds (0 for all) and what the finding says.
struct Accepted {
  std::optional<Page> page;
  const char* language;
  std::uint32_t width;
  float above_text_scale;
  const char* finding;
  const char* why;
};
constexpr const char* kWhyRaisedText =
    "with the text scale raised, a button that starts an action (looking for updates, connecting "
    "a device) no longer fits its row on a phone, even after the side padding and the smaller "
    "label sizes: it keeps its \"...\" and a screen reader reads it whole. A choice's buttons "
    "never do: their names are read whole, each on a line of its own where need be";
constexpr const char* kWhySameInitials =
    "two weekdays side by side begin with the same letter (French mardi and mercredi, "
    "Portuguese quarta and quinta): the calendar's header shows each day's initial, and at the "
    "largest text scale the two fill their narrow cells";
constexpr const char* kWhyMonitorButtons =
    "the screens' buttons, side by side in their places, are named by the screens' names, which "
    "a long model name makes wider than a button's share of the row: each keeps its \"...\", a "
    "screen reader reads it whole, and the screen's row below shows the name whole";
const Accepted kAccepted[] = {
    {Page::Monitors, "", 0, 0, "is a button label cut short", kWhyMonitorButtons},
    {std::nullopt, "", 360, 1, "is a button label cut short", kWhyRaisedText},
    {std::nullopt, "", 412, 1, "is a button label cut short", kWhyRaisedText},
    {std::nullopt, "", 540, 1, "is a button label cut short", kWhyRaisedText},
    {Page::DateTime, "fr", 0, 0, "\"M\" is drawn twice side by side", kWhySameInitials},
    {Page::DateTime, "pt", 0, 0, "\"Q\" is drawn twice side by side", kWhySameInitials},
};

// The text shown by a widget that draws its own texts; none for others.
std::vector<std::string> own_texts(const Element& e) {
  std::vector<std::string> out;
  if (const auto* t = e.as<Element::Text>()) {
    out.push_back(t->text);
  } else if (const auto* b = e.as<Element::Button>()) {
    if (const auto* label = std::get_if<std::string>(&b->content)) out.push_back(*label);
  } else if (const auto* li = e.as<Element::ListItem>()) {
    out.push_back(li->title);
    if (li->subtitle) out.push_back(*li->subtitle);
    if (li->detail) out.push_back(*li->detail);
  } else if (const auto* s = e.as<Element::Switch>()) {
    if (s->label) out.push_back(*s->label);
  }
  return out;
}

bool is_control(const Element& e) {
  if (const auto* f = e.as<Element::TextField>()) return !f->read_only;
  return e.as<Element::Button>() || e.as<Element::Slider>() || e.as<Element::LevelBar>() ||
         e.as<Element::Switch>() || e.as<Element::Checkbox>() || e.as<Element::RadioButton>() ||
         e.as<Element::ListItem>() || e.as<Element::WindowControl>();
}

// What a finding about a control calls it.
std::string control_name(const Element& e) {
  if (const auto* b = e.as<Element::Button>()) {
    if (const auto* label = std::get_if<std::string>(&b->content))
      return "button \"" + *label + "\"";
    return "icon button" + (b->tooltip ? " \"" + *b->tooltip + "\"" : std::string());
  }
  if (const auto* s = e.as<Element::Switch>())
    return "switch" + (s->label ? " \"" + *s->label + "\"" : std::string());
  if (const auto* li = e.as<Element::ListItem>()) return "row \"" + li->title + "\"";
  if (const auto* c = e.as<Element::Checkbox>())
    return "check box \"" + c->label.value_or("") + "\"";
  if (const auto* r = e.as<Element::RadioButton>())
    return "radio \"" + r->label.value_or("") + "\"";
  if (e.as<Element::Slider>()) return "slider";
  if (e.as<Element::LevelBar>()) return "level bar";
  if (e.as<Element::TextField>()) return "text field";
  return "window control";
}

// Each element's parent in the tree (the stack slots' children under their stack).
void note_parents(const Element& e, std::map<const Element*, const Element*>& up) {
  auto child = [&](const Element& c) {
    up[&c] = &e;
    note_parents(c, up);
  };
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Element::Column> || std::is_same_v<K, Element::Row> ||
                      std::is_same_v<K, Element::WrapGrid> || std::is_same_v<K, Element::Pager>) {
          for (const auto& c : k.children) child(c);
        } else if constexpr (std::is_same_v<K, Element::Stack>) {
          for (const auto& slot : k.children) child(*slot.child);
        } else if constexpr (std::is_same_v<K, Element::Container> ||
                             std::is_same_v<K, Element::Scroll> ||
                             std::is_same_v<K, Element::Layer> ||
                             std::is_same_v<K, Element::GestureArea> ||
                             std::is_same_v<K, Element::Expanded> ||
                             std::is_same_v<K, Element::Anchored>) {
          child(*k.child);
        }
      },
      e.kind);
}

std::string box(Rect r) {
  std::ostringstream s;
  s << r.x << "," << r.y << " " << r.width << "x" << r.height;
  return s.str();
}

// How far `inner` reaches out of `outer`; 0 when it lies within.
float overreach(Rect inner, Rect outer) {
  return std::max({outer.x - inner.x, inner.x + inner.width - (outer.x + outer.width),
                   outer.y - inner.y, inner.y + inner.height - (outer.y + outer.height), 0.0f});
}

bool overlap(Rect a, Rect b) {
  // A shared edge pixel is not an overlap.
  const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 1 && h > 1;
}

bool ends_with_dots(const std::string& s) {
  return s.size() >= 3 && s.compare(s.size() - 3, 3, "...") == 0;
}

std::string without_spaces(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

// What a window reads whole besides the values its widgets mark: the names a row acts on and
// the switch labels that are the switch's state, as the state shown gives them; the choices the
// drop-downs show as chosen (a text that shows one is a value, however its widget marks it);
// the names of the choices offered, each button or entry known by what a tap on it sets (see
// is_offered_choice); and the window, against which a value's least size (its size before the
// text scale) is worked out.
struct ReadWhole {
  std::vector<std::string> names;
  std::vector<std::string> chosen;
  fenra::LengthViewport viewport{412, 915, 1, std::nullopt};

  bool is_name(const std::string& s) const {
    return !s.empty() && std::find(names.begin(), names.end(), s) != names.end();
  }
  bool is_chosen(const std::string& s) const {
    return !s.empty() && std::find(chosen.begin(), chosen.end(), s) != chosen.end();
  }
  float font_size(float base) const { return fenra::responsive_font_size(viewport, base, 1); }
  float text_length(const fenra::Length& l) const {
    return fenra::resolve_text_length(viewport, l, 1);
  }
};

ReadWhole read_whole(const State& state, const Window& window, std::uint32_t scale) {
  ReadWhole out;
  for (const auto& n : state.networks) out.names.push_back(n.ssid);
  for (const auto& d : state.bt_devices) out.names.push_back(d.name);
  for (const auto& d : state.sinks) out.names.push_back(d.name);
  for (const auto& d : state.sources) out.names.push_back(d.name);
  for (const auto& o : state.outputs) out.names.push_back(monitor_name(o));
  for (const auto& a : state.installed_apps) out.names.push_back(a.name);
  // The states a switch or a network's or a device's row shows, read to choose.
  for (const char* key :
       {"sound.muted", "sound.unmuted", "sound.mic_muted", "sound.mic_unmuted", "wifi.secured",
        "wifi.saved", "wifi.open", "bt.paired", "common.connected", "common.connecting"})
    out.names.push_back(tr(key));
  const auto& rotation = state.rotation_combo.selected;
  if (!rotation.empty() && rotation.front() < ROTATION_OPTION_KEYS.size())
    out.chosen.push_back(tr(ROTATION_OPTION_KEYS[rotation.front()]));
  const auto& mode = state.mode_combo.selected;
  for (const auto& o : state.outputs)
    if (!mode.empty() && mode.front() < o.modes.size())
      out.chosen.push_back(format_mode_label(o.modes[mode.front()]));
  const auto k = static_cast<float>(scale);
  out.viewport = {static_cast<float>(window.width) * k, static_cast<float>(window.height) * k, k,
                  std::nullopt};
  return out;
}

// Whether a tap on a widget sets one of a few values, which the widget names: a power mode, a
// wallpaper variant, a theme preference, how two screens show the desktop and where a screen
// lies (its buttons side by side); the rotation or a screen's mode (the entries of their
// drop-downs). The user tells the choices apart by these names, and which is in force.
bool is_offered_choice(const fenra::Message& tap) {
  const Msg* msg = from_message(tap);
  return msg && std::visit(
                    [](const auto& m) {
                      using M = std::decay_t<decltype(m)>;
                      return std::is_same_v<M, Msg::SetPowerProfile> ||
                             std::is_same_v<M, Msg::SetWallpaperVariant> ||
                             std::is_same_v<M, Msg::SetThemePreference> ||
                             std::is_same_v<M, Msg::SetDisplayMode> ||
                             std::is_same_v<M, Msg::PlaceOutput> ||
                             std::is_same_v<M, Msg::SelectRotation> ||
                             std::is_same_v<M, Msg::SelectOutputMode>;
                    },
                    msg->value);
}

// A text to be read whole, the least size it may be drawn at before a word of it may be cut (its
// size before the text scale), and its own size, at which a word too wide even at the least is
// cut.
struct ShownValue {
  std::string text;
  float least = 0;
  float size = 0;
};

// The values an element shows, each to be read whole: a value text's, a switch's label that
// shows a value or is the switch's state, a row's title that carries a value, names what the
// row acts on or is a drop-down's entry, a row's value, a row's subtitle shown whole and the
// name on a choice's button.
std::vector<ShownValue> shown_values(const Element& e, const ReadWhole& whole) {
  std::vector<ShownValue> out;
  const auto add = [&](const std::string& text, float least) {
    out.push_back({text, least, least * fenra::text_scale()});
  };
  if (const auto* t = e.as<Element::Text>()) {
    if (t->value || whole.is_chosen(t->text)) add(t->text, whole.text_length(t->size));
  } else if (const auto* s = e.as<Element::Switch>()) {
    if (s->label && (s->label_is_value || whole.is_name(*s->label)))
      add(*s->label, whole.font_size(16));
  } else if (const auto* b = e.as<Element::Button>()) {
    const auto* label = std::get_if<std::string>(&b->content);
    if (label && is_offered_choice(b->message))
      add(*label, b->text_size ? whole.text_length(*b->text_size) : whole.font_size(16));
  } else if (const auto* li = e.as<Element::ListItem>()) {
    if (li->title_is_value || whole.is_name(li->title) || is_offered_choice(li->message))
      add(li->title, li->text_size ? whole.text_length(*li->text_size) : whole.font_size(16));
    if (li->detail) add(*li->detail, whole.font_size(14));
    if (li->subtitle && (li->wrap_subtitle || whole.is_name(*li->subtitle)))
      add(*li->subtitle, whole.font_size(13));
  }
  return out;
}

// A value as drawn: the texts its widget draws, and of them the lines that, one after another,
// are all of the value (none when it is not drawn whole).
struct DrawnValue {
  ShownValue value;
  std::vector<const DrawnText*> drawn, lines;
};

std::vector<DrawnValue> drawn_values(const InkRecord& rec, const ReadWhole& read) {
  std::map<std::size_t, std::vector<const DrawnText*>> by_owner;
  for (const auto& t : rec.texts) by_owner[t.owner].push_back(&t);
  std::vector<DrawnValue> out;
  for (const auto& [owner, drawn] : by_owner) {
    for (const auto& value : shown_values(*rec.placed[owner].element, read)) {
      const std::string whole = without_spaces(value.text);
      if (whole.empty()) continue;
      DrawnValue v{value, drawn, {}};
      for (std::size_t first = 0; first < drawn.size() && v.lines.empty(); ++first) {
        std::string joined;
        for (std::size_t end = first + 1; end <= drawn.size(); ++end) {
          joined += without_spaces(drawn[end - 1]->text);
          if (joined == whole) {
            v.lines.assign(drawn.begin() + static_cast<std::ptrdiff_t>(first),
                           drawn.begin() + static_cast<std::ptrdiff_t>(end));
            break;
          }
          if (whole.compare(0, joined.size(), joined) != 0) break;
        }
      }
      out.push_back(std::move(v));
    }
  }
  return out;
}

bool is_digit(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= 0xFF10 && c <= 0xFF19);
}

// What a line too narrow for anything more holds, drawn smaller on its own: one grapheme
// cluster, or a run of digits, which is never cut.
bool fits_no_narrower_line(const std::string& text) {
  const fenra::DecodedText d = fenra::decode_utf8(text);
  return fenra::unicode_grapheme_starts(text).size() == 1 ||
         std::all_of(d.chars.begin(), d.chars.end(), is_digit);
}

// Where a value's lines break it other than at a blank: a number cut anywhere; a word cut inside
// a grapheme cluster (a letter from its marks, an emoji from its joined parts, a flag's two
// letters); a word cut that, drawn smaller down to its least size, would have kept a line of its
// own whole (its pieces, taken to that size, are narrower than the widest line); or a word cut
// into lines drawn below the value's own size, which only makes the cut word harder to read
// (a line that holds one character or a number no line holds aside).
std::vector<std::string> cuts_inside_words(const DrawnValue& v) {
  std::vector<std::string> out;
  const fenra::DecodedText value = fenra::decode_utf8(v.value.text);
  const auto clusters = fenra::unicode_grapheme_starts(v.value.text);
  float widest = 0;
  for (const DrawnText* l : v.lines) widest = std::max(widest, l->line.width);
  // A word cut into lines has those lines to itself: the lines since `first`, and their width
  // taken to the least size.
  std::size_t first = 0;
  float word_at_least = 0;
  std::size_t at = 0;  // the next character of the value to match
  for (std::size_t k = 0; k < v.lines.size(); ++k) {
    const DrawnText& here = *v.lines[k];
    const fenra::DecodedText line = fenra::decode_utf8(here.text);
    for (char32_t c : line.chars) {
      if (fenra::is_white_space(c)) continue;
      while (at < value.chars.size() && fenra::is_white_space(value.chars[at])) ++at;
      ++at;  // the lines, blanks aside, are the value: it matches
    }
    if (here.size > 0) word_at_least += here.line.width * v.value.least / here.size;
    if (k + 1 == v.lines.size() || at >= value.chars.size() ||
        fenra::is_white_space(value.chars[at])) {
      if (k > first && word_at_least < 0.97f * widest)
        out.push_back("the value \"" + v.value.text + "\" is cut inside a word that fits whole " +
                      "at its least size: \"" + v.lines[first]->text + "\" | \"" +
                      v.lines[first + 1]->text + "\"");
      first = k + 1;
      word_at_least = 0;
      continue;
    }
    const DrawnText& next = *v.lines[k + 1];
    const auto says = [&](const std::string& what) {
      out.push_back("the value \"" + v.value.text + "\" is cut inside " + what + ": \"" +
                    here.text + "\" | \"" + next.text + "\"");
    };
    const auto smaller = [&](const DrawnText& t) {
      return t.size < v.value.size - 0.01f && !fits_no_narrower_line(t.text);
    };
    if (at > 0 && is_digit(value.chars[at - 1]) && is_digit(value.chars[at]))
      says("a number");
    else if (!std::binary_search(clusters.begin(), clusters.end(), value.offsets[at]))
      says("a character");
    else if (smaller(here) || smaller(next))
      says("a word drawn smaller than its size");
  }
  return out;
}

// Each value that is not drawn whole: drawn shortened or in part, cut by a clip, or cut inside a
// word. A value wrapped onto several lines is drawn whole when its lines, one after another, are
// all of it, and break it only at its blanks (a word too wide for its line even at its least
// size aside, cut at its own size between grapheme clusters, never inside a number).
std::vector<std::string> cut_values(const InkRecord& rec, const ReadWhole& read) {
  std::vector<std::string> out;
  for (const auto& v : drawn_values(rec, read)) {
    if (v.lines.empty()) {
      std::string shown;
      for (const DrawnText* t : v.drawn) shown += (shown.empty() ? "\"" : " | \"") + t->text + "\"";
      out.push_back("the value \"" + v.value.text + "\" is not drawn whole: its widget draws " +
                    shown);
      continue;
    }
    for (const DrawnText* t : v.lines)
      if (t->whole_ink && (!t->ink || overreach(*t->whole_ink, *t->ink) > 0))
        out.push_back("the value \"" + v.value.text + "\" is clipped: ink " +
                      (t->ink ? box(*t->ink) : std::string("none")) + " of " + box(*t->whole_ink));
    for (auto& f : cuts_inside_words(v)) out.push_back(std::move(f));
  }
  return out;
}

// Each placeholder of an empty field that is cut other than where it shows a "...": drawn as
// something else than its start, or cut by the field's clip, mid-letter.
std::vector<std::string> cut_placeholders(const InkRecord& rec) {
  std::vector<std::string> out;
  for (const auto& t : rec.texts) {
    const auto* field = rec.placed[t.owner].element->as<Element::TextField>();
    if (!field || !field->text.empty() || t.text.empty()) continue;
    const std::string& whole = field->placeholder;
    const bool start =
        t.text == whole ||
        (ends_with_dots(t.text) && whole.rfind(t.text.substr(0, t.text.size() - 3), 0) == 0);
    if (!start)
      out.push_back("the placeholder \"" + whole + "\" is drawn as \"" + t.text + "\"");
    else if (t.whole_ink && (!t.ink || overreach(*t.whole_ink, *t.ink) > 0))
      out.push_back("the placeholder \"" + t.text + "\" is cut mid-letter: ink " +
                    (t.ink ? box(*t.ink) : std::string("none")) + " of " + box(*t.whole_ink));
  }
  return out;
}

// Whatever `rec` shows wrongly; each finding names the text it is about.
std::vector<std::string> findings(const InkRecord& rec, const Element& root,
                                  const ReadWhole& read = {}) {
  // A glyph's edge pixel, and its baseline rounded to a whole pixel, may reach this far out.
  constexpr float kSlack = 1.5f;
  std::map<const Element*, const Element*> up;
  note_parents(root, up);
  std::map<const Element*, std::size_t> placed_at;
  for (std::size_t i = 0; i < rec.placed.size(); ++i) placed_at.emplace(rec.placed[i].element, i);

  auto ancestors = [&](const Element* e) {
    std::vector<const Element*> out;
    for (auto it = up.find(e); it != up.end(); it = up.find(it->second)) out.push_back(it->second);
    return out;
  };
  // Whether the slot of `stack` holding `child` is a layer of its own: laid over the whole
  // stack, or a popup placed at its anchor.
  auto is_layer = [](const Element::Stack& stack, const Element* child) {
    return std::any_of(stack.children.begin(), stack.children.end(), [&](const auto& slot) {
      return &*slot.child == child && ((slot.halign == fenra::SlotAlign::Stretch &&
                                        slot.valign == fenra::SlotAlign::Stretch) ||
                                       child->template as<Element::Anchored>());
    });
  };
  // Two widgets in different slots of one stack lie on different layers where one of the slots
  // is a layer (a menu over a page); slots placed beside each other (a title between two
  // arrows) share one.
  auto layered_apart = [&](const Element* a, const Element* b) {
    const auto above_a = ancestors(a), above_b = ancestors(b);
    for (auto in_b = above_b.begin(); in_b != above_b.end(); ++in_b) {
      const auto in_a = std::find(above_a.begin(), above_a.end(), *in_b);
      if (in_a == above_a.end()) continue;
      const auto* stack = (*in_b)->as<Element::Stack>();
      if (!stack) return false;
      const Element* slot_a = in_a == above_a.begin() ? a : *(in_a - 1);
      const Element* slot_b = in_b == above_b.begin() ? b : *(in_b - 1);
      return is_layer(*stack, slot_a) || is_layer(*stack, slot_b);
    }
    return false;
  };

  std::vector<std::string> out;
  std::map<std::size_t, std::vector<const DrawnText*>> by_owner;
  for (const auto& t : rec.texts) by_owner[t.owner].push_back(&t);
  // A value's lines are read together, whole (cut_values), not each as its widget's text.
  std::vector<const DrawnText*> value_lines;
  for (const auto& v : drawn_values(rec, read))
    value_lines.insert(value_lines.end(), v.lines.begin(), v.lines.end());

  for (const auto& [owner, texts] : by_owner) {
    const Placed& own = rec.placed[owner];
    const Element& e = *own.element;
    const auto says = [&](const DrawnText& t, const std::string& what) {
      out.push_back("\"" + t.text + "\" " + what);
    };
    const Placed* row = nullptr;
    for (const Element* p : ancestors(&e)) {
      if (!p->as<Element::Row>()) continue;
      auto at = placed_at.find(p);
      if (at != placed_at.end() && rec.placed[at->second].canvas == own.canvas)
        row = &rec.placed[at->second];
      break;
    }
    const auto fields = own_texts(e);
    const auto* as_text = e.as<Element::Text>();
    const auto* as_item = e.as<Element::ListItem>();
    // A text never shortened that does not fit its box on one line is set on several (a month
    // over its year): like a wrapped text, its lines together are the whole text.
    const bool wraps =
        (as_text && (as_text->wrap || !as_text->ellipsis)) || (as_item && as_item->wrap_subtitle);
    std::string wrapped;
    for (const DrawnText* t : texts) {
      if (t->ink) {
        if (overreach(*t->ink, own.rect) > kSlack)
          says(*t, "leaves its box: ink " + box(*t->ink) + ", box " + box(own.rect));
        if (row && overreach(*t->ink, row->rect) > kSlack)
          says(*t, "leaves its row: ink " + box(*t->ink) + ", row " + box(row->rect));
        const Rect bounds = rec.canvases[own.canvas].area;
        if (overreach(*t->ink, bounds) > kSlack)
          says(*t, "leaves the window: ink " + box(*t->ink) + ", window " + box(bounds));
        for (const auto& other : rec.placed) {
          if (&other == &own || other.canvas != own.canvas || !is_control(*other.element)) continue;
          if (overlap(*t->ink, other.rect) && !layered_apart(&e, other.element))
            says(*t, "covers another control at " + box(other.rect));
        }
        for (const auto& s : rec.shapes)
          if (s.owner == owner && s.order > t->order && overlap(*t->ink, s.area))
            says(*t, "runs under its own widget's drawing at " + box(s.area));
        for (const DrawnText* u : texts)
          if (u != t && u->order > t->order && u->ink && overlap(*t->ink, *u->ink))
            says(*t, "runs into \"" + u->text + "\"");
      }
      if (fields.empty() || std::find(fields.begin(), fields.end(), t->text) != fields.end() ||
          std::find(value_lines.begin(), value_lines.end(), t) != value_lines.end())
        continue;
      // A wrapped text is never shortened: its lines together are the whole text.
      if (as_text && as_text->wrap) {
        wrapped += t->text;
        continue;
      }
      if (ends_with_dots(t->text)) {
        const std::string stem = t->text.substr(0, t->text.size() - 3);
        const bool cut = std::any_of(fields.begin(), fields.end(),
                                     [&](const std::string& f) { return f.rfind(stem, 0) == 0; });
        if (!cut) {
          says(*t, "is not what the widget shows");
        } else if (!t->dots) {
          says(*t, "is cut but its \"...\" does not show");
        } else if (e.as<Element::Button>()) {
          says(*t, "is a button label cut short");
        }
        continue;
      }
      if (wraps) {
        wrapped += t->text;
        continue;
      }
      says(*t, "is cut short without \"...\"");
    }
    if (wraps && !wrapped.empty()) {
      const std::string whole = as_text ? as_text->text : as_item->subtitle.value_or("");
      if (without_spaces(wrapped) != without_spaces(whole))
        out.push_back("\"" + whole + "\" is wrapped into \"" + wrapped + "\"");
    }
  }

  // The same text twice on one line, over or against itself (less than half its height apart):
  // drawn twice where it should be once. Values typed into fields side by side (an hour and a
  // minute of "00") may well be the same.
  std::map<std::pair<std::size_t, std::string>, std::vector<const DrawnText*>> by_text;
  for (const auto& t : rec.texts)
    if (t.ink && !without_spaces(t.text).empty() &&
        !rec.placed[t.owner].element->as<Element::TextField>())
      by_text[{rec.placed[t.owner].canvas, t.text}].push_back(&t);
  for (const auto& [key, same] : by_text) {
    for (std::size_t i = 0; i < same.size(); ++i)
      for (std::size_t j = i + 1; j < same.size(); ++j) {
        const Rect a = *same[i]->ink, b = *same[j]->ink;
        const float shared_height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
        const float gap = std::max(a.x, b.x) - std::min(a.x + a.width, b.x + b.width);
        if (shared_height > std::min(a.height, b.height) / 2 &&
            gap < std::max(a.height, b.height) / 2)
          out.push_back("\"" + key.second + "\" is drawn twice side by side at " + box(a) +
                        " and " + box(b));
      }
  }

  // A single-line field's line fits its height, and the hour and the minute of a time show
  // their whole value: a value the user cannot read whole is no value at all.
  const std::string hour = tr("datetime.hour"), minute = tr("datetime.minute");
  for (const auto& t : rec.texts) {
    const Placed& own = rec.placed[t.owner];
    const auto* field = own.element->as<Element::TextField>();
    if (!field || fenra::text_field_multiline_mode(*field) || t.text.empty()) continue;
    const Rect r = own.rect;
    if (t.line.y < r.y - kSlack || t.line.y + t.line.height > r.y + r.height + kSlack)
      out.push_back("\"" + t.text + "\" does not fit its field's height: line " + box(t.line) +
                    ", field " + box(r));
    if (field->label != hour && field->label != minute) continue;
    if (t.text != field->text)
      out.push_back("the time field \"" + field->text + "\" shows \"" + t.text + "\"");
    else if (t.whole_ink && (!t.ink || overreach(*t.whole_ink, *t.ink) > 0))
      out.push_back("the time field \"" + field->text + "\" is cut: ink " +
                    (t.ink ? box(*t.ink) : std::string("none")) + " of " + box(*t.whole_ink) +
                    ", field " + box(r));
  }

  // A button's label keeps its whole ink, its descenders too, inside its button: where its
  // width runs out it is shortened with a "..." (found above), never cut.
  for (const auto& t : rec.texts) {
    const Placed& own = rec.placed[t.owner];
    if (!own.element->as<Element::Button>() || !t.whole_ink) continue;
    if (!t.ink || overreach(*t.whole_ink, *t.ink) > 0 || overreach(*t.whole_ink, own.rect) > kSlack)
      out.push_back("the button label \"" + t.text + "\" is cut: ink " +
                    (t.ink ? box(*t.ink) : std::string("none")) + " of " + box(*t.whole_ink) +
                    ", button " + box(own.rect));
  }

  // Icons and controls stay in the window, and no text is drawn over an icon.
  for (const auto& p : rec.placed) {
    if (!is_control(*p.element)) continue;
    const Rect bounds = rec.canvases[p.canvas].area;
    if (overreach(p.rect, bounds) > kSlack)
      out.push_back("the " + control_name(*p.element) + " leaves the window: " + box(p.rect) +
                    ", window " + box(bounds));
  }
  for (const auto& s : rec.shapes) {
    if (!s.image) continue;
    const Placed& own = rec.placed[s.owner];
    const Rect bounds = rec.canvases[own.canvas].area;
    if (overreach(s.area, bounds) > kSlack)
      out.push_back("an icon leaves the window: " + box(s.area) + ", window " + box(bounds));
    for (const auto& t : rec.texts) {
      const Placed& by = rec.placed[t.owner];
      if (t.ink && by.canvas == own.canvas && overlap(*t.ink, s.area) &&
          !layered_apart(own.element, by.element))
        out.push_back("\"" + t.text + "\" is drawn over an icon at " + box(s.area));
    }
  }
  return out;
}

struct Shown {
  Page page;
  bool everything;
  float text_scale;
};

void PrintTo(const Shown& s, std::ostream* os) {
  *os << page_id(s.page) << (s.everything ? ", everything showing" : ", at rest") << ", text scale "
      << s.text_scale;
}

class LayoutAudit : public DefaultThemePageTest, public testing::WithParamInterface<Shown> {};

bool accepted(Page page, std::string_view language, std::uint32_t width, float text_scale,
              const std::string& f) {
  return std::any_of(std::begin(kAccepted), std::end(kAccepted), [&](const Accepted& a) {
    return (!a.page || *a.page == page) && (!*a.language || language == a.language) &&
           (a.width == 0 || a.width == width) && text_scale > a.above_text_scale &&
           f.find(a.finding) != std::string::npos;
  });
}

TEST_P(LayoutAudit, EveryTextStaysInItsPlaceAndShowsWhereItIsCut) {
  const auto [page, everything, text_scale] = GetParam();
  fenra::set_text_scale(text_scale);
  show_page(state, page, everything);
  if (everything) {
    state.modem_operator = kLongOperator;
    state.notif_channels.push_back({"org.example.Calendar", "shared", kLongChannel, false});
    state.wallpaper_path = kLongWallpaper;
  }
  std::vector<std::string> found;
  for (const auto language : LANGUAGES) {
    fenra::set_current_locale(std::string(language));
    const Element root = view(state);
    for (const auto window : kWindows) {
      for (std::uint32_t scale = 1; scale <= window.largest_scale; ++scale) {
        const auto rec = draw_recorded(root, window.width, window.height, scale);
        const ReadWhole read = read_whole(state, window, scale);
        const std::string where = std::string(language) + " at " + std::to_string(window.width) +
                                  "x" + std::to_string(window.height) + " scale " +
                                  std::to_string(scale) + " text scale " +
                                  fmt::format("{}", text_scale) + ": ";
        for (const auto& f : cut_values(rec, read)) found.push_back(where + f);
        for (const auto& f : cut_placeholders(rec)) found.push_back(where + f);
        for (const auto& f : findings(rec, root, read))
          if (!accepted(page, language, window.width, text_scale, f)) found.push_back(where + f);
        if (page == Page::Wallpaper && state.wallpaper_path) {
          std::string shown;
          for (const auto& t : rec.texts) shown += t.text;
          if (shown.find(*state.wallpaper_path) == std::string::npos)
            found.push_back(where + "the wallpaper file is not shown whole");
        }
      }
    }
  }
  std::string list;
  for (std::size_t i = 0; i < found.size() && i < 40; ++i) list += found[i] + "\n";
  EXPECT_TRUE(found.empty()) << found.size() << " findings, the first ones:\n" << list;
}

// The Date & Time page on tiles narrower than a phone, at each text scale, with the time picker
// showing every minute and every hour (each minute with the hour of the same number, held within
// a day): drawn as the audit above draws a page, at every time it holds every rule, the hour and
// the minute shown whole among them, whichever digits are narrow; and on each tile the hour and
// the minute are drawn at one size, the same at every time, so that stepping them moves nothing.
class LayoutAuditOfTimes : public DefaultThemePageTest,
                           public testing::WithParamInterface<float> {};

TEST_P(LayoutAuditOfTimes, EveryHourAndMinuteIsShownWholeOnNarrowTiles) {
  const float text_scale = GetParam();
  fenra::set_text_scale(text_scale);
  fenra::set_current_locale("en");
  show_page(state, Page::DateTime, false);
  constexpr std::array<Window, 2> kTiles = {{{240, 800, 1}, {320, 800, 1}}};
  std::vector<std::string> found;
  const std::string hour = tr("datetime.hour"), minute_name = tr("datetime.minute");
  // Per tile, each size the time fields' digits are drawn at, with the first time and field
  // drawing it.
  std::map<std::uint32_t, std::map<float, std::string>> sizes;
  for (std::uint8_t minute = 0; minute < 60; ++minute) {
    state.edit_time = EditTime{static_cast<std::uint8_t>(minute % 24), minute, 0};
    const Element root = view(state);
    for (const auto window : kTiles) {
      const auto rec = draw_recorded(root, window.width, window.height, 1);
      const ReadWhole read = read_whole(state, window, 1);
      const std::string where =
          fmt::format("{:02}:{:02} at {}x{} text scale {}: ", state.edit_time.hour, minute,
                      window.width, window.height, text_scale);
      for (const auto& f : cut_values(rec, read)) found.push_back(where + f);
      for (const auto& f : findings(rec, root, read))
        if (!accepted(Page::DateTime, "en", window.width, text_scale, f))
          found.push_back(where + f);
      for (const auto& t : rec.texts) {
        const auto* field = rec.placed[t.owner].element->as<Element::TextField>();
        if (field && (field->label == hour || field->label == minute_name))
          sizes[window.width].emplace(t.size, where + *field->label + " \"" + t.text + "\"");
      }
    }
  }
  for (const auto& [width, drawn] : sizes)
    if (drawn.size() != 1) {
      std::string at;
      for (const auto& [size, first] : drawn) at += fmt::format("\n  {:.2f} px: {}", size, first);
      found.push_back(
          fmt::format("on the {} px tile the hour and the minute are drawn at {} sizes:", width,
                      drawn.size()) +
          at);
    }
  std::string list;
  for (std::size_t i = 0; i < found.size() && i < 40; ++i) list += found[i] + "\n";
  EXPECT_TRUE(found.empty()) << found.size() << " findings, the first ones:\n" << list;
}

INSTANTIATE_TEST_SUITE_P(TextScales, LayoutAuditOfTimes, testing::ValuesIn(kTextScales),
                         [](const auto& info) {
                           return fmt::format("text_{:.0f}", info.param * 100);
                         });

// The finder itself, on small trees that each show one fault: it says what it found.
TEST_F(LayoutAudit, TheFinderFlagsTwiceDrawnTextsTextsOverIconsAndControlsOutOfTheWindow) {
  Element::Text label;
  label.text = "Wi-Fi";
  // The same label a little to the right of itself.
  Element::Stack twice;
  for (const float dx : {0.0f, 30.0f}) {
    Element::StackSlot slot;
    slot.child = Element(label);
    slot.offset_x = dx;
    twice.children.push_back(std::move(slot));
  }

  Element::Image icon;
  icon.explicit_size = std::pair{fenra::Length::px(24), fenra::Length::px(24)};
  icon.pixels = std::make_shared<const std::vector<std::uint8_t>>(24 * 24 * 4, 255);
  icon.pixel_width = icon.pixel_height = 24;
  // A text wider than the window in the middle of a stack, between two icons at its sides: one
  // layer.
  Element::Text long_label = label;
  long_label.text = std::string(60, 'W');
  Element::Stack between_icons;
  for (const auto side :
       {fenra::SlotAlign::Start, fenra::SlotAlign::Center, fenra::SlotAlign::End}) {
    Element::StackSlot slot;
    slot.child = side == fenra::SlotAlign::Center ? Element(long_label) : Element(icon);
    slot.halign = side;
    between_icons.children.push_back(std::move(slot));
  }

  Element::Spacer wide;
  wide.width = fenra::Length::px(2000);
  Element::Row pushed_out;
  pushed_out.children = {wide, Element::Switch{}};

  const std::pair<Element, std::string> cases[] = {
      {twice, "\"Wi-Fi\" is drawn twice side by side"},
      {between_icons, "\"" + long_label.text + "\" is drawn over an icon"},
      {pushed_out, "the switch leaves the window"},
  };
  for (const auto& [tree, finding] : cases) {
    std::string all;
    for (const auto& f : findings(draw_recorded(tree, 412, 915), tree)) all += f + "\n";
    EXPECT_NE(all.find(finding), std::string::npos) << finding << " not in:\n" << all;
  }
}

// One case per page, state and text scale, so that each stays short under a sanitizer.
std::vector<Shown> every_page() {
  std::vector<Shown> out;
  for (const float text_scale : kTextScales)
    for (const bool everything : {false, true})
      for (std::size_t p = 0; p < PAGE_COUNT; ++p)
        out.push_back({static_cast<Page>(p), everything, text_scale});
  return out;
}

INSTANTIATE_TEST_SUITE_P(AllPages, LayoutAudit, testing::ValuesIn(every_page()),
                         [](const auto& info) {
                           return std::string(info.param.everything ? "everything_" : "at_rest_") +
                                  std::string(page_id(info.param.page)) +
                                  fmt::format("_text_{:.0f}", info.param.text_scale * 100);
                         });

}  // namespace
}  // namespace talvio::test
