/*
 * Builds the cellular, interconnectivity, hotspot and more-connectivity pages straight from a
 * PageTest state. It checks their layout as shape strings, their row titles and details, and the
 * Msg each control sends. The last test goes through view to confirm that state.page selects these
 * builders.
 */
#include "ui/connectivity_pages.h"

#include "page_shape.h"
#include "ui/view.h"

namespace talvio::test {
namespace {

using fenra::Element;

class ConnectivityPages : public PageTest {};

TEST_F(ConnectivityPages, CellularShowsWhatTheModemReported) {
  struct Case {
    std::optional<std::string> op, imei;
    std::vector<std::string> titles;
    bool no_sim;
  };
  // Operator and IMEI each add their own row only when the modem reported them. With neither, a
  // no-SIM notice is shown instead.
  const Case cases[] = {
      {"Telia", "356938035643809", {"Operator", "IMEI"}, false},
      {"Telia", std::nullopt, {"Operator"}, false},
      {std::nullopt, "356938035643809", {"IMEI"}, false},
      {std::nullopt, std::nullopt, {}, true},
  };
  for (const auto& c : cases) {
    state.modem_operator = c.op;
    state.modem_imei = c.imei;
    const auto root = cellular_page(state);
    EXPECT_EQ(tree::titles(root), c.titles);
    EXPECT_EQ(tree::has_text(root, "No SIM card detected"), c.no_sim);
    // The rows only give information: none of them carries a message.
    for (const auto* row : tree::all<Element::ListItem>(root)) EXPECT_FALSE(msg_of(row->message));
  }
  state.modem_operator = std::nullopt;
  state.modem_imei = "356938035643809";
  EXPECT_EQ(tree::item(cellular_page(state), "IMEI")->detail, "356938035643809");
  state.modem_imei = std::nullopt;
  // With both values absent, the page is reduced to the notice text and its spacer.
  EXPECT_EQ(shape(cellular_page(state)), "column text spacer");
}

TEST_F(ConnectivityPages, InterconnectivitySharesTheBluetoothSwitch) {
  state.bluetooth_powered = true;
  // An empty usb_mode still produces a USB row, and its detail is empty.
  state.usb_mode = "";
  // NFC presence changes only the NFC row's detail, so both passes expect the same shape.
  for (bool nfc : {false, true}) {
    state.nfc_present = nfc;
    const auto root = interconnectivity_page(state);
    EXPECT_EQ(shape(root), "column switch divider row row spacer");
    const auto* sw = switch_of(root, "Bluetooth");
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(sw->on);
    EXPECT_EQ(msg_of(sw->message), Msg(Msg::ToggleBluetooth{}));
    EXPECT_EQ(tree::item(root, "NFC")->detail, nfc ? "Available" : "Not available");
    EXPECT_EQ(tree::item(root, "USB")->detail, "");
  }
}

TEST_F(ConnectivityPages, HotspotIsASwitchAndAHint) {
  state.hotspot_active = true;
  const auto root = hotspot_page(state);
  EXPECT_EQ(shape(root), "column switch divider text spacer");
  const auto* sw = tree::first<Element::Switch>(root);
  EXPECT_EQ(sw->label, tr("home.hotspot"));
  EXPECT_TRUE(sw->on);
  EXPECT_EQ(msg_of(sw->message), Msg(Msg::ToggleHotspot{}));
  EXPECT_TRUE(tree::has_text(root, "Shares your mobile data over Wi-Fi."));
}

TEST_F(ConnectivityPages, VpnRowsCarryAChevronButNoMessage) {
  state.airplane_mode = true;
  const auto empty = more_connectivity_page(state);
  EXPECT_EQ(shape(empty), "column switch divider text row spacer");
  EXPECT_EQ(msg_of(switch_of(empty, "Airplane Mode")->message), Msg(Msg::ToggleAirplaneMode{}));
  const auto* none = tree::item(empty, "No VPN connections configured");
  ASSERT_NE(none, nullptr);
  // The placeholder row has no trailing icon; configured VPN rows do, yet they send no message
  // either.
  EXPECT_FALSE(none->trailing_icon);

  state.vpn_connections = {"work", "home"};
  const auto root = more_connectivity_page(state);
  EXPECT_EQ(tree::titles(root), (std::vector<std::string>{"work", "home"}));
  for (const auto* row : tree::all<Element::ListItem>(root)) {
    EXPECT_TRUE(row->trailing_icon);
    EXPECT_FALSE(msg_of(row->message));
  }
}

TEST_F(ConnectivityPages, ViewDispatchesToThem) {
  state.page = Page::Interconnectivity;
  state.bluetooth_powered = true;
  // view picks the page builder from state.page, and the switch being on shows the Bluetooth state
  // reached the built page.
  EXPECT_TRUE(switch_of(view(state), "Bluetooth")->on);
  state.page = Page::MoreConnectivity;
  EXPECT_NE(switch_of(view(state), "Airplane Mode"), nullptr);
}

}  // namespace
}  // namespace talvio::test
