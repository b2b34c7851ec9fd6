/*
 * Checks the lock-screen and notifications pages built from a State. Each page's layout is read as
 * a line of element kinds through shape(), and switches are found by label so their state and the
 * Msg they send can be compared. The cases cover a page with no channels, where the whole page
 * sits in a scroll and says the list is empty, and a channel list where a heading text appears
 * each time the application name changes from one channel to the next.
 */
#include "ui/notification_pages.h"

#include <algorithm>

#include "page_shape.h"

namespace talvio::test {
namespace {

using fenra::Element;

class NotificationPages : public PageTest {};

TEST_F(NotificationPages, LockScreenHoldsOnlyItsSwitch) {
  state.lock_screen_notifications = true;
  const auto root = lock_screen_page(state);
  EXPECT_EQ(shape(root), "column switch spacer");
  const auto* sw = tree::first<Element::Switch>(root);
  EXPECT_EQ(sw->label, "Show notifications");
  EXPECT_TRUE(sw->on);
  EXPECT_EQ(msg_of(sw->message), Msg(Msg::ToggleShowOnLockScreen{}));
}

TEST_F(NotificationPages, WithoutChannelsTheWholePageScrollsAndSaysSo) {
  state.do_not_disturb = true;
  state.lock_screen_notifications = false;
  const auto root = notifications_page(state);
  // Without channels, the root is a Scroll rather than a bare column; shape() looks through it to
  // the page column.
  ASSERT_NE(root.as<Element::Scroll>(), nullptr);
  EXPECT_EQ(shape(root), "column switch divider switch divider text text spacer");
  EXPECT_TRUE(tree::has_text(root, "No channels registered yet."));
  const auto* dnd = switch_of(root, "Do Not Disturb");
  EXPECT_TRUE(dnd->on);
  EXPECT_EQ(msg_of(dnd->message), Msg(Msg::ToggleDoNotDisturb{}));
  const auto* lock = switch_of(root, "Show on lock screen");
  EXPECT_FALSE(lock->on);
  EXPECT_EQ(msg_of(lock->message), Msg(Msg::ToggleShowOnLockScreen{}));
}

TEST_F(NotificationPages, ChannelsGetAHeadingWhenTheApplicationChanges) {
  state.notif_channels = {
      {"", "c0", "Untitled", false},  // empty name equals the initial one: no heading
      {"Mail", "new", "New mail", false},
      {"Mail", "sent", "Sent", true},
      {"Chat", "msg", "Messages", false},
      {"Mail", "spam", "Spam", true},  // not adjacent: a second heading
  };
  const auto root = notifications_page(state);
  // After the two settings switches and their dividers come one text, then the channels. Untitled
  // gets no heading, Mail heads two switches, Chat heads one and Mail heads the last one again, so
  // "Mail" is drawn twice.
  EXPECT_EQ(shape(root),
            "column switch divider switch divider text "
            "switch text switch switch text switch text switch spacer");
  EXPECT_FALSE(tree::has_text(root, "No channels registered yet."));
  const auto texts = tree::texts(root);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Mail"), 2);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), ""), 0);
  const auto* sent = switch_of(root, "Sent");
  // The switch shows the opposite of the stored flag: Sent is stored as true and draws off, while
  // New mail is stored as false and draws on.
  EXPECT_FALSE(sent->on);
  // The toggle message carries both the application name and the channel id, so channels with the
  // same id under different applications stay apart.
  EXPECT_EQ(msg_of(sent->message), Msg(Msg::ToggleChannelBlocked{"Mail", "sent"}));
  EXPECT_TRUE(switch_of(root, "New mail")->on);
}

}  // namespace
}  // namespace talvio::test
