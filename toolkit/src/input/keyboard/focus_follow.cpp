/*
 * Keeps keyboard focus on the same widget when a new frame renumbers widgets. follow_focus makes
 * one pass over the drawn regions and then the hidden ones. In that pass it finds the first region
 * at the focused key and collects every region matching the remembered widget: by id when it had
 * one, otherwise by kind index and name. keep_focus_on_its_widget runs this on a surface's
 * text-edit state and either clears the focus or moves it, carrying caret and anchor offsets to
 * the new key. It then records the focused region again in focused_was, so the next frame compares
 * against it.
 */
#include "input/keyboard/focus_follow.h"

#include "input/keyboard/text_keys.h"
#include "input/text_input/text_input.h"
#include "surfaces/surface_access.h"

namespace fenra {

namespace {

// The name compared is the accessible name, or the tooltip when that is absent; with both absent
// it is nullopt, which matches another nameless widget.
std::optional<std::string> name_of(const HitRegion& r) {
  return r.accessible_name ? r.accessible_name : r.tooltip;
}

bool same_widget(const FocusedWidget& was, const HitRegion& r) {
  return r.interaction.kind.index() == was.kind && name_of(r) == was.name && r.id == was.id;
}

}  // namespace

FocusedWidget focused_widget_of(const HitRegion& r, std::size_t widgets) {
  return {r.interaction.kind.index(), name_of(r), r.id, widgets};
}

FocusFollow follow_focus(const FocusedWidget& was, std::uint64_t focused,
                         const std::vector<HitRegion>& drawn,
                         const std::vector<HitRegion>& hidden) {
  using K = FocusFollow::Kind;
  const HitRegion* at = nullptr;
  std::vector<const HitRegion*> alike;
  for (const auto* list : {&drawn, &hidden})
    for (const auto& r : *list) {
      if (r.widget_index == focused && !at) at = &r;
      // With an id only the id counts, so a renamed widget is still found; drawn regions are
      // scanned before hidden ones, and the first at the key wins.
      if (was.id ? r.id == was.id : same_widget(was, r)) alike.push_back(&r);
    }
  if (was.id) {
    if (alike.empty()) return {K::Clear};
    if (at && at->id == was.id) return {K::Keep};
    return {K::Move, alike.front()->widget_index};
  }
  if (at && same_widget(was, *at)) return {K::Keep};
  // Exactly one match anywhere takes the focus: a row focused at key 7 that a new panel pushed to
  // key 9 is followed to 9.
  if (alike.size() == 1) return {K::Move, alike.front()->widget_index};
  // No name match anywhere, but the same kind at the key and the same total widget count as
  // before: treated as one widget whose name changed.
  if (alike.empty() && at && at->interaction.kind.index() == was.kind &&
      drawn.size() + hidden.size() == was.widgets)
    return {K::Keep};
  return {K::Clear};
}

void keep_focus_on_its_widget(InputContext& ctx, SurfaceId id) {
  SurfaceState* s = find_surface(ctx.surfaces, id);
  if (!s || !s->text_edit.focused) return;
  auto& st = s->text_edit;
  const std::size_t widgets = s->hit_regions.size() + s->hidden_regions.size();
  // Without a record, as in the first frame after focusing, nothing is followed; the record is
  // made below.
  if (st.focused_was) {
    const FocusFollow f =
        follow_focus(*st.focused_was, *st.focused, s->hit_regions, s->hidden_regions);
    if (f.kind == FocusFollow::Kind::Clear) {
      // The variant index of TextEdit, computed once, tells drop_keyboard_focus whether the lost
      // widget was a text field.
      static const std::size_t kTextField =
          decltype(Interaction::kind){Interaction::TextEdit{}}.index();
      drop_keyboard_focus(ctx, id, st.focused_was->kind == kTextField);
      return;
    }
    if (f.kind == FocusFollow::Kind::Move) {
      const std::uint64_t from = *st.focused;
      // A text field keeps its caret and selection under its new number.
      for (auto* offsets : {&st.carets, &st.anchors})
        if (auto it = offsets->find(from); it != offsets->end()) {
          auto offset = it->second;
          // Erased before inserting, so an offset already stored under f.key is replaced by the
          // moved one.
          offsets->erase(it);
          (*offsets)[f.key] = offset;
        }
      st.focused = f.key;
      s->needs_redraw = true;
      s->full_damage = true;
    }
  }
  const HitRegion* r = first_region(*s, *st.focused);
  if (!r) return;  // not drawn yet: the next frame tells
  // Refreshed every frame, so a slider's new name becomes the reference for the next comparison.
  st.focused_was = focused_widget_of(*r, widgets);
  s->focused_widget = r->id;
}

}  // namespace fenra
