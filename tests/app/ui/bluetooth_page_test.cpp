/*
 * Checks the Bluetooth page and its row and action builders against a fixture of five devices that
 * mixes paired, connected and unpaired ones. bluetooth_page lays out a header, the power switch, a
 * divider and a scroll. Inside the scroll, paired devices come first, then an "Available devices"
 * heading, a gap and a column of the rest. bt_device_row builds one device's list item and reads
 * pairing_address to show a running attempt. bt_device_actions builds the buttons under the
 * selected device and also reads pair_failure.
 */
#include "page_fixture.h"
#include "ui/bt_rows.h"
#include "ui/network_pages.h"

namespace talvio::test {
namespace {

using fenra::Element;

// Builds a device in BtDevice's field order: address, name, class icon text, paired, connected.
BtDevice dev(std::string addr, std::string name, std::string icon, bool paired, bool connected) {
  return BtDevice{std::move(addr), std::move(name), std::move(icon), paired, connected};
}

class BluetoothPage : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    state.bluetooth_powered = true;
    // Headset is the only connected device; Keyboard, Headset and Mouse are paired, Phone and
    // Speaker are not, and Speaker has an empty class.
    state.bt_devices = {dev("01", "Keyboard", "input-keyboard", true, false),
                        dev("02", "Phone", "phone", false, false),
                        dev("03", "Headset", "audio-headset", true, true),
                        dev("04", "Mouse", "input-mouse", true, false),
                        dev("05", "Speaker", "", false, false)};
  }
  // Renders at a fixed instant one second after the state's start, so repeated builds see the same
  // time.
  Element page() { return bluetooth_page(state, state.started_at + std::chrono::seconds(1)); }
};

TEST_F(BluetoothPage, OffHidesTheDevices) {
  state.bluetooth_powered = false;
  const auto root = page();
  // Powered off, the column keeps only header, switch and divider, and no device rows appear.
  EXPECT_EQ(root.as<Element::Column>()->children.size(), 3u);
  EXPECT_FALSE(tree::first<Element::Switch>(root)->on);
  EXPECT_EQ(msg_of(tree::first<Element::Switch>(root)->message), Msg(Msg::ToggleBluetooth{}));
  EXPECT_TRUE(tree::titles(root).empty());
}

// The page column's last child: the scroll holding the paired devices, the heading and the
// devices around.
const Element::Column& devices_of(const Element& root) {
  const auto& col = *root.as<Element::Column>();
  const auto* scroll = col.children.back().as<Element::Scroll>();
  EXPECT_NE(scroll, nullptr);
  return *scroll->child->as<Element::Column>();
}

TEST_F(BluetoothPage, PairedConnectedFirstThenOthersAllInOneScroll) {
  const auto root = page();
  const auto& col = *root.as<Element::Column>();
  // header, switch, divider, scroll
  ASSERT_EQ(col.children.size(), 4u);
  const auto& devices = devices_of(root);
  // three paired, heading, gap, the list of the others
  ASSERT_EQ(devices.children.size(), 6u);
  std::vector<std::string> paired;
  for (std::size_t i = 0; i < 3; ++i)
    paired.push_back(devices.children[i].as<Element::ListItem>()->title);
  // The connected Headset leads, and Keyboard and Mouse follow in fixture order.
  EXPECT_EQ(paired, (std::vector<std::string>{"Headset", "Keyboard", "Mouse"}));
  EXPECT_TRUE(tree::has_text(devices.children[3], "Available devices"));
  EXPECT_EQ(tree::titles(devices.children[5]), (std::vector<std::string>{"Phone", "Speaker"}));
}

TEST_F(BluetoothPage, ScanningKeepsTheListAndSilencesRescan) {
  state.bt_scanning = true;
  auto root = page();
  EXPECT_NE(tree::first<Element::Spinner>(root), nullptr);
  EXPECT_EQ(tree::titles(devices_of(root)).size(), 5u);
  // All five devices stay listed, and the heading's rescan button stays but sends nothing while a
  // scan runs.
  EXPECT_FALSE(tree::all<Element::Button>(devices_of(root).children[3]).at(0)->message);

  // Scanning with no unpaired device yet: the spinner stands alone.
  state.bt_devices = {dev("01", "Keyboard", "input-keyboard", true, false)};
  root = page();
  EXPECT_FALSE(tree::has_text(root, "No devices found"));
  state.bt_scanning = false;
  root = page();
  // Once scanning stops with no unpaired device, the empty notice appears. The heading is now at
  // index 1, and its button sends RescanBluetooth.
  EXPECT_TRUE(tree::has_text(root, "No devices found"));
  EXPECT_EQ(msg_of(tree::all<Element::Button>(devices_of(root).children[1]).at(0)->message),
            Msg(Msg::RescanBluetooth{}));
}

TEST_F(BluetoothPage, ActionsUnderTheSelectedDeviceInItsSection) {
  state.selected_bt_address = "04";
  auto root = page();
  const auto& devices = devices_of(root);
  // The action column goes right after the selected row, here at index 3 after Mouse at 2.
  EXPECT_EQ(devices.children[2].as<Element::ListItem>()->title, "Mouse");
  EXPECT_NE(devices.children[3].as<Element::Column>(), nullptr);

  state.selected_bt_address = "05";
  root = page();
  const auto* list = devices_of(root).children.back().as<Element::Column>();
  // For an unpaired device the actions go inside the others' list, after Phone and Speaker at 0
  // and 1.
  EXPECT_NE(list->children.at(2).as<Element::Column>(), nullptr);

  state.selected_bt_address = "99";
  EXPECT_TRUE(tree::button_labels(page()).empty());
}

TEST_F(BluetoothPage, RowsShowStateAndClassIcon) {
  struct Case {
    BtDevice d;
    std::optional<std::string> pairing;
    std::optional<std::string> subtitle;
    std::optional<int> dot_green;  // green channel at the dot's centre; none: no dot
    bool icon;
  };
  // pairing sets pairing_address. When it matches the device the subtitle reads "Connecting…";
  // otherwise it reads Connected, Paired or nothing. A dot appears only on connected or paired
  // devices.
  const Case cases[] = {
      {dev("a", "Plain", "", false, false), std::nullopt, std::nullopt, std::nullopt, true},
      {dev("b", "New", "phone", false, false), "b", "Connecting…", std::nullopt, false},
      {dev("c", "Conn", "audio-headset", false, true), std::nullopt, "Connected", 199, true},
      {dev("d", "Pair", "AUDIO-HEADSET", true, false), std::nullopt, "Paired", 255, true},
      {dev("e", "Again", "x", true, true), "e", "Connecting…", 199, true},
  };
  for (const auto& c : cases) {
    state.pairing_address = c.pairing;
    const auto el = bt_device_row(state, c.d);
    const auto* row = el.as<Element::ListItem>();
    EXPECT_EQ(row->title, c.d.name);
    EXPECT_EQ(row->subtitle, c.subtitle) << c.d.name;
    EXPECT_EQ(msg_of(row->message), Msg(Msg::SelectBtDevice{c.d.address}));
    EXPECT_EQ(row->trailing_icon.has_value(), c.dot_green.has_value()) << c.d.name;
    if (c.dot_green) {
      // The index picks pixel (11, 11) of a 24-pixel-wide buffer of four-byte pixels and reads
      // byte 1, which tells the connected dot (199) from the paired one (255).
      EXPECT_EQ((*row->trailing_icon->icon.pixels)[(11 * 24 + 11) * 4 + 1], *c.dot_green);
    }
    // The fixture theme has only the headset and generic icons.
    EXPECT_EQ(row->leading_icon.has_value(), c.icon) << c.d.name;
  }
}

TEST(BtDeviceIcon, ClassTextComparedExactly) {
  const std::pair<const char*, const char*> cases[] = {
      {"audio-headset", "hardware/headphones-bluetooth"},
      {"AUDIO-HEADSET", "system/bluetooth-connected"},
      {"", "system/bluetooth-connected"},
      {"audio-card", "hardware/speaker-high"},
      {"video-display", "hardware/external-monitor"},
      {"printer", "hardware/printer"},
  };
  // The lookup is case-sensitive: upper-case "AUDIO-HEADSET" falls back to the generic icon, as
  // does the empty class.
  for (auto [cls, icon] : cases) EXPECT_EQ(bt_device_icon(cls), icon) << cls;
}

class BtActions : public PageTest {};

TEST_F(BtActions, ButtonsByDeviceState) {
  struct Case {
    BtDevice d;
    std::vector<std::string> labels;
    std::vector<Msg> msgs;
  };
  // Connected devices offer only Disconnect. Paired ones offer Connect, which sends PairBtDevice,
  // and Forget. Unpaired ones offer only Connect.
  const std::vector<Case> cases = {
      {dev("c", "C", "", false, true), {"Disconnect"}, {Msg::DisconnectBtDevice{"c"}}},
      {dev("p", "P", "", true, false),
       {"Connect", "Forget"},
       {Msg::PairBtDevice{"p"}, Msg::RemoveBtDevice{"p"}}},
      {dev("n", "N", "", false, false), {"Connect"}, {Msg::PairBtDevice{"n"}}},
  };
  for (const auto& c : cases) {
    const auto block = bt_device_actions(state, c.d);
    EXPECT_EQ(tree::button_labels(block), c.labels);
    const auto buttons = tree::all<Element::Button>(block);
    for (std::size_t i = 0; i < c.msgs.size(); ++i)
      EXPECT_EQ(msg_of(buttons[i]->message), c.msgs[i]);
  }
}

TEST_F(BtActions, RunningAttemptSilencesConnectOnly) {
  state.pairing_address = "a";
  auto block = bt_device_actions(state, dev("b", "B", "", true, false));
  // An attempt running on "a" silences Connect on "b", while Forget, and Disconnect on a connected
  // device, keep their messages.
  EXPECT_FALSE(tree::button(block, "Connect")->message);
  EXPECT_EQ(msg_of(tree::button(block, "Forget")->message), Msg(Msg::RemoveBtDevice{"b"}));
  block = bt_device_actions(state, dev("c", "C", "", true, true));
  EXPECT_EQ(msg_of(tree::button(block, "Disconnect")->message), Msg(Msg::DisconnectBtDevice{"c"}));
}

TEST_F(BtActions, FailureLineNamesTheKindOfFailure) {
  const auto d = dev("b", "B", "", true, false);
  state.pair_failure = PairFailure{"x", true};
  // A failure recorded for another address adds no line. For this device the flag picks "Could not
  // connect" when true and the translated pairing-failed text when false.
  EXPECT_TRUE(tree::texts(bt_device_actions(state, d)).empty());
  state.pair_failure = PairFailure{"b", true};
  EXPECT_EQ(tree::texts(bt_device_actions(state, d)),
            std::vector<std::string>{"Could not connect"});
  state.pair_failure = PairFailure{"b", false};
  EXPECT_EQ(tree::texts(bt_device_actions(state, d)),
            std::vector<std::string>{tr("bt.pairing_failed")});
}

}  // namespace
}  // namespace talvio::test
