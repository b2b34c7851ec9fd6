#pragma once
// The accessibility tree: what assistive technologies see of the surfaces after each frame,
// built from the hit regions and accessible items the draw pass recorded. Pure, so it can be
// checked without a window or a bus.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fenra/element.h"

namespace fenra {

enum class A11yRole {
  Window,
  Dialog,
  GenericContainer,
  Button,
  Switch,
  CheckBox,
  RadioButton,
  ListItem,
  TextInput,
  MultilineTextInput,
  Slider,
  Label,
  Image,
  Separator,
  ProgressIndicator,
  TextRun,
};

enum class A11yAction {
  Click,
  Focus,
  Decrement,
  Increment,
  SetValue,
  ScrollUp,
  ScrollDown,
  ScrollLeft,
  ScrollRight,
  ScrollIntoView,
  // Editing a text input's content (never offered as named actions).
  ReplaceText,
  CopyText,
  CutText,
  PasteText,
};

// Node kinds of the identity's bits 32..39.
enum class A11yNodeKind : std::uint64_t { Widget = 0, Item = 1, TextRun = 2, Surface = 3 };

inline constexpr std::uint64_t kA11yRootId = 1;

// (1 << 48) | surface index << 40 | kind << 32 | low 32 bits of the key or item position.
std::uint64_t a11y_node_id(std::uint8_t surface_index, A11yNodeKind kind, std::uint64_t key);

struct A11yDecodedId {
  std::uint8_t surface_index = 0;
  A11yNodeKind kind = A11yNodeKind::Widget;
  std::uint32_t key = 0;
};
// Absent for the root and for ids not built from surfaces.
std::optional<A11yDecodedId> a11y_decode_id(std::uint64_t id);

struct A11yBounds {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const A11yBounds&) const = default;
};

struct A11yTextPosition {
  std::uint64_t node = 0;
  std::size_t character_index = 0;
  bool operator==(const A11yTextPosition&) const = default;
};

struct A11yNode {
  A11yRole role = A11yRole::GenericContainer;
  std::optional<std::string> label{};
  A11yBounds bounds{};
  std::vector<std::uint64_t> children{};
  std::vector<A11yAction> actions{};
  bool disabled = false;
  std::optional<bool> toggled{};
  std::optional<double> numeric_value{};
  std::optional<double> min_numeric_value{};
  std::optional<double> max_numeric_value{};
  std::optional<double> numeric_value_step{};
  std::optional<std::string> value{};
  std::vector<std::uint8_t> character_lengths{};
  // Anchor and focus of the text selection; both at the caret.
  std::optional<std::pair<A11yTextPosition, A11yTextPosition>> text_selection{};
  bool live_polite = false;
  // A password field: its content is never read out, copied or cut.
  bool password = false;
  // In the tree but outside what is shown (a list row scrolled out of view).
  bool offscreen = false;
};

struct A11yTreeUpdate {
  std::vector<std::pair<std::uint64_t, A11yNode>> nodes{};
  std::uint64_t root = kA11yRootId;
  std::uint64_t focus = kA11yRootId;
};

// What the run loop hands the builder for one surface (main window first).
struct A11ySurface {
  std::optional<std::uint64_t> focused{};
  std::optional<std::uint64_t> pressed{};
  std::vector<HitRegion> hit_regions{};
  std::vector<AccessibleNode> items{};
  std::map<std::uint64_t, std::string> edited_text{};
  std::map<std::uint64_t, std::uint64_t> carets{};
  std::optional<std::string> name{};
  // Widgets scrolled wholly out of their scroll areas (list rows and every other control), and
  // the row keys of each list in order (visible and hidden rows alike).
  std::vector<HitRegion> hidden_regions{};
  std::vector<std::vector<std::uint64_t>> lists{};
  // The axis of the last scroll area, which the scroll actions move; none without one.
  std::optional<ScrollAxis> scroll_axis{};
  float width = 0, height = 0;
  float offset_x = 0, offset_y = 0;
  bool is_main = false;
  std::uint8_t index = 0;
  // Hit regions and items are recorded in buffer pixels; the tree publishes logical pixels.
  float scale = 1;
};

// The tree handed over when an assistive technology first asks: one window node "fenra".
A11yTreeUpdate initial_accessibility_tree();

A11yTreeUpdate build_accessibility_tree(const std::vector<A11ySurface>& surfaces,
                                        std::uint8_t focused_surface_index,
                                        const std::string& app_id);

// Whether an overlay of that placement is published: non-empty and overlapping the main window.
bool a11y_overlay_visible(float x, float y, float width, float height, float main_width,
                          float main_height);

// The surface index of the n-th published overlay (0-based): 1, 2, … then 255 past the 254th.
std::uint8_t a11y_overlay_index(std::size_t n);

// The AT-SPI role number and name a role is published with; a button carrying a toggled state
// is published as a toggle button.
std::uint32_t atspi_role(const A11yNode& node);
const char* atspi_role_name(const A11yNode& node);

// The name an action is published under.
const char* a11y_action_name(A11yAction action);

}  // namespace fenra
