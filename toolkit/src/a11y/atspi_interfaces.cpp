// The AT-SPI interfaces of a node's object: each answers from the published tree as it is
// when the call arrives, and what a client asks the application to do goes to the loop.
#include "a11y/atspi_interfaces.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

#include "a11y/atspi_model.h"

namespace fenra {

using namespace atspi;

namespace {

// GetChildAtIndex throws this when the index falls outside the node's current children, so the
// client gets a D-Bus error instead of a reference.
sdbus::Error unknown_child() {
  return sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs", "no child at that index");
}

// (x, y, w, h) in window coordinates; screen coordinates are the same on Wayland, where a
// window does not learn where it is.
Extents extents(const AtspiObjects& objects, std::uint64_t id, std::uint32_t coord) {
  // The box is read fresh from the node on each call. The corner and the size are rounded
  // separately: x0 = 10.4 and x1 = 50.6 give x 10 and width lround(40.2) = 40.
  const A11yBounds& b = objects.node(id).bounds;
  double x = b.x0, y = b.y0;
  if (coord == 2) {  // relative to the parent
    // If the parent is not in the published tree, the corner stays in window coordinates. Any
    // coord other than 2, including 1 (screen), also keeps window coordinates.
    if (const auto* p = objects.tree().find(objects.parent(id))) {
      x -= p->node.bounds.x0;
      y -= p->node.bounds.y0;
    }
  }
  return Extents{static_cast<std::int32_t>(std::lround(x)),
                 static_cast<std::int32_t>(std::lround(y)),
                 static_cast<std::int32_t>(std::lround(b.x1 - b.x0)),
                 static_cast<std::int32_t>(std::lround(b.y1 - b.y0))};
}

bool contains(const AtspiObjects& objects, std::uint64_t id, std::int32_t x, std::int32_t y,
              std::uint32_t coord) {
  // The box is half-open: with extents (10, 20, 40, 30), x = 49 is inside and x = 50 is not, so
  // two boxes that touch never both claim a point.
  Extents e = extents(objects, id, coord);
  return x >= e.get<0>() && y >= e.get<1>() && x < e.get<0>() + e.get<2>() &&
         y < e.get<1>() + e.get<3>();
}

Ref at_point(AtspiObjects& objects, std::uint64_t id, std::int32_t x, std::int32_t y,
             std::uint32_t coord) {
  // A parent-relative point becomes a window point by adding this node's own corner, because the
  // search below compares children in window coordinates (coord 0).
  if (coord == 2) {
    const A11yBounds& b = objects.node(id).bounds;
    x += static_cast<std::int32_t>(std::lround(b.x0));
    y += static_cast<std::int32_t>(std::lround(b.y0));
  }
  // hit stays empty until some child contains the point; the node itself is never returned, even
  // when the point lies inside it.
  std::optional<std::uint64_t> hit;
  std::uint64_t at = id;
  // Each pass goes one level down. Among the current node's children, scanned from last to first,
  // the first whose box holds the point becomes the current node. The walk stops at a node none of
  // whose children hold the point, so a point inside a button inside a panel ends on the button.
  for (bool deeper = true; deeper;) {
    deeper = false;
    const auto& kids = objects.node(at).children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if (contains(objects, *it, x, y, 0)) {
        hit = at = *it;
        deeper = true;
        break;
      }
  }
  // With no hit, the reply is an empty bus name with the null object path.
  return hit ? objects.ref(*hit) : Ref{std::string{}, sdbus::ObjectPath(kNullPath)};
}

// Brings a node holding text into view: the field itself for its text run.
bool scroll_text_into_view(const AtspiObjects& objects, std::uint64_t id) {
  const A11yNode& n = objects.node(id);
  // A text run has no scroll target of its own, so the request goes to its parent field.
  const std::uint64_t target = n.role == A11yRole::TextRun ? objects.parent(id) : id;
  // The application root and the window root are refused with false, and no request reaches the
  // loop for them.
  if (target == kAppRoot || target == objects.tree().root) return false;
  objects.request(A11yAction::ScrollIntoView, target);
  return true;
}

A11yAction action_at(const AtspiObjects& objects, std::uint64_t id, std::int32_t i) {
  // The index counts the node's actions without SetValue, the same list NActions and GetActions
  // expose, so index i means the same action in all three.
  auto actions = atspi_actions(objects.node(id));
  if (i < 0 || static_cast<std::size_t>(i) >= actions.size())
    throw sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs", "no action at that index");
  return actions[static_cast<std::size_t>(i)];
}

const std::string& text(const AtspiObjects& objects, std::uint64_t id) {
  return atspi_text(objects.node(id));
}

std::string slice(const AtspiObjects& objects, std::uint64_t id, std::int32_t start,
                  std::int32_t end) {
  const std::string& t = text(objects, id);
  // Offsets are in code points, not bytes. A negative or too-large end means the end of the text,
  // and start is clamped into [0, n]. For "héllo" (5 characters, 6 bytes), slice(1, 3) covers
  // bytes 1 to 4 and returns "él", while slice(4, 2) returns empty.
  auto n = static_cast<std::int32_t>(utf8_length(t));
  if (end < 0 || end > n) end = n;
  start = std::clamp(start, 0, n);
  if (end <= start) return {};
  std::size_t b0 = utf8_offset(t, static_cast<std::size_t>(start));
  std::size_t b1 = utf8_offset(t, static_cast<std::size_t>(end));
  return t.substr(b0, b1 - b0);
}

// A character at the offset for the character boundary; the whole text (one line) for the
// others.
std::tuple<std::string, std::int32_t, std::int32_t> text_at(const AtspiObjects& objects,
                                                            std::uint64_t id, std::int32_t offset,
                                                            std::uint32_t boundary) {
  // Only boundary 0 (a character) uses the offset; every other boundary returns the whole text as
  // 0..n, whatever the offset.
  auto n = static_cast<std::int32_t>(utf8_length(text(objects, id)));
  if (boundary == 0) {
    // An offset outside the text gives an empty string with both ends at that offset, so offset -1
    // yields ("", -1, -1).
    if (offset < 0 || offset >= n) return {std::string{}, offset, offset};
    return {slice(objects, id, offset, offset + 1), offset, offset + 1};
  }
  return {slice(objects, id, 0, n), 0, n};
}

}  // namespace

// Every getter and method captures objects by reference and the id by value, so each answers from
// whatever tree objects holds when the call arrives.
void register_accessible(sdbus::IObject& o, AtspiObjects& objects, std::uint64_t id) {
  o.registerProperty("Name").onInterface(kAccessible).withGetter([&objects, id] {
    return objects.name(id);
  });
  o.registerProperty("Description").onInterface(kAccessible).withGetter([] {
    return std::string{};
  });
  o.registerProperty("Parent").onInterface(kAccessible).withGetter([&objects, id] {
    // The application's own object reports the desktop as its parent; every other node reports its
    // parent in the published tree.
    return id == kAppRoot ? objects.desktop() : objects.ref(objects.parent(id));
  });
  o.registerProperty("ChildCount").onInterface(kAccessible).withGetter([&objects, id] {
    return static_cast<std::int32_t>(objects.children(id).size());
  });
  o.registerProperty("Locale").onInterface(kAccessible).withGetter([] {
    return std::string("C.UTF-8");
  });
  o.registerProperty("AccessibleId").onInterface(kAccessible).withGetter([] {
    return std::string{};
  });
  o.registerMethod("GetChildAtIndex")
      .onInterface(kAccessible)
      .implementedAs([&objects, id](std::int32_t i) {
        auto kids = objects.children(id);
        // An index that is negative or too large is rejected with an InvalidArgs error.
        if (i < 0 || static_cast<std::size_t>(i) >= kids.size()) throw unknown_child();
        return objects.ref(kids[static_cast<std::size_t>(i)]);
      });
  o.registerMethod("GetChildren").onInterface(kAccessible).implementedAs([&objects, id] {
    std::vector<Ref> out;
    for (auto c : objects.children(id)) out.push_back(objects.ref(c));
    return out;
  });
  o.registerMethod("GetIndexInParent").onInterface(kAccessible).implementedAs([&objects, id] {
    return objects.index_in_parent(id);
  });
  o.registerMethod("GetRelationSet").onInterface(kAccessible).implementedAs([] {
    return std::vector<sdbus::Struct<std::uint32_t, std::vector<Ref>>>{};
  });
  o.registerMethod("GetRole").onInterface(kAccessible).implementedAs([&objects, id] {
    return objects.role(id);
  });
  o.registerMethod("GetRoleName").onInterface(kAccessible).implementedAs([&objects, id] {
    return objects.role_name(id);
  });
  // The localized role name is the same string as the role name; nothing is translated here.
  o.registerMethod("GetLocalizedRoleName").onInterface(kAccessible).implementedAs([&objects, id] {
    return objects.role_name(id);
  });
  o.registerMethod("GetState").onInterface(kAccessible).implementedAs([&objects, id] {
    return objects.states(id);
  });
  o.registerMethod("GetAttributes").onInterface(kAccessible).implementedAs([] {
    return Attributes{{"toolkit", "fenra"}};
  });
  o.registerMethod("GetApplication").onInterface(kAccessible).implementedAs([&objects] {
    return objects.ref(kAppRoot);
  });
  o.registerMethod("GetInterfaces").onInterface(kAccessible).implementedAs([&objects, id] {
    return objects.interface_names(id);
  });
}

void register_component(sdbus::IObject& o, AtspiObjects& objects, std::uint64_t id) {
  o.registerMethod("Contains")
      .onInterface(kComponent)
      .implementedAs([&objects, id](std::int32_t x, std::int32_t y, std::uint32_t coord) {
        return contains(objects, id, x, y, coord);
      });
  o.registerMethod("GetAccessibleAtPoint")
      .onInterface(kComponent)
      .implementedAs([&objects, id](std::int32_t x, std::int32_t y, std::uint32_t coord) {
        return at_point(objects, id, x, y, coord);
      });
  o.registerMethod("GetExtents")
      .onInterface(kComponent)
      .implementedAs([&objects, id](std::uint32_t coord) { return extents(objects, id, coord); });
  o.registerMethod("GetPosition")
      .onInterface(kComponent)
      .implementedAs([&objects, id](std::uint32_t coord) {
        Extents e = extents(objects, id, coord);
        return std::tuple<std::int32_t, std::int32_t>{e.get<0>(), e.get<1>()};
      });
  // Width and height do not depend on the coordinate type, because only the corner is shifted, so
  // window coordinates (1) are used.
  o.registerMethod("GetSize").onInterface(kComponent).implementedAs([&objects, id] {
    Extents e = extents(objects, id, 1);
    return std::tuple<std::int32_t, std::int32_t>{e.get<2>(), e.get<3>()};
  });
  o.registerMethod("GetLayer").onInterface(kComponent).implementedAs([&objects, id] {
    A11yRole r = objects.node(id).role;
    // Windows and dialogs each get their own layer value, and every other role shares one.
    return std::uint32_t{r == A11yRole::Window ? 7u : r == A11yRole::Dialog ? 5u : 3u};
  });
  o.registerMethod("GetMDIZOrder").onInterface(kComponent).implementedAs([] {
    return std::int16_t{-1};
  });
  o.registerMethod("GrabFocus").onInterface(kComponent).implementedAs([&objects, id] {
    const auto& actions = objects.node(id).actions;
    // Focus is requested only when the node lists the Focus action; otherwise the call returns
    // false at once and nothing reaches the loop. True means only that the request was queued.
    if (std::find(actions.begin(), actions.end(), A11yAction::Focus) == actions.end()) return false;
    objects.request(A11yAction::Focus, id);
    return true;
  });
  o.registerMethod("GetAlpha").onInterface(kComponent).implementedAs([] { return 1.0; });
  // Moving and resizing are not offered: each of these setters returns false without touching
  // anything.
  o.registerMethod("SetExtents")
      .onInterface(kComponent)
      .implementedAs([](std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t) {
        return false;
      });
  o.registerMethod("SetPosition")
      .onInterface(kComponent)
      .implementedAs([](std::int32_t, std::int32_t, std::uint32_t) { return false; });
  o.registerMethod("SetSize").onInterface(kComponent).implementedAs([](std::int32_t, std::int32_t) {
    return false;
  });
  o.registerMethod("ScrollTo").onInterface(kComponent).implementedAs([&objects, id](std::uint32_t) {
    // The scroll type is ignored: any value asks the loop to bring the whole node into view.
    objects.request(A11yAction::ScrollIntoView, id);
    return true;
  });
  o.registerMethod("ScrollToPoint")
      .onInterface(kComponent)
      .implementedAs([&objects, id](std::uint32_t, std::int32_t, std::int32_t) {
        // The point is ignored too; this also only asks for the node to be shown.
        objects.request(A11yAction::ScrollIntoView, id);
        return true;
      });
}

void register_action(sdbus::IObject& o, AtspiObjects& objects, std::uint64_t id) {
  o.registerProperty("NActions").onInterface(kAction).withGetter([&objects, id] {
    // The count leaves out SetValue, which clients reach through the Value interface, so it
    // matches the indices action_at accepts.
    return static_cast<std::int32_t>(atspi_actions(objects.node(id)).size());
  });
  auto name_of = [&objects, id](std::int32_t i) {
    return std::string(a11y_action_name(action_at(objects, id, i)));
  };
  o.registerMethod("GetName").onInterface(kAction).implementedAs(name_of);
  o.registerMethod("GetLocalizedName").onInterface(kAction).implementedAs(name_of);
  // Description and key binding are always empty, but an out-of-range index still fails through
  // action_at, as it does for GetName.
  o.registerMethod("GetDescription")
      .onInterface(kAction)
      .implementedAs([&objects, id](std::int32_t i) {
        (void)action_at(objects, id, i);
        return std::string{};
      });
  o.registerMethod("GetKeyBinding")
      .onInterface(kAction)
      .implementedAs([&objects, id](std::int32_t i) {
        (void)action_at(objects, id, i);
        return std::string{};
      });
  o.registerMethod("GetActions").onInterface(kAction).implementedAs([&objects, id] {
    std::vector<sdbus::Struct<std::string, std::string, std::string>> out;
    // Each listed action gives one triple: its name and two empty strings.
    for (auto a : atspi_actions(objects.node(id)))
      out.emplace_back(std::string(a11y_action_name(a)), std::string{}, std::string{});
    return out;
  });
  // Accepted at once; the loop carries it out on its next turn.
  o.registerMethod("DoAction").onInterface(kAction).implementedAs([&objects, id](std::int32_t i) {
    // The index is checked and turned into an action before the request, so a bad index throws and
    // queues nothing.
    objects.request(action_at(objects, id, i), id);
    return true;
  });
}

void register_value(sdbus::IObject& o, AtspiObjects& objects, std::uint64_t id) {
  o.registerProperty("MinimumValue").onInterface(kValue).withGetter([&objects, id] {
    // A missing minimum falls back to 0, a missing maximum to 1, and a missing step to 0.
    return objects.node(id).min_numeric_value.value_or(0.0);
  });
  o.registerProperty("MaximumValue").onInterface(kValue).withGetter([&objects, id] {
    return objects.node(id).max_numeric_value.value_or(1.0);
  });
  o.registerProperty("MinimumIncrement").onInterface(kValue).withGetter([&objects, id] {
    return objects.node(id).numeric_value_step.value_or(0.0);
  });
  o.registerProperty("CurrentValue")
      .onInterface(kValue)
      .withGetter([&objects, id] { return objects.node(id).numeric_value.value_or(0.0); })
      .withSetter([&objects, id](const double& v) {
        // The setter only queues a request, and the getter keeps returning the old value until the
        // loop publishes a tree with the new one. A node without the SetValue action is read-only,
        // and NaN or infinity is rejected before anything is queued.
        const auto& actions = objects.node(id).actions;
        if (std::find(actions.begin(), actions.end(), A11yAction::SetValue) == actions.end())
          throw sdbus::Error("org.freedesktop.DBus.Error.PropertyReadOnly",
                             "this value cannot be set");
        if (!std::isfinite(v))
          throw sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs", "not a finite number");
        objects.request(A11yAction::SetValue, id, v);
      });
}

void register_text(sdbus::IObject& o, AtspiObjects& objects, std::uint64_t id) {
  using I = std::int32_t;
  using U = std::uint32_t;
  o.registerProperty("CharacterCount").onInterface(kText).withGetter([&objects, id] {
    // Counts code points, as every offset in this interface does.
    return static_cast<I>(utf8_length(text(objects, id)));
  });
  o.registerProperty("CaretOffset").onInterface(kText).withGetter([&objects, id] {
    return atspi_caret(objects.node(id));
  });
  o.registerMethod("GetText").onInterface(kText).implementedAs(
      [&objects, id](I start, I end) { return slice(objects, id, start, end); });
  // Text at an offset and string at an offset share one implementation.
  auto at = [&objects, id](I offset, U boundary) { return text_at(objects, id, offset, boundary); };
  o.registerMethod("GetStringAtOffset").onInterface(kText).implementedAs(at);
  o.registerMethod("GetTextAtOffset").onInterface(kText).implementedAs(at);
  o.registerMethod("GetTextBeforeOffset")
      .onInterface(kText)
      .implementedAs([&objects, id](I offset, U boundary) {
        // Before and after shift the offset by one character and reuse text_at. For any boundary
        // other than a character the shift has no effect, and the whole text comes back.
        return text_at(objects, id, offset - 1, boundary);
      });
  o.registerMethod("GetTextAfterOffset")
      .onInterface(kText)
      .implementedAs([&objects, id](I offset, U boundary) {
        return text_at(objects, id, offset + 1, boundary);
      });
  o.registerMethod("GetCharacterAtOffset")
      .onInterface(kText)
      .implementedAs([&objects, id](I offset) {
        // The character is taken as a slice one code point long; an out-of-range offset gives an
        // empty slice and the reply 0.
        std::string c = slice(objects, id, offset, offset + 1);
        if (c.empty()) return I{0};
        // Decode the one code point.
        auto b = [&](std::size_t i) { return static_cast<unsigned char>(c[i]); };
        I cp = b(0);
        // The lead byte's payload bits are joined with six bits from each continuation byte: "é"
        // is 0xC3 0xA9, giving (0x03 << 6) | 0x29 = 233.
        if (c.size() == 2) cp = ((b(0) & 0x1f) << 6) | (b(1) & 0x3f);
        if (c.size() == 3) cp = ((b(0) & 0x0f) << 12) | ((b(1) & 0x3f) << 6) | (b(2) & 0x3f);
        if (c.size() == 4)
          cp = ((b(0) & 0x07) << 18) | ((b(1) & 0x3f) << 12) | ((b(2) & 0x3f) << 6) | (b(3) & 0x3f);
        return cp;
      });
  // The caret cannot be moved from here; the call returns false.
  o.registerMethod("SetCaretOffset").onInterface(kText).implementedAs([](I) { return false; });
  o.registerMethod("GetAttributeValue").onInterface(kText).implementedAs([](I, const std::string&) {
    return std::string{};
  });
  o.registerMethod("GetAttributes").onInterface(kText).implementedAs([&objects, id](I) {
    // One run with no attributes spans the whole text, from 0 to its length in characters,
    // whatever offset is asked.
    return std::tuple<Attributes, I, I>{{}, 0, static_cast<I>(utf8_length(text(objects, id)))};
  });
  o.registerMethod("GetAttributeRun").onInterface(kText).implementedAs([&objects, id](I, bool) {
    return std::tuple<Attributes, I, I>{{}, 0, static_cast<I>(utf8_length(text(objects, id)))};
  });
  o.registerMethod("GetDefaultAttributes").onInterface(kText).implementedAs([] {
    return Attributes{};
  });
  o.registerMethod("GetDefaultAttributeSet").onInterface(kText).implementedAs([] {
    return Attributes{};
  });
  o.registerMethod("GetCharacterExtents")
      .onInterface(kText)
      .implementedAs([&objects, id](I, U coord) {
        // Any character or range is answered with the whole node's box in the given coordinates;
        // the offsets are not used.
        Extents e = extents(objects, id, coord);
        return std::tuple<I, I, I, I>{e.get<0>(), e.get<1>(), e.get<2>(), e.get<3>()};
      });
  o.registerMethod("GetRangeExtents")
      .onInterface(kText)
      .implementedAs([&objects, id](I, I, U coord) {
        Extents e = extents(objects, id, coord);
        return std::tuple<I, I, I, I>{e.get<0>(), e.get<1>(), e.get<2>(), e.get<3>()};
      });
  o.registerMethod("GetOffsetAtPoint").onInterface(kText).implementedAs([](I, I, U) {
    // No offset is resolved from a point; every point gives -1.
    return I{-1};
  });
  // No selection is reported: the count is 0, and GetSelection answers with an empty range at the
  // caret.
  o.registerMethod("GetNSelections").onInterface(kText).implementedAs([] { return I{0}; });
  o.registerMethod("GetSelection").onInterface(kText).implementedAs([&objects, id](I) {
    I caret = atspi_caret(objects.node(id));
    return std::tuple<I, I>{caret, caret};
  });
  // Selections cannot be changed from here; each of these returns false.
  o.registerMethod("AddSelection").onInterface(kText).implementedAs([](I, I) { return false; });
  o.registerMethod("RemoveSelection").onInterface(kText).implementedAs([](I) { return false; });
  o.registerMethod("SetSelection").onInterface(kText).implementedAs([](I, I, I) { return false; });
  o.registerMethod("GetBoundedRanges").onInterface(kText).implementedAs([](I, I, I, I, U, U, U) {
    return std::vector<sdbus::Struct<I, I, std::string, sdbus::Variant>>{};
  });
  // The text shows whole in its field: showing the field shows any part of it.
  o.registerMethod("ScrollSubstringTo").onInterface(kText).implementedAs([&objects, id](I, I, U) {
    return scroll_text_into_view(objects, id);
  });
  o.registerMethod("ScrollSubstringToPoint")
      .onInterface(kText)
      .implementedAs([&objects, id](I, I, U, I, I) { return scroll_text_into_view(objects, id); });
}

// Edits go to the loop as requests, carried out there against the text the field holds
// then; the reply only says the request was taken. A password field's content never leaves
// it: copying and cutting are refused, while replacing, inserting, deleting and pasting
// (which reveal nothing) are allowed, as for a user at the keyboard.
void register_editable_text(sdbus::IObject& o, AtspiObjects& objects, std::uint64_t id) {
  using I = std::int32_t;
  constexpr const char* kEditable = "org.a11y.atspi.EditableText";
  // A position before the text means its end, as for a range's end.
  auto at_or_end = [](I position) {
    // For example, position -1 becomes the largest int32, which is the insertion point the loop
    // receives.
    return position < 0 ? std::numeric_limits<I>::max() : position;
  };
  o.registerMethod("SetTextContents")
      .onInterface(kEditable)
      .implementedAs([&objects, id](const std::string& text) {
        (void)objects.node(id);
        // The new contents travel as the SetValue payload and replace the field's whole text.
        objects.request(A11yAction::SetValue, id, text);
        return true;
      });
  o.registerMethod("InsertText")
      .onInterface(kEditable)
      .implementedAs([&objects, id, at_or_end](I position, const std::string& text, I length) {
        (void)objects.node(id);
        // A negative length keeps the whole text. With "héllo" and length 2, the cut falls at byte
        // utf8_offset = 3, leaving "hé".
        std::string inserted = text;
        // The length caps the text, in characters.
        if (length >= 0 && static_cast<std::size_t>(length) < utf8_length(text))
          inserted.resize(utf8_offset(text, static_cast<std::size_t>(length)));
        const I at = at_or_end(position);
        // An insertion is a replacement of the empty range at..at.
        objects.request(A11yAction::ReplaceText, id, A11yTextRange{at, at, inserted});
        return true;
      });
  o.registerMethod("DeleteText")
      .onInterface(kEditable)
      .implementedAs([&objects, id](I start, I end) {
        (void)objects.node(id);
        // Start and end reach the loop as given, with an empty replacement; nothing is clamped
        // here.
        objects.request(A11yAction::ReplaceText, id, A11yTextRange{start, end, {}});
        return true;
      });
  o.registerMethod("CopyText").onInterface(kEditable).implementedAs([&objects, id](I start, I end) {
    // For a password field nothing is requested, and the call still ends without an error.
    if (!objects.node(id).password)
      objects.request(A11yAction::CopyText, id, A11yTextRange{start, end, {}});
  });
  o.registerMethod("CutText").onInterface(kEditable).implementedAs([&objects, id](I start, I end) {
    // Cutting would reveal the content, so a password field answers false and queues nothing.
    if (objects.node(id).password) return false;
    objects.request(A11yAction::CutText, id, A11yTextRange{start, end, {}});
    return true;
  });
  o.registerMethod("PasteText")
      .onInterface(kEditable)
      .implementedAs([&objects, id, at_or_end](I position) {
        (void)objects.node(id);
        const I at = at_or_end(position);
        // The range is empty at the paste point; the loop decides what is pasted.
        objects.request(A11yAction::PasteText, id, A11yTextRange{at, at, {}});
        return true;
      });
}

}  // namespace fenra
