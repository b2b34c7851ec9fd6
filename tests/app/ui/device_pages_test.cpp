/*
 * Checks the storage, apps and updates pages built from a PageTest state. Sizes are shown in
 * binary units: 32212254720 bytes is 30 × 1024³ and reads "30.0 GB". The bar shows used over
 * total, and figures that do not add up are clamped rather than shown as they are. Installed apps
 * become rows that each launch their own command line, and the update count chooses the status
 * wording.
 */
#include "page_shape.h"
#include "ui/apps_page.h"
#include "ui/storage_page.h"

namespace talvio::test {
namespace {

using fenra::Element;

class StorageAppsUpdates : public PageTest {};

TEST_F(StorageAppsUpdates, StorageWithoutInformation) {
  const auto root = storage_page(state);
  EXPECT_EQ(shape(root), "column text spacer");
  EXPECT_TRUE(tree::has_text(root, "No storage info available"));
}

TEST_F(StorageAppsUpdates, StorageShowsOnlyTheFirstEntry) {
  // Only the first entry is shown, so the "/home" entry must leave no trace in the rows.
  state.storage_entries = {{"/", 32212254720ull, 64424509440ull}, {"/home", 1, 2}};
  const auto root = storage_page(state);
  EXPECT_EQ(shape(root), "column text bar divider row row row divider row spacer");
  EXPECT_TRUE(tree::has_text(root, "30.0 GB used of 60.0 GB"));
  EXPECT_FLOAT_EQ(tree::first<Element::ProgressBar>(root)->fraction, 0.5f);
  EXPECT_EQ(tree::item(root, "Used")->detail, "30.0 GB");
  EXPECT_EQ(tree::item(root, "Free")->detail, "30.0 GB");
  EXPECT_EQ(tree::item(root, "Total")->detail, "60.0 GB");
  EXPECT_EQ(tree::item(root, "Mount point")->detail, "/");
}

TEST_F(StorageAppsUpdates, InconsistentFiguresFillTheBarAndFreeNothing) {
  struct Case {
    std::uint64_t used, total;
    float fraction;
    const char* free;
  };
  // Zero used of zero total leaves the bar empty. Any use with zero total, or used above total,
  // fills the bar and shows "0 B" free. 1024 of 2048 gives half and "1 KB" free, without a
  // decimal.
  const Case cases[] = {
      {0, 0, 0.0f, "0 B"},
      {5, 0, 1.0f, "0 B"},
      {3000, 2048, 1.0f, "0 B"},
      {1024, 2048, 0.5f, "1 KB"},
  };
  for (const auto& c : cases) {
    state.storage_entries = {{"/", c.used, c.total}};
    const auto root = storage_page(state);
    EXPECT_FLOAT_EQ(tree::first<Element::ProgressBar>(root)->fraction, c.fraction) << c.used;
    EXPECT_EQ(tree::item(root, "Free")->detail, c.free) << c.used;
  }
}

TEST_F(StorageAppsUpdates, AppsLaunchTheirOwnCommand) {
  EXPECT_EQ(shape(apps_page(state)), "column text spacer");
  EXPECT_TRUE(tree::has_text(apps_page(state), "Loading installed apps…"));

  // Two apps with the same title stay separate rows, and each sends its own argument list in
  // LaunchApp, so the rows differ by command and not by name.
  state.installed_apps = {{"Editor", {"gedit", "--new-window"}}, {"Editor", {"kate"}}};
  const auto root = apps_page(state);
  EXPECT_EQ(shape(root), "column scroll");
  const auto rows = tree::all<Element::ListItem>(root);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(msg_of(rows[0]->message), Msg(Msg::LaunchApp{{"gedit", "--new-window"}}));
  EXPECT_EQ(msg_of(rows[1]->message), Msg(Msg::LaunchApp{{"kate"}}));
  for (const auto* r : rows) {
    EXPECT_EQ(r->title, "Editor");
    EXPECT_TRUE(r->trailing_icon);
  }
}

TEST_F(StorageAppsUpdates, UpdateStatusTexts) {
  struct Case {
    std::optional<std::uint32_t> count;
    const char* text;
  };
  // No count yet reads "Not checked". Zero and one have their own wording, and larger counts use
  // the plural form.
  const Case cases[] = {
      {std::nullopt, "Not checked"},
      {0, "System is up to date"},
      {1, "1 update available"},
      {2, "2 updates available"},
  };
  for (const auto& c : cases) {
    state.update_status = c.count;
    const auto root = updates_page(state);
    EXPECT_EQ(shape(root), "column row button spacer");
    EXPECT_EQ(tree::item(root, "Status")->detail, c.text);
    const auto* check = tree::button(root, "Check for updates");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->style, fenra::ButtonStyle::Secondary);
    EXPECT_EQ(msg_of(check->message), Msg(Msg::CheckUpdates{}));
  }
}

}  // namespace
}  // namespace talvio::test
