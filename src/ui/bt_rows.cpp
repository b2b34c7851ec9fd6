/*
 * Builds the Bluetooth page's row for one device and the action block shown under the selected
 * device. The row takes its icon from the reported device class, adds a status dot when the device
 * is connected or paired, and picks a subtitle by pairing state. The action block shows a failure
 * note meant for this device, then Connect or Disconnect, then Forget. Both read the same pairing
 * fields of State, so while any pairing is underway no device's Connect button carries a message.
 */
#include "ui/bt_rows.h"

#include <array>
#include <string_view>
#include <utility>

#include "fenra/theme.h"
#include "i18n.h"
#include "ui/page_icon_names.h"
#include "ui/page_icons.h"
#include "ui/widgets.h"

namespace talvio {

std::string_view bt_device_icon(const std::string& device_class) {
  // Matched by exact, case-sensitive equality in a linear scan; a class that is empty or not
  // listed falls through to the generic Bluetooth icon.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kIcons = {{
      {"audio-card", icon::kSpeaker},
      {"audio-headphones", icon::kHeadphones},
      {"audio-headset", icon::kHeadphones},
      {"audio-speakers", icon::kSpeaker},
      {"camera-photo", icon::kCamera},
      {"camera-video", icon::kCamera},
      {"input-keyboard", icon::kKeyboard},
      {"input-mouse", icon::kMouse},
      {"phone", icon::kPhone},
      {"printer", icon::kPrinter},
      {"video-display", icon::kMonitor},
  }};
  for (const auto& [cls, icon] : kIcons) {
    if (cls == device_class) return icon;
  }
  return icon::kBluetooth;
}

namespace {

// False when the optional is empty, so no device address matches while no pairing is underway.
bool same(const std::optional<std::string>& a, const std::string& b) {
  return a && *a == b;
}

// An empty tap leaves the button without a message.
Element::Button text_button(std::string label, std::optional<Msg> tap, fenra::ButtonStyle style) {
  Element::Button b;
  b.content = std::move(label);
  if (tap) b.message = message(std::move(*tap));
  b.style = style;
  return b;
}

}  // namespace

fenra::Element bt_device_row(const State& state, const BtDevice& device) {
  Element::ListItem item;
  item.title = device.name;
  // The name tells two devices apart: shown whole, never shortened.
  item.title_is_value = true;
  // The state (paired, connected) is read to choose a device: shown whole as well.
  item.wrap_subtitle = true;
  // A device that reports no name shows only its icon; a screen reader says its address.
  if (device.name.empty()) item.label = device.address;
  item.inset = fenra::Length::px(8);
  item.message = message(Msg::SelectBtDevice{device.address});
  item = with_icon(std::move(item), bt_device_icon(device.icon));
  if (device.connected || device.paired) {
    // Index 0 for a connected device and 1 for one that is only paired; neither state gets no dot.
    const auto dot = status_dot(device.connected ? 0 : 1);
    item.trailing_icon = Element::IconContent{dot, dot.width, dot.height};
  }
  // Order matters: a pairing underway for this address outranks connected, which outranks paired;
  // a device in none of these states has no subtitle.
  if (same(state.pairing_address, device.address)) {
    item.subtitle = tr("common.connecting");
  } else if (device.connected) {
    item.subtitle = tr("common.connected");
  } else if (device.paired) {
    item.subtitle = tr("bt.paired");
  }
  return item;
}

fenra::Element bt_device_actions(const State& state, const BtDevice& device) {
  Element::Column block;
  block.spacing = fenra::Length::px(8);
  block.padding = fenra::Length::px(8);
  block.center_horizontal = true;
  // The note shows only under the device whose address the failure names; could_not_connect picks
  // which of the two messages.
  if (state.pair_failure && state.pair_failure->address == device.address) {
    const char* key =
        state.pair_failure->could_not_connect ? "bt.could_not_connect" : "bt.pairing_failed";
    block.children.emplace_back(text(tr(key), 13, fenra::active_palette().text_secondary));
  }
  auto buttons = page_row(8);
  if (device.connected) {
    buttons.children.emplace_back(text_button(tr("common.disconnect"),
                                              Msg::DisconnectBtDevice{device.address},
                                              fenra::ButtonStyle::Primary));
  } else {
    std::optional<Msg> pair;
    // Connect gets its message only when no pairing is underway for any device, so a second
    // pairing cannot be started meanwhile.
    if (!state.pairing_address) pair = Msg::PairBtDevice{device.address};
    buttons.children.emplace_back(
        text_button(tr("common.connect"), std::move(pair), fenra::ButtonStyle::Primary));
  }
  // Forget is offered only for a paired device, beside Connect or Disconnect, in the flat style.
  if (device.paired) {
    buttons.children.emplace_back(text_button(
        tr("common.forget"), Msg::RemoveBtDevice{device.address}, fenra::ButtonStyle::Flat));
  }
  block.children.emplace_back(std::move(buttons));
  return block;
}

}  // namespace talvio
