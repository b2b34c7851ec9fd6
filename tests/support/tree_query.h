#pragma once
// Queries over a built widget tree for view tests: walk it depth first, pick elements of one
// kind, find rows and buttons by their text, and collect the texts shown.

#include <fenra/element.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tree {

using fenra::Element;

// The direct children of an element, in order (stack layers included).
std::vector<const Element*> children(const Element& e);

// Every element of the tree, the root first, depth first.
std::vector<const Element*> walk(const Element& root);

template <class K>
std::vector<const K*> all(const Element& root) {
  std::vector<const K*> out;
  for (const auto* e : walk(root)) {
    if (const auto* k = e->as<K>()) out.push_back(k);
  }
  return out;
}

template <class K>
const K* first(const Element& root) {
  for (const auto* e : walk(root)) {
    if (const auto* k = e->as<K>()) return k;
  }
  return nullptr;
}

// The texts of Text elements, in tree order.
std::vector<std::string> texts(const Element& root);
bool has_text(const Element& root, std::string_view text);
// List row titles, in tree order.
std::vector<std::string> titles(const Element& root);
const Element::ListItem* item(const Element& root, std::string_view title);
// A button by its label text.
const Element::Button* button(const Element& root, std::string_view label);
// Labels of the text buttons, in order.
std::vector<std::string> button_labels(const Element& root);

}  // namespace tree
