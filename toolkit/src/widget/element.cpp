/*
 * Pins the variant index of each Element kind with static_asserts, and maps an Element to the
 * Interaction its input handling uses. That Interaction is a press with up to four messages, a
 * text edit, a slider, one of the toggles, a list item, a window control, or none. outcome_message
 * and text_changed_message then read the message an interaction produces. with_subtitle and
 * with_detail return list items changed by value. A local Overload helper merges lambdas into one
 * visitor for std::visit.
 */
#include "fenra/element.h"

namespace fenra {

// Kind numbers are fixed: a kind moved, or a new one inserted anywhere but at the end of the
// list, stops the build here instead of renumbering the others.
static_assert(kind_number_of<Element::Button> == 0);
static_assert(kind_number_of<Element::Container> == 1);
static_assert(kind_number_of<Element::TextField> == 2);
static_assert(kind_number_of<Element::Image> == 3);
static_assert(kind_number_of<Element::Column> == 4);
static_assert(kind_number_of<Element::Row> == 5);
static_assert(kind_number_of<Element::Stack> == 6);
static_assert(kind_number_of<Element::Text> == 7);
static_assert(kind_number_of<Element::RichText> == 8);
static_assert(kind_number_of<Element::Spacer> == 9);
static_assert(kind_number_of<Element::Scroll> == 10);
static_assert(kind_number_of<Element::Layer> == 11);
static_assert(kind_number_of<Element::WrapGrid> == 12);
static_assert(kind_number_of<Element::Slider> == 13);
static_assert(kind_number_of<Element::LevelBar> == 14);
static_assert(kind_number_of<Element::Switch> == 15);
static_assert(kind_number_of<Element::Divider> == 16);
static_assert(kind_number_of<Element::ProgressBar> == 17);
static_assert(kind_number_of<Element::Checkbox> == 18);
static_assert(kind_number_of<Element::RadioButton> == 19);
static_assert(kind_number_of<Element::ListItem> == 20);
static_assert(kind_number_of<Element::WindowControl> == 21);
static_assert(kind_number_of<Element::GestureArea> == 22);
static_assert(kind_number_of<Element::Expanded> == 23);
static_assert(kind_number_of<Element::Anchored> == 24);
static_assert(kind_number_of<Element::Spinner> == 25);
static_assert(kind_number_of<Element::CustomPaint> == 26);
static_assert(kind_number_of<Element::Pager> == 27);
// The count check catches a kind added at the end without a matching assert above.
static_assert(std::variant_size_v<Element::Kind> == 28);

namespace {

// Inherits every lambda's call operator, so std::visit picks the best match for each kind, and a
// generic auto lambda catches only the kinds with no specific overload.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// The deduction guide lets Overload{...} be written without template arguments.
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

Interaction interaction_for(const Element& element) {
  return std::visit(
      Overload{
          [](const Element::Button& b) -> Interaction {
            // A button has no fourth message, so an empty Message fills that slot, and its repeat
            // setting carries over.
            return {Interaction::Press{b.message, b.second_message, b.third_message, Message{},
                                       b.repeat}};
          },
          [](const Element::GestureArea& g) -> Interaction {
            // A gesture area passes all four messages and never repeats.
            return {Interaction::Press{g.message, g.second_message, g.third_message,
                                       g.fourth_message, false}};
          },
          [](const Element::TextField& f) -> Interaction {
            const bool has_reveal = f.reveal_message.has_value();
            // With a reveal toggle, revealed decides the masking; without one, every password
            // field is masked.
            const bool masked = has_reveal ? !f.revealed : f.password;
            // A field with a reveal toggle is always a password field.
            const bool secret = has_reveal ? true : f.password;
            // Multiline is dropped while the text is masked, so a hidden password is edited as one
            // line.
            return {Interaction::TextEdit{f.text, f.submit_message, f.reveal_message, f.on_change,
                                          f.text_size, secret, f.multiline && !masked,
                                          f.select_all_on_focus, f.align, f.sized_for}};
          },
          [](const Element::Slider& s) -> Interaction {
            // A slider gets a knob side of 24, the same number slider_knob_size scales, and the
            // last flag false.
            return {Interaction::Slider{s.on_change, s.on_second, s.value, 24.0f, false}};
          },
          [](const Element::LevelBar& l) -> Interaction {
            // A level bar is driven as a slider with a knob side of 0 and the last flag set.
            return {Interaction::Slider{l.on_change, l.on_second, l.value, 0.0f, true}};
          },
          [](const Element::Switch& s) -> Interaction {
            return {Interaction::Switch{s.message, s.on}};
          },
          [](const Element::Checkbox& c) -> Interaction {
            return {Interaction::Checkbox{c.message, c.checked}};
          },
          [](const Element::RadioButton& r) -> Interaction {
            return {Interaction::RadioButton{r.message, r.selected}};
          },
          [](const Element::ListItem& i) -> Interaction {
            return {Interaction::ListItem{i.message}};
          },
          [](const Element::WindowControl& w) -> Interaction {
            return {Interaction::WindowControl{w.message}};
          },
          [](const auto&) -> Interaction { return {Interaction::None{}}; },
      },
      element.kind);
}

Message outcome_message(const Interaction& interaction) {
  // Only kinds that carry a single message give one; text edits, sliders and None give an empty
  // Message.
  return std::visit(Overload{
                        [](const Interaction::Press& p) { return p.message; },
                        [](const Interaction::Switch& s) { return s.message; },
                        [](const Interaction::Checkbox& c) { return c.message; },
                        [](const Interaction::RadioButton& r) { return r.message; },
                        [](const Interaction::ListItem& i) { return i.message; },
                        [](const Interaction::WindowControl& w) { return w.message; },
                        [](const auto&) { return Message{}; },
                    },
                    interaction.kind);
}

Message text_changed_message(const Interaction& interaction, const std::string& new_text) {
  const auto* edit = std::get_if<Interaction::TextEdit>(&interaction.kind);
  // There is no message when the interaction is not a text edit, has no on_change, or its
  // on_change tests false.
  if (edit == nullptr || !edit->on_change || !*edit->on_change) return Message{};
  // The callback is given its own copy of the new text.
  return (*edit->on_change)(std::string(new_text));
}

// Takes the item by value and returns the changed copy, so calls chain:
// with_detail(with_subtitle(item, a), b).
Element::ListItem with_subtitle(Element::ListItem item, const std::string& text) {
  item.subtitle = text;
  return item;
}

Element::ListItem with_detail(Element::ListItem item, const std::string& text) {
  item.detail = text;
  return item;
}

}  // namespace fenra
