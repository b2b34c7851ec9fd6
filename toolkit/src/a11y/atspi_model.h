#pragma once
// What the AT-SPI bridge publishes of the accessibility tree, as plain values: the tree indexed
// by node with each node's parent, the interfaces and states a node is exported with, and the
// events that tell assistive technologies how one published tree became the next. Pure, so the
// bridge thread only moves these values onto the bus.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "a11y/tree.h"

namespace fenra {

// The AT-SPI interfaces a node is exported with, as bits.
enum AtspiInterface : std::uint32_t {
  kAtspiAccessible = 1u << 0,
  kAtspiComponent = 1u << 1,
  kAtspiAction = 1u << 2,
  kAtspiValue = 1u << 3,
  kAtspiText = 1u << 4,
  kAtspiEditableText = 1u << 5,
};

struct A11yPublishedNode {
  A11yNode node;
  std::uint64_t parent = 0;  // 0: the application root
  std::int32_t index_in_parent = 0;
};

// The tree as the bridge serves it.
struct A11yPublishedTree {
  std::unordered_map<std::uint64_t, A11yPublishedNode> nodes;
  std::uint64_t root = kA11yRootId;
  std::uint64_t focus = kA11yRootId;
  bool window_active = false;
  const A11yPublishedNode* find(std::uint64_t id) const {
    auto it = nodes.find(id);
    return it == nodes.end() ? nullptr : &it->second;
  }
};

A11yPublishedTree publish_tree(A11yTreeUpdate update, bool window_active);

std::uint32_t atspi_interfaces(const A11yNode& node);
// Full D-Bus names of the interfaces in `mask`, Accessible first.
std::vector<std::string> atspi_interface_names(std::uint32_t mask);

// The two 32-bit words of a node's state set.
std::array<std::uint32_t, 2> atspi_states(const A11yPublishedTree& tree, std::uint64_t id);

// The actions offered through the Action interface: those that need no value.
std::vector<A11yAction> atspi_actions(const A11yNode& node);

// The text a node shows through the Text interface (characters are code points).
const std::string& atspi_text(const A11yNode& node);
std::int32_t atspi_caret(const A11yNode& node);

// Code points of a UTF-8 text, and the byte offset of code point `n` (clamped to the end).
std::size_t utf8_length(const std::string& text);
std::size_t utf8_offset(const std::string& text, std::size_t n);

struct AtspiEvent {
  enum class Kind {
    ChildAdded,    // on the parent; detail1 = index, child = the new child
    ChildRemoved,  // on the parent; detail1 = old index, child = the removed child
    StateChanged,  // name = state nick, detail1 = 1 set / 0 cleared
    NameChanged,   // text = the new name
    ValueChanged,  // value = the new value
    TextInserted,  // detail1 = offset, detail2 = length, text
    TextDeleted,   // detail1 = offset, detail2 = length, text
    CaretMoved,    // detail1 = offset
    Focus,         // the legacy focus event, after StateChanged focused 1
    WindowActivate,
    WindowDeactivate,
  };
  Kind kind = Kind::StateChanged;
  std::uint64_t node = 0;
  std::string name{};
  std::int32_t detail1 = 0;
  std::int32_t detail2 = 0;
  std::uint64_t child = 0;
  std::string text{};
  double value = 0;
  bool operator==(const AtspiEvent&) const = default;
};

// Events that turn `before` into `after`, in the order they are to be sent: removals and
// additions of children, then per node changes of name, states, value, text and caret, then
// the focus move and the window's activation.
std::vector<AtspiEvent> atspi_events(const A11yPublishedTree& before,
                                     const A11yPublishedTree& after);

// The event string a registry listener names ("Object:StateChanged:Focused") and whether a
// listener's entry asks for an event: parts compared without case, '-' and '_'; a missing or
// empty part of the entry matches everything.
bool atspi_listener_matches(const std::string& listened, const std::string& event_class,
                            const std::string& member, const std::string& detail);

}  // namespace fenra
