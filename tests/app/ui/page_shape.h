#pragma once
// The outline of a settings page for tests: the kinds of the page column's children in order,
// so a test reads the page's layout as one line of words.

#include <string>

#include "page_fixture.h"

namespace talvio::test {

// The page column of a root, looking through a whole-page scroll.
inline const fenra::Element::Column& page_column_of(const fenra::Element& root) {
  if (const auto* s = root.as<fenra::Element::Scroll>())
    return *s->child->as<fenra::Element::Column>();
  return *root.as<fenra::Element::Column>();
}

inline std::string kind_word(const fenra::Element& e) {
  using E = fenra::Element;
  if (e.as<E::Column>()) return "column";
  if (e.as<E::Row>()) return "choices";
  if (e.as<E::Text>()) return "text";
  if (e.as<E::Slider>()) return "slider";
  if (e.as<E::Switch>()) return "switch";
  if (e.as<E::Divider>()) return "divider";
  if (e.as<E::ListItem>()) return "row";
  if (e.as<E::Spacer>()) return "spacer";
  if (e.as<E::Scroll>()) return "scroll";
  if (e.as<E::Button>()) return "button";
  if (e.as<E::ProgressBar>()) return "bar";
  return "other";
}

// "column text slider ..." for the page column's children (the header is the first column).
inline std::string shape(const fenra::Element& root) {
  std::string out;
  for (const auto& c : page_column_of(root).children) {
    if (!out.empty()) out += ' ';
    out += kind_word(c);
  }
  return out;
}

// The labels of the switches, in tree order.
inline std::vector<std::string> switch_labels(const fenra::Element& root) {
  std::vector<std::string> out;
  for (const auto* s : tree::all<fenra::Element::Switch>(root))
    out.push_back(s->label.value_or(""));
  return out;
}

inline const fenra::Element::Switch* switch_of(const fenra::Element& root, std::string_view label) {
  for (const auto* s : tree::all<fenra::Element::Switch>(root)) {
    if (s->label == label) return s;
  }
  return nullptr;
}

}  // namespace talvio::test
