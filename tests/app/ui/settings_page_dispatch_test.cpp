/*
 * Checks that view() picks the builder matching state.page and returns its output unchanged. For
 * each page it compares the outline, texts and titles of view's result with a direct call to the
 * builder on the same state. The themes page also takes a clock value, so only its outline and
 * button labels are compared.
 */
#include "page_shape.h"
#include "ui/appearance_pages.h"
#include "ui/apps_page.h"
#include "ui/connectivity_pages.h"
#include "ui/language_page.h"
#include "ui/notification_pages.h"
#include "ui/privacy_pages.h"
#include "ui/sound_page.h"
#include "ui/storage_page.h"
#include "ui/view.h"

namespace talvio::test {
namespace {

class SettingsPageDispatch : public PageTest {};

TEST_F(SettingsPageDispatch, ViewReturnsEachPageBuilderUnchanged) {
  struct Case {
    Page page;
    fenra::Element (*build)(const State&);
  };
  const Case cases[] = {
      {Page::Sound, sound_page},
      {Page::Cellular, cellular_page},
      {Page::Interconnectivity, interconnectivity_page},
      {Page::PortableHotspot, hotspot_page},
      {Page::MoreConnectivity, more_connectivity_page},
      {Page::Notifications, notifications_page},
      {Page::LockScreen, lock_screen_page},
      {Page::Location, location_page},
      {Page::Privacy, privacy_page},
      {Page::PrivacyProtection, privacy_protection_page},
      {Page::SecurityStatus, security_status_page},
      {Page::FingerprintAndLock, fingerprint_page},
      {Page::Language, language_page},
      {Page::Storage, storage_page},
      {Page::Apps, apps_page},
      {Page::Wallpaper, wallpaper_page},
      {Page::SystemAppUpdater, updates_page},
  };
  // One sink, channel, storage entry and app are filled in so the list pages have content, and a
  // wrong builder is less likely to match by chance.
  state.sinks = {{"Speakers", 1, true}};
  state.notif_channels = {{"Mail", "new", "New mail", false}};
  state.storage_entries = {{"/", 1, 2}};
  state.installed_apps = {{"Editor", {"kate"}}};
  for (const auto& c : cases) {
    state.page = c.page;
    const auto shown = view(state);
    const auto built = c.build(state);
    // The page is printed as an integer in failure messages to name the failing case.
    EXPECT_EQ(shape(shown), shape(built)) << static_cast<int>(c.page);
    EXPECT_EQ(tree::texts(shown), tree::texts(built)) << static_cast<int>(c.page);
    EXPECT_EQ(tree::titles(shown), tree::titles(built)) << static_cast<int>(c.page);
  }
  // The themes page also reads the clock, so only its outline is compared.
  state.page = Page::Themes;
  // The themes builder gets 43200 here and 0 below as its clock argument; view's outline and
  // button labels must match either way.
  EXPECT_EQ(shape(view(state)), shape(themes_page(state, 12 * 3600)));
  EXPECT_EQ(tree::button_labels(view(state)), tree::button_labels(themes_page(state, 0)));
}

}  // namespace
}  // namespace talvio::test
