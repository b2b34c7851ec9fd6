#pragma once
// The widget tree that a view builds: a plain value in which every node owns its children.
// Measurement asks a node for its size; the drawing walk places and draws it and records what
// input may do with it (HitRegion), where scrolling happens (ScrollRegion) and what the
// accessibility tree shows (AccessibleNode).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "fenra/font_style.h"
#include "fenra/geometry.h"
#include "fenra/icon_bitmap.h"
#include "fenra/length.h"
#include "fenra/message.h"
#include "fenra/paint.h"

namespace fenra {

class Canvas;
struct GlesFunctions;

// A widget's textual identity, such as "wifi/password": names focus requests and popup anchors.
using WidgetId = std::string;

// Shared callbacks: copying an element or an interaction takes another reference.
using TextCallback = std::shared_ptr<const std::function<Message(std::string)>>;
using ValueCallback = std::shared_ptr<const std::function<Message(float)>>;

// Texts a field is sized for besides its own, shared by the copies of the element.
using FieldTexts = std::shared_ptr<const std::vector<std::string>>;

inline TextCallback make_text_callback(std::function<Message(std::string)> f) {
  return std::make_shared<const std::function<Message(std::string)>>(std::move(f));
}
inline ValueCallback make_value_callback(std::function<Message(float)> f) {
  return std::make_shared<const std::function<Message(float)>>(std::move(f));
}

// Pointer cursor: 0..33 pick the cursor-shape protocol's shape index + 1; 34 is the element's
// default cursor.
using CursorIndex = std::uint8_t;
inline constexpr CursorIndex kDefaultCursor = 34;

// How far an icon button's drawing reaches beyond its box, in buffer pixels: the circle it draws
// while hovered or pressed, and the focus ring around that circle (a press leaves the focus on
// it). A neighbour that must stay readable beside it keeps at least this far away.
inline constexpr float kIconButtonReach = 14;

enum class TextAlign : std::uint8_t { Left = 0, Center = 1, Right = 2 };
enum class ButtonStyle : std::uint8_t { Primary = 0, Secondary = 1, Flat = 2 };
enum class WindowControlKind : std::uint8_t { Minimize = 0, Maximize = 1, Restore = 2, Close = 3 };
enum class ScrollAxis : std::uint8_t { Vertical = 0, Horizontal = 1, Both = 2 };
enum class SlotAlign : std::uint8_t { Start = 0, Center = 1, End = 2, Stretch = 3 };

// A copyable owning pointer: the tree is a value, so copying a node copies its child.
template <class T>
class Box {
 public:
  Box() : p_(std::make_unique<T>()) {}
  Box(T value) : p_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& o) : p_(std::make_unique<T>(*o.p_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& o) {
    if (this != &o) p_ = std::make_unique<T>(*o.p_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }

 private:
  std::unique_ptr<T> p_{};
};

struct RichTextLink {
  Message message{};
  std::size_t start = 0;  // byte offsets into the element's text, half-open
  std::size_t end = 0;
};

class Element {
 public:
  struct IconContent {
    IconBitmap icon{};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };

  struct Button {  // kind 0
    std::variant<std::string, IconContent> content{};
    std::optional<std::string> tooltip{};
    Message message{};
    Message second_message{};
    Message third_message{};
    std::optional<WidgetId> id{};
    std::optional<Length> icon_size{};
    std::optional<Length> text_size{};
    std::optional<Length> height{};
    std::optional<Length> width{};
    bool focusable = true;
    bool repeat = false;
    ButtonStyle style = ButtonStyle::Primary;
    CursorIndex cursor = kDefaultCursor;
    // Not drawn: the name a screen reader gives the button, before its text or tooltip.
    std::optional<std::string> label{};
    // The label names a value the user tells apart from the others beside it (a choice among
    // a few): never shortened. Where the button's width does not hold it on one line, even with
    // less side padding and at the smaller sizes, it wraps at its blanks, and the button grows
    // for its lines.
    bool label_is_value = false;
  };

  struct Border {
    Color color{};
    float width = 1;
  };

  struct Container {  // kind 1
    std::optional<std::string> surface{};
    std::optional<Paint> background{};
    std::optional<Border> border{};
    std::optional<float> max_width{};
    Box<Element> child{};
    CornerRadii radii{};
    Length padding_top{}, padding_right{}, padding_bottom{}, padding_left{};
    float opacity = 1;
    bool disabled = false;
  };

  struct TextField {  // kind 2
    std::string placeholder{};
    std::string text{};
    Message submit_message{};
    bool revealed = false;
    Message reveal_message{};
    TextCallback on_change{};
    std::optional<WidgetId> id{};
    std::optional<Length> width{};
    std::optional<Length> text_size{};
    std::optional<Length> height{};
    std::uint32_t rows = 5;
    bool password = false;
    bool multiline = false;
    bool bare = false;
    bool select_all_on_focus = false;
    bool read_only = false;
    TextAlign align = TextAlign::Left;
    CursorIndex cursor = kDefaultCursor;
    // Not drawn: the name a screen reader gives the field, before its placeholder.
    std::optional<std::string> label{};
    // Every text the field may come to hold (the values of a time's field): a single-line field
    // given a text size draws its text no larger than the size at which each of these fits too,
    // so that it keeps one size as its value changes, and fields sized for the same texts in
    // boxes of one width are drawn at one size.
    FieldTexts sized_for{};
  };

  struct Image {  // kind 3
    std::optional<std::pair<Length, Length>> explicit_size{};
    std::optional<Length> size{};
    std::shared_ptr<const std::vector<std::uint8_t>> pixels{};
    std::uint32_t pixel_width = 0;
    std::uint32_t pixel_height = 0;
    float opacity = 1;
  };

  struct Column {  // kind 4
    std::vector<Element> children{};
    Length spacing{};
    Length padding{};
    std::optional<Length> max_width{};
    bool center_horizontal = false;
    bool center_vertical = false;
    bool shrink = false;
  };

  struct Row {  // kind 5
    std::vector<Element> children{};
    Length spacing{};
    Length padding{};
    bool align_end = false;
    bool align_top = false;
    bool stretch = false;
    bool shrink_widest = false;
    // Where its children do not all fit side by side whole (each labelled button's label whole,
    // at its smallest size at least), they are set one under the other instead, each on the
    // row's whole width, `spacing` apart: a choice whose names the row would cut.
    bool one_per_line_when_cut = false;
  };

  struct SlotFrame {
    float x = 0, y = 0, width = 0, height = 0;
  };

  struct StackSlot {
    Box<Element> child{};
    std::optional<SlotFrame> frame{};
    float margin = 0;
    float offset_x = 0, offset_y = 0;
    SlotAlign halign = SlotAlign::Start;
    SlotAlign valign = SlotAlign::Start;
    std::optional<SlotFrame> clip{};
  };

  struct Stack {  // kind 6
    std::vector<StackSlot> children{};
    bool shrink = false;
  };

  struct Text {  // kind 7
    std::string text{};
    std::optional<std::string> family{};
    std::uint16_t weight = 400;
    FontStyle style = FontStyle::Normal;
    Color color{0, 0, 0, 1};
    Length size = Length::px(16);
    float line_height = 1;
    bool wrap = false;
    bool ellipsis = false;
    TextAlign align = TextAlign::Left;
    // Shows a value (a level, a size, a date, a time): never shortened, whatever `ellipsis`
    // says. It keeps one line where its box holds it; otherwise it wraps at word boundaries, a
    // word wider than the line broken where it must, on as many lines as it needs.
    bool value = false;
  };

  struct RichText {  // kind 8
    std::string text{};
    std::vector<RichTextLink> links{};
    std::optional<std::string> family{};
    std::uint16_t weight = 400;
    FontStyle style = FontStyle::Normal;
    Color color{0, 0, 0, 1};
    Color link_color{0, 0, 1, 1};
    Length size = Length::px(16);
  };

  struct Spacer {  // kind 9
    std::optional<Length> height{};
    std::optional<Length> width{};
    std::uint32_t flex = 0;
  };

  struct Scroll {  // kind 10
    Box<Element> child{};
    ScrollAxis axis = ScrollAxis::Vertical;
  };

  struct Layer {  // kind 11
    std::optional<float> width{};
    std::optional<float> height{};
    Box<Element> child{};
    float fade = 0;
    bool logical_size = false;
  };

  struct WrapGrid {  // kind 12
    std::optional<std::uint64_t> max_columns{};
    std::vector<Element> children{};
    std::uint64_t columns = 1;
    Length column_gap{}, row_gap{}, padding{};
    std::optional<Length> min_cell_width{};
    bool center_last_row = false;
    // The texts of its cells are drawn at one size: the largest at which each cell's text fits
    // (a cell's text being the one it shows alone, inside its containers and gesture areas).
    bool one_text_size = false;
  };

  struct Slider {  // kind 13
    std::optional<std::string> track_token{};
    std::optional<std::string> fill_token{};
    std::optional<Paint> paint{};  // a plain track; used when no tokens are given
    bool thumb_style = false;
    float value = 0;
    ValueCallback on_change{};
    ValueCallback on_second{};
    // Not drawn: the name a screen reader gives the slider, usually the label beside it.
    std::optional<std::string> label{};
  };

  struct LevelBar {  // kind 14
    ValueCallback on_change{};
    ValueCallback on_second{};
    std::optional<std::string> track_token{};
    std::optional<std::string> fill_token{};
    float value = 0;
    Length width = Length::px(48);
    Length height = Length::px(160);
  };

  struct Switch {  // kind 15
    std::optional<std::string> label{};
    Message message{};
    std::optional<WidgetId> id{};
    std::optional<Length> height{};
    bool on = false;
    // Not drawn or measured: the name a screen reader gives a switch without a label of its own
    // (one whose name stands beside it as a heading).
    std::optional<std::string> name{};
    // The label shows a value (what an automatic setting comes to): never shortened; where the
    // switch's width does not hold it on one line it wraps, and the switch grows for its lines.
    bool label_is_value = false;
  };

  struct Divider {  // kind 16
    std::optional<Length> thickness{};
    std::optional<Length> margin{};
    Color color{0, 0, 0, 0.08f};
  };

  struct ProgressBar {  // kind 17
    Color color{0, 0, 0, 1};
    float fraction = 0;
  };

  struct Checkbox {  // kind 18
    std::optional<std::string> label{};
    Message message{};
    std::optional<WidgetId> id{};
    bool checked = false;
  };

  struct RadioButton {  // kind 19
    std::optional<std::string> label{};
    Message message{};
    std::optional<WidgetId> id{};
    std::optional<Length> height{};
    bool selected = false;
  };

  struct ListItem {  // kind 20
    std::string title{};
    std::optional<std::string> subtitle{};
    std::optional<std::string> detail{};
    Message message{};
    std::optional<WidgetId> id{};
    std::optional<IconContent> leading_icon{};
    std::optional<IconContent> trailing_icon{};
    std::optional<Length> inset{};
    std::optional<Length> height{};
    std::optional<Length> text_size{};
    bool selected = false;
    // Not drawn: the name a screen reader gives the row instead of its title.
    std::optional<std::string> label{};
    // The subtitle is shown whole on as many lines as it needs (a word wider than a line is
    // broken, after a '/' where it has one) and the row grows to hold them.
    bool wrap_subtitle = false;
    // The title carries a value (a charge in percent): never shortened; where the row's width
    // does not hold it on one line it wraps, and the row grows for its lines.
    bool title_is_value = false;
    // The detail's digits change while the row stays (a clock's reading, a date being picked):
    // the row is laid out for its widest digits, so that the value keeps its place, beside the
    // title or under it, and the row its height, whatever digits it shows.
    bool detail_digits_change = false;
  };

  struct WindowControl {  // kind 21
    Message message{};
    std::optional<WidgetId> id{};
    float size = 0;
    bool focusable = true;
    WindowControlKind control = WindowControlKind::Close;
  };

  struct GestureArea {  // kind 22
    Message message{};
    Message second_message{};
    Message third_message{};
    Message fourth_message{};
    Box<Element> child{};
    std::optional<WidgetId> id{};
    bool always = false;
    CursorIndex cursor = kDefaultCursor;
    // Not drawn: the name a screen reader gives the area, which shows only its child.
    std::optional<std::string> label{};
  };

  struct Expanded {  // kind 23
    Box<Element> child{};
    std::uint32_t flex = 1;
  };

  struct Anchored {  // kind 24
    Box<Element> child{};
    WidgetId anchor{};
    float offset = 0;
  };

  struct Spinner {  // kind 25
    Color color{0, 0, 0, 1};
    float phase = 0;
    float size = 0;
    float line_width = 3;
  };

  // Painter: draws with the canvas into the element's rectangle. Texture provider: returns an
  // OpenGL ES texture name (0 for none) to show in the rectangle; only the GLES canvas uses it.
  using Painter = std::shared_ptr<const std::function<void(Canvas&, Rect)>>;
  using TextureProvider =
      std::shared_ptr<const std::function<std::uint32_t(const GlesFunctions&, Rect)>>;

  struct CustomPaint {  // kind 26
    std::variant<Painter, TextureProvider> callback{};
    float width = 0;
    float height = 0;
    float opacity = 1;
  };

  struct Pager {  // kind 27
    std::vector<Element> children{};
    float page_width = 1;
    float gap = 0;
    float offset = 0;
  };

  // The variant's index is the element's kind number; a new kind goes at the end.
  using Kind = std::variant<Button, Container, TextField, Image, Column, Row, Stack, Text, RichText,
                            Spacer, Scroll, Layer, WrapGrid, Slider, LevelBar, Switch, Divider,
                            ProgressBar, Checkbox, RadioButton, ListItem, WindowControl,
                            GestureArea, Expanded, Anchored, Spinner, CustomPaint, Pager>;

  // An empty element: a spacer with no size and no weight.
  Element() : kind(Spacer{}) {}
  template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Element>>>
  Element(T k) : kind(std::move(k)) {}

  std::size_t kind_number() const { return kind.index(); }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&kind);
  }
  template <class T>
  T* as() {
    return std::get_if<T>(&kind);
  }

  Kind kind;
};

namespace detail {
template <class T, class Kinds>
struct KindNumber;
template <class T, class... Kinds>
struct KindNumber<T, std::variant<Kinds...>> {
  static constexpr std::size_t value = [] {
    constexpr bool same[] = {std::is_same_v<T, Kinds>...};
    std::size_t i = 0;
    while (i < sizeof...(Kinds) && !same[i]) ++i;
    return i;
  }();
  static_assert(value < sizeof...(Kinds), "not a widget kind of Element::Kind");
};
}  // namespace detail

// The kind number of the widget kind `T`, taken from the type. Code that switches on
// `kind_number()` names its cases with it, so that where a kind sits in the list never decides
// which branch it takes.
template <class T>
inline constexpr std::size_t kind_number_of = detail::KindNumber<T, Element::Kind>::value;

// What input on a widget yields.
struct Interaction {
  struct None {};
  struct Press {
    Message message{};
    Message second_message{};
    Message third_message{};
    Message fourth_message{};
    bool repeat = false;
  };
  struct Switch {
    Message message{};
    bool on = false;
  };
  struct Checkbox {
    Message message{};
    bool checked = false;
  };
  struct RadioButton {
    Message message{};
    bool selected = false;
  };
  struct ListItem {
    Message message{};
  };
  struct WindowControl {
    Message message{};
  };
  struct TextEdit {
    std::string text{};
    Message submit_message{};
    Message reveal_message{};
    TextCallback on_change{};
    std::optional<Length> text_size{};
    bool secret = false;
    bool multiline = false;
    bool select_all_on_focus = false;
    TextAlign align = TextAlign::Left;
    FieldTexts sized_for{};
  };
  struct Slider {
    ValueCallback on_change{};
    ValueCallback on_second{};
    float value = 0;
    float thumb = 0;
    bool vertical = false;
  };

  std::variant<None, Press, Switch, Checkbox, RadioButton, ListItem, WindowControl, TextEdit,
               Slider>
      kind;
};

// One interactive widget as drawn on a surface.
struct HitRegion {
  std::optional<std::string> tooltip{};
  std::optional<std::string> accessible_name{};
  Interaction interaction{};
  Rect rect{};
  std::uint64_t widget_index = 0;
  std::optional<WidgetId> id{};
  Rect hit_rect{};
  bool focusable = false;
  bool disabled = false;
  CursorIndex cursor = kDefaultCursor;
};

struct ScrollRegion {
  Rect rect{};
  std::uint64_t widget_index = 0;
  ScrollAxis axis = ScrollAxis::Vertical;
};

enum class AccessibleRole : std::uint32_t {
  Text = 0,
  Image = 1,
  Separator = 2,
  ProgressIndicator = 3
};

// A static widget (text, image, separator, progress indicator) for the accessibility tree.
struct AccessibleNode {
  std::optional<std::string> text{};
  AccessibleRole role = AccessibleRole::Text;
  float value = 0;
  Rect rect{};
  bool disabled = false;
  // Scrolled wholly out of its scroll area: still there, not on screen.
  bool offscreen = false;
};

// The interaction of one element; messages are copied and callbacks gain a reference.
Interaction interaction_for(const Element& element);

// What a tap on the widget sends (absent for None, TextEdit and Slider).
Message outcome_message(const Interaction& interaction);

// For a text edit with a change callback: the callback's message for a copy of the new text.
Message text_changed_message(const Interaction& interaction, const std::string& new_text);

Element::ListItem with_subtitle(Element::ListItem item, const std::string& text);
Element::ListItem with_detail(Element::ListItem item, const std::string& text);

}  // namespace fenra
