/*
 * Checks the Wi-Fi page, its network rows, the placement of its signal icons and the connect panel
 * that opens under a selected network. The page is a column of header and switch, and, when Wi-Fi
 * is on, the connected network, an "Available networks" heading with a rescan button, and a
 * scrolling list of the others. Each test edits the fixture's State and rebuilds. Rows carry a
 * state subtitle, a strength percentage, a status dot and a signal icon. The panel's field and
 * buttons follow the network's flags and the State's password, connecting and error fields.
 */
#include "page_fixture.h"
#include "ui/network_pages.h"
#include "ui/wifi_rows.h"

namespace talvio::test {
namespace {

using fenra::Element;

// Arguments follow WifiNetwork's field order: ssid, active, secured, saved, strength.
WifiNetwork net(std::string ssid, bool active, bool secured, bool saved, std::uint8_t strength) {
  return WifiNetwork{std::move(ssid), active, secured, saved, strength};
}

class WifiPage : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    state.wifi_enabled = true;
    // Home is active, secured and saved, Cafe is open, Office is secured and saved, and Lab is
    // secured and unsaved at strength 0.
    state.networks = {net("Home", true, true, true, 80), net("Cafe", false, false, false, 40),
                      net("Office", false, true, true, 20), net("Lab", false, true, false, 0)};
  }
  // The page is built 2500 ms after state.started_at, which the scanning test expects to see as
  // spinner phase 2.5.
  Element page() { return wifi_page(state, state.started_at + std::chrono::milliseconds(2500)); }
  const Element::Column& column(const Element& root) { return *root.as<Element::Column>(); }
};

// With Wi-Fi off the column holds only header, switch and a flex spacer. The sign-in row that
// connectivity 2 brings when Wi-Fi is on is left out as well.
TEST_F(WifiPage, OffShowsOnlyTheHeaderAndTheSwitch) {
  state.wifi_enabled = false;
  state.connectivity = 2;
  const auto root = page();
  const auto& col = column(root);
  ASSERT_EQ(col.children.size(), 3u);
  const auto* toggle = tree::first<Element::Switch>(root);
  EXPECT_FALSE(toggle->on);
  EXPECT_EQ(msg_of(toggle->message), Msg(Msg::ToggleWifi{}));
  EXPECT_EQ(col.children[2].as<Element::Spacer>()->flex, 1u);
  EXPECT_TRUE(tree::titles(root).empty());
}

// With connectivity 2 a sign-in row sits at index 2, after header and switch and before the
// divider. With 4 there is no such row.
TEST_F(WifiPage, CaptivePortalOffersSignInBeforeTheDivider) {
  state.connectivity = 2;
  const auto root = page();
  const auto& col = column(root);
  const auto* sign_in = col.children.at(2).as<Element::ListItem>();
  ASSERT_NE(sign_in, nullptr);
  EXPECT_EQ(sign_in->title, tr("wifi.sign_in"));
  EXPECT_EQ(sign_in->subtitle, tr("wifi.sign_in_sub"));
  EXPECT_EQ(msg_of(sign_in->message), Msg(Msg::OpenCaptivePortal{}));
  EXPECT_TRUE(sign_in->trailing_icon);
  EXPECT_NE(col.children.at(3).as<Element::Divider>(), nullptr);

  state.connectivity = 4;
  EXPECT_EQ(tree::item(page(), tr("wifi.sign_in")), nullptr);
}

TEST_F(WifiPage, ConnectedFirstThenTheScrollingListOfOthers) {
  const auto root = page();
  const auto& col = column(root);
  // header, switch, divider, Home, heading, gap, scroll
  ASSERT_EQ(col.children.size(), 7u);
  // The active network's row comes right after the divider, outside the scrolling list.
  EXPECT_EQ(col.children[3].as<Element::ListItem>()->title, "Home");
  EXPECT_TRUE(tree::has_text(col.children[4], "Available networks"));
  const auto* scroll = col.children[6].as<Element::Scroll>();
  ASSERT_NE(scroll, nullptr);
  // The scroll keeps the order the other networks have in State.
  EXPECT_EQ(tree::titles(*scroll->child), (std::vector<std::string>{"Cafe", "Office", "Lab"}));
  const auto* rescan = tree::all<Element::Button>(col.children[4]).at(0);
  EXPECT_EQ(msg_of(rescan->message), Msg(Msg::RescanWifi{}));
}

// While scanning, only the active network's row is shown and the rescan button has no message. The
// empty-list text is held back and a flex spacer closes the column.
TEST_F(WifiPage, ScanningHidesTheListAndTheRescanMessage) {
  state.wifi_scanning = true;
  const auto root = page();
  const auto& col = column(root);
  EXPECT_EQ(tree::titles(root), std::vector<std::string>{"Home"});
  const auto* spinner = tree::first<Element::Spinner>(root);
  ASSERT_NE(spinner, nullptr);
  EXPECT_FLOAT_EQ(spinner->phase, 2.5f);
  EXPECT_FALSE(tree::all<Element::Button>(col.children[4]).at(0)->message);
  EXPECT_FALSE(tree::has_text(root, "No networks found"));
  EXPECT_EQ(col.children.back().as<Element::Spacer>()->flex, 1u);
}

// A connected_ssid that no scanned network has as active gets a row of its own: "Connected", with
// both icons and no message. Once the scan lists it as active, that scanned row is the only one.
TEST_F(WifiPage, FallbackConnectedRowWhenNoScannedNetworkIsActive) {
  state.networks = {net("Cafe", false, false, false, 40)};
  state.connected_ssid = "Hidden";
  const auto root = page();
  const auto* row = tree::item(root, "Hidden");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->subtitle, "Connected");
  EXPECT_FALSE(row->message);
  EXPECT_TRUE(row->trailing_icon);
  EXPECT_TRUE(row->leading_icon);
  // Shown once when it is also active in the scan.
  state.networks = {net("Hidden", true, false, true, 70)};
  EXPECT_EQ(tree::titles(page()), std::vector<std::string>{"Hidden"});
}

// With no network besides the active one, or none at all, the text replaces the scroll.
TEST_F(WifiPage, NoOtherNetworksSaysSo) {
  state.networks = {net("Home", true, true, true, 80)};
  const auto root = page();
  EXPECT_TRUE(tree::has_text(root, "No networks found"));
  EXPECT_EQ(tree::first<Element::Scroll>(root), nullptr);
  state.networks.clear();
  EXPECT_TRUE(tree::has_text(page(), "No networks found"));
}

// The panel goes right after the selected network's row. For Office it lands in the list, giving
// Cafe, Office, panel, Lab. For the active Home it lands at column index 4. An ssid that no row
// has opens nothing.
TEST_F(WifiPage, PanelOpensUnderTheSelectedNetworkOnly) {
  state.selected_ssid = "Office";
  auto root = page();
  const auto* list = tree::first<Element::Scroll>(root)->child->as<Element::Column>();
  ASSERT_EQ(list->children.size(), 4u);
  EXPECT_EQ(list->children[1].as<Element::ListItem>()->title, "Office");
  EXPECT_NE(list->children[2].as<Element::Column>(), nullptr);

  state.selected_ssid = "Home";
  root = page();
  EXPECT_NE(column(root).children[4].as<Element::Column>(), nullptr);

  state.selected_ssid = "Nowhere";
  root = page();
  EXPECT_TRUE(tree::button_labels(root).empty());
}

// The subtitle prefers "Connecting…" when connecting_ssid names the row, then "Connected",
// "Saved", "Secured" and "Open". Another network connecting, as for F, changes nothing. Strength
// is shown as given, so 120 reads "120%".
TEST_F(WifiPage, RowsShowStateStrengthAndDot) {
  struct Case {
    WifiNetwork n;
    std::optional<std::string> connecting;
    const char* subtitle;
    const char* detail;
    int dot;  // expected alpha at the dot's centre: 255 for a dot, 0 for the clear image
  };
  const Case cases[] = {
      {net("A", true, true, false, 100), std::nullopt, "Connected", "100%", 255},
      {net("B", false, true, true, 67), std::nullopt, "Saved", "67%", 255},
      {net("C", false, true, false, 7), std::nullopt, "Secured", "7%", 0},
      {net("D", false, false, false, 0), std::nullopt, "Open", "0%", 0},
      {net("E", true, false, true, 50), "E", "Connecting…", "50%", 255},
      {net("F", false, false, false, 120), "G", "Open", "120%", 0},
  };
  for (const auto& c : cases) {
    state.connecting_ssid = c.connecting;
    const auto el = wifi_network_row(state, c.n);
    const auto* row = el.as<Element::ListItem>();
    EXPECT_EQ(row->title, c.n.ssid);
    EXPECT_EQ(row->subtitle, c.subtitle);
    EXPECT_EQ(row->detail, c.detail);
    EXPECT_EQ(msg_of(row->message), Msg(Msg::SelectNetwork{c.n.ssid}));
    ASSERT_TRUE(row->trailing_icon);
    // Reads the alpha of pixel (12, 12) in the 24 px dot image. By these cases the dot is drawn
    // for active or saved networks and left clear for the rest.
    EXPECT_EQ((*row->trailing_icon->icon.pixels)[(12 * 24 + 12) * 4 + 3], c.dot) << c.n.ssid;
    ASSERT_TRUE(row->leading_icon);
    EXPECT_EQ(row->leading_icon->width, 24u);
  }
}

// 0 is level 0, 1–33 is level 1, 34–66 is level 2, and 67 and above, 255 included, is level 3.
TEST(WifiSignal, LevelsByStrength) {
  const std::pair<int, std::size_t> cases[] = {{0, 0},  {1, 1},  {33, 1},  {34, 2},
                                               {66, 2}, {67, 3}, {100, 3}, {255, 3}};
  for (auto [s, level] : cases) EXPECT_EQ(wifi_signal_level(std::uint8_t(s)), level) << s;
}

// The bitmap sits on a 24 x 24 canvas at its bottom edge, centred across. A 20 x 12 one starts at
// column (24 − 20) / 2 = 2 and row 24 − 12 = 12, so it fills columns 2–21 and rows 12–23.
TEST(WifiSignal, IconSitsOnTheBottomRowCentredAcross) {
  const auto solid = [](std::uint32_t w, std::uint32_t h) {
    return fenra::IconBitmap{
        std::make_shared<const std::vector<std::uint8_t>>(std::size_t{w} * h * 4, 255), w, h};
  };
  const auto placed = place_signal_icon(solid(20, 12), fenra::Color{0, 0, 0, 1});
  ASSERT_TRUE(placed);
  const auto alpha = [&](int row, int col) { return (*placed->pixels)[(row * 24 + col) * 4 + 3]; };
  EXPECT_EQ(alpha(12, 2), 255);
  EXPECT_EQ(alpha(23, 21), 255);
  EXPECT_EQ(alpha(11, 2), 0);
  EXPECT_EQ(alpha(12, 1), 0);
  EXPECT_EQ(alpha(12, 22), 0);
  // A 23-wide bitmap leaves one spare column, and the check at column 0 shows that the spare goes
  // on the right. A 25-wide one cannot fit and yields nothing.
  const auto wide = place_signal_icon(solid(23, 4), fenra::Color{0, 0, 0, 1});
  EXPECT_EQ((*wide->pixels)[(20 * 24 + 0) * 4 + 3], 255);
  EXPECT_FALSE(place_signal_icon(solid(25, 4), fenra::Color{0, 0, 0, 1}));
}

class ConnectPanel : public PageTest {};

// An active network gets only Forget. A saved one gets Connect and Forget with no field. A
// secured, unsaved one gets a password field and Connect. An open one gets Connect alone. Forget
// is flat and sends RemoveNetwork for its ssid.
TEST_F(ConnectPanel, ControlsFollowTheNetworkFlags) {
  struct Case {
    WifiNetwork n;
    bool field;
    std::vector<std::string> buttons;
  };
  const Case cases[] = {
      {net("A", true, true, false, 90), false, {"Forget"}},
      {net("S", false, true, true, 50), false, {"Connect", "Forget"}},
      {net("P", false, true, false, 50), true, {"Connect"}},
      {net("O", false, false, false, 50), false, {"Connect"}},
  };
  for (const auto& c : cases) {
    const auto panel = wifi_connect_panel(state, c.n);
    EXPECT_EQ(tree::first<Element::TextField>(panel) != nullptr, c.field) << c.n.ssid;
    EXPECT_EQ(tree::button_labels(panel), c.buttons) << c.n.ssid;
    if (const auto* forget = tree::button(panel, "Forget")) {
      EXPECT_EQ(msg_of(forget->message), Msg(Msg::RemoveNetwork{c.n.ssid}));
      EXPECT_EQ(forget->style, fenra::ButtonStyle::Flat);
    }
  }
}

// An empty password leaves Connect without a message, and one character is enough to enable it.
// show_password turns masking off and marks the field revealed.
TEST_F(ConnectPanel, PasswordFieldAndConnectReadiness) {
  const auto secured = net("P", false, true, false, 50);
  state.wifi_password = "";
  state.show_password = false;
  auto panel = wifi_connect_panel(state, secured);
  const auto* field = tree::first<Element::TextField>(panel);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->id, "wifi/password");
  EXPECT_EQ(field->placeholder, "Password");
  EXPECT_TRUE(field->password);
  EXPECT_FALSE(field->revealed);
  EXPECT_EQ(msg_of(field->submit_message), Msg(Msg::ConnectWifi{}));
  EXPECT_EQ(msg_of(field->reveal_message), Msg(Msg::ToggleShowPassword{}));
  EXPECT_EQ(msg_of((*field->on_change)("hunter2")), Msg(Msg::SetPassword{"hunter2"}));
  EXPECT_FALSE(tree::button(panel, "Connect")->message);

  state.wifi_password = "x";
  state.show_password = true;
  panel = wifi_connect_panel(state, secured);
  field = tree::first<Element::TextField>(panel);
  EXPECT_EQ(field->text, "x");
  EXPECT_FALSE(field->password);
  EXPECT_TRUE(field->revealed);
  EXPECT_EQ(msg_of(tree::button(panel, "Connect")->message), Msg(Msg::ConnectWifi{}));

  // Any running attempt makes every Connect inert; Forget still works.
  state.connecting_ssid = "Elsewhere";
  panel = wifi_connect_panel(state, net("S", false, true, true, 50));
  EXPECT_FALSE(tree::button(panel, "Connect")->message);
  EXPECT_TRUE(tree::button(panel, "Forget")->message);
}

// The failure line appears only when wifi_error_ssid names this network. It is then the panel's
// first child, above the field.
TEST_F(ConnectPanel, FailureLineOnlyUnderTheFailedNetwork) {
  const auto secured = net("P", false, true, false, 50);
  state.wifi_error_ssid = "Other";
  EXPECT_FALSE(tree::has_text(wifi_connect_panel(state, secured), "Could not connect"));
  state.wifi_error_ssid = "P";
  const auto panel = wifi_connect_panel(state, secured);
  const auto& col = *panel.as<Element::Column>();
  EXPECT_EQ(col.children.at(0).as<Element::Text>()->text, "Could not connect");
  EXPECT_NE(col.children.at(1).as<Element::TextField>(), nullptr);
}

// The second check makes sure the French label differs from the English one, so the first check
// cannot pass on the fallback.
TEST_F(ConnectPanel, LabelsFollowTheCurrentLocale) {
  fenra::set_current_locale("fr");
  const auto panel = wifi_connect_panel(state, net("O", false, false, false, 50));
  EXPECT_EQ(tree::button_labels(panel), std::vector<std::string>{tr("common.connect")});
  EXPECT_NE(tr("common.connect"), "Connect");
}

}  // namespace
}  // namespace talvio::test
