/*
 * Builds the lock screen page and the notifications page. Both show a switch bound to
 * lock_screen_notifications that sends ToggleShowOnLockScreen, so flipping it on either page
 * changes what both show. The notifications page then lists one switch per channel, with a heading
 * whenever the application id changes.
 */
#include "ui/notification_pages.h"

#include "ui/page_table.h"
#include "fenra/theme.h"
#include "i18n.h"
#include "ui/page_rows.h"
#include "ui/widgets.h"

namespace talvio {

Element lock_screen_page(const State& state) {
  auto page = titled_page_column(Page::LockScreen);
  page.children.emplace_back(labelled_switch(tr("lock_screen.show_notifications"),
                                             state.lock_screen_notifications,
                                             Msg::ToggleShowOnLockScreen{}));
  page.children.emplace_back(flexible_spacer());
  return page;
}

Element notifications_page(const State& state) {
  // The palette colour is read once per build and shared by the app headings and the empty notice.
  const auto secondary = fenra::active_palette().text_secondary;
  auto page = titled_page_column(Page::Notifications);
  page.children.emplace_back(
      labelled_switch(tr("notifications.dnd"), state.do_not_disturb, Msg::ToggleDoNotDisturb{}));
  page.children.emplace_back(page_divider());
  page.children.emplace_back(labelled_switch(tr("notifications.show_on_lock"),
                                             state.lock_screen_notifications,
                                             Msg::ToggleShowOnLockScreen{}));
  page.children.emplace_back(page_divider());
  page.children.emplace_back(section_label(tr("notifications.channels")));
  if (state.notif_channels.empty()) {
    page.children.emplace_back(text(tr("notifications.no_channels"), 12, secondary));
  }
  // A heading each time the application changes along the stored order; the list is not
  // regrouped here.
  std::string previous;
  for (const auto& c : state.notif_channels) {
    if (c.app_id != previous) {
      page.children.emplace_back(text(c.app_id, 12, secondary));
      previous = c.app_id;
    }
    page.children.emplace_back(
        labelled_switch(c.name, !c.blocked, Msg::ToggleChannelBlocked{c.app_id, c.channel_id}));
  }
  page.children.emplace_back(flexible_spacer());
  // The header and the switches scroll with the channel list.
  Element::Scroll scroll;
  scroll.child = Element(std::move(page));
  return scroll;
}

}  // namespace talvio
