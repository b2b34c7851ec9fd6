/*
 * Flattens a fenra element tree so tests can search it with plain loops. children reads the
 * element's variant kind and returns its direct children. walk turns that into a preorder list,
 * and every finder here filters that list by kind. Results therefore follow tree order, and
 * lookups by text return the first match in that order.
 */
#include "support/tree_query.h"

#include <algorithm>
#include <type_traits>

namespace tree {

std::vector<const Element*> children(const Element& e) {
  std::vector<const Element*> out;
  // Kinds not listed below, such as Text or Button, are leaves and give an empty list.
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Element::Column> || std::is_same_v<K, Element::Row> ||
                      std::is_same_v<K, Element::WrapGrid> || std::is_same_v<K, Element::Pager>) {
          for (const auto& c : k.children) out.push_back(&c);
        } else if constexpr (std::is_same_v<K, Element::Stack>) {
          // Stack slots hold their child indirectly, so the slot is dereferenced to reach the
          // element.
          for (const auto& slot : k.children) out.push_back(&*slot.child);
        } else if constexpr (std::is_same_v<K, Element::Container> ||
                             std::is_same_v<K, Element::Scroll> ||
                             std::is_same_v<K, Element::Layer> ||
                             std::is_same_v<K, Element::GestureArea> ||
                             std::is_same_v<K, Element::Expanded> ||
                             std::is_same_v<K, Element::Anchored>) {
          out.push_back(&*k.child);
        }
      },
      e.kind);
  return out;
}

std::vector<const Element*> walk(const Element& root) {
  std::vector<const Element*> out;
  // An explicit stack instead of recursion, so a deep tree cannot overflow the call stack.
  std::vector<const Element*> stack{&root};
  while (!stack.empty()) {
    const auto* e = stack.back();
    stack.pop_back();
    out.push_back(e);
    auto kids = children(*e);
    // Children go on in reverse so the first child is popped first, giving preorder: a root A with
    // children B (holding D) and C yields A, B, D, C.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

std::vector<std::string> texts(const Element& root) {
  std::vector<std::string> out;
  for (const auto* t : all<Element::Text>(root)) out.push_back(t->text);
  return out;
}

bool has_text(const Element& root, std::string_view text) {
  const auto all_texts = texts(root);
  // Only whole, exact matches count; a substring of a longer text is not found.
  return std::find(all_texts.begin(), all_texts.end(), text) != all_texts.end();
}

std::vector<std::string> titles(const Element& root) {
  std::vector<std::string> out;
  for (const auto* i : all<Element::ListItem>(root)) out.push_back(i->title);
  return out;
}

const Element::ListItem* item(const Element& root, std::string_view title) {
  for (const auto* i : all<Element::ListItem>(root)) {
    // With duplicate titles the first row in tree order wins; nullptr when none matches.
    if (i->title == title) return i;
  }
  return nullptr;
}

const Element::Button* button(const Element& root, std::string_view label) {
  for (const auto* b : all<Element::Button>(root)) {
    // Buttons whose content is not a string, such as icon buttons, are never matched.
    if (const auto* s = std::get_if<std::string>(&b->content); s && *s == label) return b;
  }
  return nullptr;
}

std::vector<std::string> button_labels(const Element& root) {
  std::vector<std::string> out;
  for (const auto* b : all<Element::Button>(root)) {
    if (const auto* s = std::get_if<std::string>(&b->content)) out.push_back(*s);
  }
  return out;
}

}  // namespace tree
