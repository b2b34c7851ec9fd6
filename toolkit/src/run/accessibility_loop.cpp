/*
 * Connects the accessibility bridge to the event loop in both directions. Action requests arrive
 * on a queue whose fd wakes the loop, and each one is decoded to a surface and node. It then
 * becomes a focus move, a scroll offset change, a clipboard or text edit, or a queued message.
 * Going the other way, a11y_surfaces snapshots the main surface and the visible overlays, and
 * update_accessibility passes that snapshot, with the focused index, to the adapter to build the
 * tree. The bridge can also ask for a tree through an eventfd that the loop watches.
 */
#include "run/accessibility_loop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "a11y/atspi_bridge.h"
#include "clipboard/clipboard.h"
#include "event_loop/loop.h"
#include "input/keyboard/nav.h"
#include "input/serials.h"
#include "input/text_input/text_input.h"
#include "surfaces/surface_access.h"

namespace fenra {

// The callback captures app by reference, so app must outlive this fd source; each wake drains
// every queued request.
Result<SourceToken, std::string> watch_accessibility_actions(AppData& app, EventLoop& loop) {
  return loop.add_fd(app.a11y.actions.fd(), [&app]() -> SourceResult {
    carry_out_accessibility_actions(app);
    return Unit{};
  });
}

void start_accessibility_bridge(AppData& app) {
  auto& rt = app.a11y;
  // Already started: a second call does nothing.
  if (rt.adapter) return;
  // Only the exact value "1" turns the bridge off; an unset variable or any other value lets it
  // start.
  if (const char* off = std::getenv("NO_AT_BRIDGE"); off && std::strcmp(off, "1") == 0) return;
  // The bridge asks for a tree when a client first needs one, frame or no frame.
  std::function<void()> request_tree;
  // A nonblocking eventfd carries tree requests into the loop; when there is no loop the fd is
  // closed at once and request_tree stays empty.
  int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd >= 0 && app.timers.loop) {
    // Shared ownership closes the fd only after the last holder is gone: the record, the loop
    // callback and the request closure each keep a copy.
    rt.tree_request_fd = std::shared_ptr<int>(new int(fd), [](int* p) {
      close(*p);
      delete p;
    });
    auto holder = rt.tree_request_fd;
    auto token = app.timers.loop->add_fd(fd, [&app, holder]() -> SourceResult {
      std::uint64_t n;
      // Reading resets the eventfd counter, so several requests made before this wake lead to one
      // tree update.
      [[maybe_unused]] auto r = read(*holder, &n, sizeof n);
      update_accessibility(app);
      return Unit{};
    });
    // If the loop refused the fd, request_tree stays empty and the bridge has no way to ask for a
    // tree.
    if (token) {
      rt.tree_request_source = token.value();
      // Writing 1 adds to the counter and makes the fd readable, which wakes the loop.
      request_tree = [holder] {
        std::uint64_t one = 1;
        [[maybe_unused]] auto r = write(*holder, &one, sizeof one);
      };
    }
  } else if (fd >= 0) {
    close(fd);
  }
  rt.adapter =
      start_atspi_bridge({app.app_id, rt.sink, std::move(request_tree)}, rt.window_focused);
}

namespace {

// Copies one surface's records into the form the tree builder takes; each scroll area with rows
// adds one key list, in scroll-region order, and areas without rows add none.
A11ySurface entry_of(const SurfaceState& s) {
  A11ySurface e;
  e.focused = s.text_edit.focused;
  e.pressed = s.press.pressed;
  e.hit_regions = s.hit_regions;
  e.items = s.accessible_items;
  e.edited_text = s.text_edit.edited_text;
  e.carets = s.text_edit.carets;
  e.hidden_regions = s.hidden_regions;
  for (const auto& area : s.scroll_regions) {
    auto rows = s.scroll_items.find(area.widget_index);
    if (rows == s.scroll_items.end() || rows->second.empty()) continue;
    auto& keys = e.lists.emplace_back();
    keys.reserve(rows->second.size());
    for (const auto& row : rows->second) keys.push_back(row.key);
  }
  // The surface's single scroll axis comes from its last scroll region.
  if (!s.scroll_regions.empty()) e.scroll_axis = s.scroll_regions.back().axis;
  e.width = static_cast<float>(s.width);
  e.height = static_cast<float>(s.height);
  e.scale = static_cast<float>(s.scale());
  return e;
}

}  // namespace

// The main surface comes first and keeps its default index. Overlays get consecutive indices from
// n, counted only over the visible ones, so a hidden overlay takes no index and the overlays after
// it move down one.
std::vector<std::pair<SurfaceId, A11ySurface>> a11y_surfaces(AppData& app) {
  std::vector<std::pair<SurfaceId, A11ySurface>> out;
  A11ySurface main = entry_of(app.surfaces.main);
  main.is_main = true;
  out.emplace_back(SurfaceId::main(), std::move(main));
  float mw = static_cast<float>(app.surfaces.main.width),
        mh = static_cast<float>(app.surfaces.main.height);
  std::size_t n = 0;
  for (const auto& [id, s] : app.surfaces.overlays) {
    auto sid = SurfaceId::overlay(id);
    auto [x, y] = overlay_offset(app.surfaces, sid);
    // Overlays rejected against the main window's size are left out of the tree, so no action can
    // reach them.
    if (!a11y_overlay_visible(x, y, float(s.width), float(s.height), mw, mh)) continue;
    A11ySurface e = entry_of(s);
    e.offset_x = x;
    e.offset_y = y;
    e.index = a11y_overlay_index(n++);
    out.emplace_back(sid, std::move(e));
  }
  return out;
}

// Returns the index of the entry whose id matches the keyboard focus; focus on main, no focus, or
// a focused overlay missing from the list all give 0.
std::uint8_t a11y_focused_surface_index(
    const AppData& app, const std::vector<std::pair<SurfaceId, A11ySurface>>& surfaces) {
  if (!app.input.keyboard_focus || app.input.keyboard_focus->is_main()) return 0;
  for (const auto& [id, e] : surfaces)
    if (id == *app.input.keyboard_focus) return e.index;
  return 0;
}

void update_accessibility(AppData& app) {
  if (!app.a11y.adapter) return;
  // The closure runs only when the adapter is active, so an idle bridge never triggers a snapshot.
  app.a11y.adapter->update_if_active([&app] {
    auto list = a11y_surfaces(app);
    std::uint8_t focused = a11y_focused_surface_index(app, list);
    std::vector<A11ySurface> entries;
    entries.reserve(list.size());
    for (auto& [id, e] : list) entries.push_back(std::move(e));
    return build_accessibility_tree(entries, focused, app.app_id);
  });
}

namespace {

// True for the four directional scrolls only; ScrollIntoView is not among them.
bool is_scroll(A11yAction a) {
  return a == A11yAction::ScrollUp || a == A11yAction::ScrollDown || a == A11yAction::ScrollLeft ||
         a == A11yAction::ScrollRight;
}

// Replace, copy, cut and paste on a text input, against the text it holds now (what was typed
// since the last view, else the view's own).
void edit_text(AppData& app, SurfaceState& surface, const HitRegion& region,
               const A11yActionRequest& request) {
  // Only a TextEdit interaction can be edited; any other region is ignored.
  const auto* edit = std::get_if<Interaction::TextEdit>(&region.interaction.kind);
  if (!edit) return;
  // Text typed since the last view takes precedence over the view's own text, looked up by widget
  // index.
  const auto typed = surface.text_edit.edited_text.find(region.widget_index);
  const std::string& current =
      typed != surface.text_edit.edited_text.end() ? typed->second : edit->text;
  // a11y_text_outcome gets the secret flag and the clipboard text, and decides what is copied and
  // what the new text is.
  A11yTextOutcome outcome = a11y_text_outcome(current, edit->secret, request, app.clipboard.text);
  // A copy or cut replaces the clipboard text and offers it again with the current selection
  // serial.
  if (outcome.copied) {
    app.clipboard.text = std::move(*outcome.copied);
    offer_clipboard(app.clipboard, selection_serial(app.input));
  }
  // New text is not applied here: it is queued as a message, and only when text_changed_message
  // yields one.
  if (outcome.text)
    if (Message m = text_changed_message(region.interaction, *outcome.text))
      app.pending.push_back(std::move(m));
}

}  // namespace

// Decodes the target, finds its surface by tree index, looks up the widget's region, then performs
// the action; if any step fails it returns without effect.
void carry_out_accessibility_action(AppData& app, const A11yActionRequest& request) {
  std::optional<A11yDecodedId> decoded;
  if (request.target == kA11yRootId) {
    // The window itself: only its scroll actions, on the main surface.
    if (!is_scroll(request.action)) return;
    // The root maps to surface index 0, which is the main window.
    decoded = A11yDecodedId{0, A11yNodeKind::Surface, 0};
  } else {
    decoded = a11y_decode_id(request.target);
  }
  if (!decoded) return;
  const bool on_surface = decoded->kind == A11yNodeKind::Surface;
  const bool on_item = decoded->kind == A11yNodeKind::Item;
  // A surface node accepts only directional scrolls.
  if (on_surface && !is_scroll(request.action)) return;
  // A text, image, divider or progress item only scrolls into view.
  if (on_item && request.action != A11yAction::ScrollIntoView) return;
  // Every other node kind is ignored.
  if (!on_surface && !on_item && decoded->kind != A11yNodeKind::Widget &&
      decoded->kind != A11yNodeKind::TextRun)
    return;
  for (const auto& [sid, e] : a11y_surfaces(app)) {
    // Indices are recomputed here the same way the tree assigned them, so this matches only while
    // the set of visible overlays is unchanged.
    if (e.index != decoded->surface_index) continue;
    SurfaceState* surface = find_surface(app.surfaces, sid);
    if (!surface) return;
    const HitRegion* region = nullptr;
    std::optional<Rect> rect;
    if (on_item) {
      // For an item, the key indexes accessible_items directly; an out-of-range key leaves rect
      // empty.
      if (decoded->key < surface->accessible_items.size())
        rect = surface->accessible_items[decoded->key].rect;
    } else if (!on_surface) {
      // Node keys carry only the low 32 bits of a widget index, so the index is masked before
      // comparing; for example, widget index 0x100000007 matches key 7.
      for (const auto& r : surface->hit_regions)
        if ((r.widget_index & 0xffffffffu) == decoded->key) {
          region = &r;
          break;
        }
      // A widget scrolled out of view is still there.
      if (!region)
        for (const auto& r : surface->hidden_regions)
          if ((r.widget_index & 0xffffffffu) == decoded->key) {
            region = &r;
            break;
          }
      // rect stays empty when neither the visible nor the hidden regions hold the widget.
      if (region) rect = region->rect;
    }
    switch (request.action) {
      case A11yAction::Focus:
        // Focus needs no region: the widget may be one the next frame draws. A widget out of
        // view is brought into it, as the user would find it.
        move_keyboard_focus(app.input_context, sid, region ? region->widget_index : decoded->key);
        if (region) scroll_into_view(*surface, decoded->key, rect);
        // Marked so the next frame shows the new focus.
        mark(*surface);
        return;
      case A11yAction::ScrollIntoView:
        // Widgets and items scroll themselves into view; an item passes no key, only its rect.
        if (!on_surface) {
          scroll_into_view(
              *surface, on_item ? std::nullopt : std::optional<std::uint64_t>{decoded->key}, rect);
          return;
        }
        [[fallthrough]];
      case A11yAction::ScrollUp:
      case A11yAction::ScrollDown:
      case A11yAction::ScrollLeft:
      case A11yAction::ScrollRight: {
        // a11y_scroll picks the area and its new offset from the regions, the current offsets, the
        // target rect and the surface scale; an empty result means there is nothing to scroll.
        auto scroll = a11y_scroll(request.action, surface->scroll_regions, surface->scroll_offsets,
                                  rect, e.scale);
        if (!scroll) return;
        surface->scroll_offsets[scroll->area] = scroll->offset;
        surface->needs_redraw = true;
        surface->full_damage = true;
        return;
      }
      case A11yAction::ReplaceText:
      case A11yAction::CopyText:
      case A11yAction::CutText:
      case A11yAction::PasteText:
        if (region) edit_text(app, *surface, *region, request);
        return;
      default:
        break;
    }
    // Every remaining action works through a found region.
    if (!region) return;
    // a11y_effect turns the region and the request into either messages to queue or a focus move.
    A11yEffect effect = a11y_effect(*region, request);
    if (auto* send = std::get_if<A11yEffect::Send>(&effect.kind)) {
      app.pending.push_back(std::move(send->message));
      // A commit message, when there is one, is queued right after the main message, so the two
      // apply in that order.
      if (send->commit) app.pending.push_back(std::move(send->commit));
    } else if (auto* focus = std::get_if<A11yEffect::Focus>(&effect.kind)) {
      move_keyboard_focus(app.input_context, sid, focus->key);
      mark(*surface);
    }
    return;
  }
}

void carry_out_accessibility_actions(AppData& app) {
  // The wake is cleared before draining, so a request that arrives during the drain sets it again
  // and is not missed.
  app.a11y.actions.clear_wake();
  while (auto request = app.a11y.actions.try_recv()) carry_out_accessibility_action(app, *request);
}

}  // namespace fenra
