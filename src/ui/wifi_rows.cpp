/*
 * Builds the Wi-Fi list row for one scanned network and the connect panel under the selected one.
 * The row's subtitle, status dot and signal icon are chosen from the network's flags and strength
 * and from State's connecting SSID. The signal icon is picked by wifi_signal_level, loaded at the
 * size wifi_icon_sizes gives for that level and padded into a 24 px square by place_signal_icon.
 * The panel shows an error line, a password field when needs_password holds, and connect and
 * forget buttons whose messages follow the same flags.
 */
#include "ui/wifi_rows.h"

#include <fmt/format.h>

#include <cstring>
#include <memory>
#include <vector>

#include "fenra/icons.h"
#include "fenra/theme.h"
#include "i18n.h"
#include "ui/callbacks.h"
#include "ui/page_icon_names.h"
#include "ui/page_icons.h"
#include "ui/widgets.h"

namespace talvio {

std::size_t wifi_signal_level(std::uint8_t strength) {
  // Examples: 0 gives 0, 33 gives 1, 34 and 66 give 2, 67 gives 3.
  if (strength == 0) return 0;
  if (strength <= 33) return 1;
  if (strength <= 66) return 2;
  return 3;
}

std::optional<fenra::IconBitmap> place_signal_icon(const fenra::IconBitmap& icon,
                                                   fenra::Color colour) {
  constexpr std::uint32_t kSide = 24;
  // Icons wider or taller than the square, or without pixels, are refused, so the copy below never
  // writes past the output image.
  if (!icon.pixels || icon.width > kSide || icon.height > kSide) return std::nullopt;
  // A pixel buffer shorter than width × height × 4 RGBA bytes is refused too, so the memcpy never
  // reads past it.
  if (icon.pixels->size() < std::size_t{icon.width} * icon.height * 4) return std::nullopt;
  const auto tinted = fenra::tint_rgba(*icon.pixels, colour);
  // Zero-filled, so every pixel around the placed icon is fully transparent.
  std::vector<std::uint8_t> out(kSide * kSide * 4, 0);
  // The icon's last row lands on the image's last row; a 16 wide, 12 high icon gets top 12 and
  // left 4.
  const std::uint32_t top = kSide - icon.height;
  // Integer division puts an odd leftover column on the right: width 13 gives left 5, right 6.
  const std::uint32_t left = (kSide - icon.width) / 2;
  for (std::uint32_t row = 0; row < icon.height; ++row) {
    std::memcpy(&out[((top + row) * kSide + left) * 4], &tinted[row * icon.width * 4],
                std::size_t{icon.width} * 4);
  }
  return fenra::IconBitmap{std::make_shared<const std::vector<std::uint8_t>>(std::move(out)), kSide,
                           kSide};
}

namespace {

// An absent optional never matches, not even an empty name.
bool same(const std::optional<std::string>& a, const std::string& b) {
  return a && *a == b;
}

bool needs_password(const WifiNetwork& n) {
  // Only a secured network that is neither saved nor active asks for a password.
  return n.secured && !n.saved && !n.active;
}

}  // namespace

fenra::Element wifi_network_row(const State& state, const WifiNetwork& network) {
  Element::ListItem item;
  item.title = network.ssid;
  // The name is what the user picks a network by: shown whole, never shortened, so that two
  // names that begin alike stay apart.
  item.title_is_value = true;
  // The state (secured, saved, connected) is read to choose a network: shown whole as well.
  item.wrap_subtitle = true;
  item.inset = fenra::Length::px(8);
  // The order sets precedence: connecting to this SSID outranks connected, then saved, then
  // secured, then open.
  if (same(state.connecting_ssid, network.ssid)) {
    item.subtitle = tr("common.connecting");
  } else if (network.active) {
    item.subtitle = tr("common.connected");
  } else if (network.saved) {
    item.subtitle = tr("wifi.saved");
  } else if (network.secured) {
    item.subtitle = tr("wifi.secured");
  } else {
    item.subtitle = tr("wifi.open");
  }
  item.detail = fmt::format("{}%", static_cast<unsigned>(network.strength));
  // An active network gets look 0, a saved one that is not active 1, any other 2.
  const std::uint8_t look = network.active ? 0 : network.saved ? 1 : 2;
  const auto dot = status_dot(look);
  item.trailing_icon = Element::IconContent{dot, dot.width, dot.height};
  item.message = message(Msg::SelectNetwork{network.ssid});

  const auto level = wifi_signal_level(network.strength);
  // When wifi_icon_sizes gives nothing, or the icon fails to load or to place, the row has no
  // leading icon.
  if (const auto& sizes = wifi_icon_sizes()) {
    if (auto icon = fenra::load_icon(icon::kWifiLevels[level], (*sizes)[level])) {
      if (auto placed = place_signal_icon(*icon, fenra::active_palette().icon)) {
        item.leading_icon = Element::IconContent{*placed, placed->width, placed->height};
      }
    }
  }
  return item;
}

fenra::Element wifi_connect_panel(const State& state, const WifiNetwork& network) {
  const auto palette = fenra::active_palette();
  Element::Column panel;
  panel.spacing = fenra::Length::px(8);
  panel.padding = fenra::Length::px(8);
  panel.center_horizontal = true;

  // The error line shows only under the network whose SSID matches the stored error SSID.
  if (same(state.wifi_error_ssid, network.ssid)) {
    panel.children.emplace_back(text(tr("wifi.could_not_connect"), 13, palette.text_secondary));
  }
  const bool password_field = needs_password(network);
  if (password_field) {
    Element::TextField field;
    field.placeholder = tr("wifi.password");
    field.text = state.wifi_password;
    field.on_change = password_callback();
    field.submit_message = message(Msg::ConnectWifi{});
    field.reveal_message = message(Msg::ToggleShowPassword{});
    field.revealed = state.show_password;
    // The field masks its text exactly while the password is not revealed.
    field.password = !state.show_password;
    field.id = WIFI_PASSWORD_FIELD;
    panel.children.emplace_back(std::move(field));
  }

  auto buttons = page_row(8);
  buttons.shrink_widest = true;
  if (!network.active) {
    Element::Button connect;
    connect.content = tr("common.connect");
    connect.style = fenra::ButtonStyle::Primary;
    // Connect gets a message only while no connection is in progress to any network and, when a
    // password is asked, one has been typed; otherwise the button is drawn without one.
    if (!state.connecting_ssid && (!password_field || !state.wifi_password.empty())) {
      connect.message = message(Msg::ConnectWifi{});
    }
    buttons.children.emplace_back(std::move(connect));
  }
  // Forget is offered for a network that is active or saved, alongside Connect when it is saved
  // but not active.
  if (network.active || network.saved) {
    Element::Button forget;
    forget.content = tr("common.forget");
    forget.style = fenra::ButtonStyle::Flat;
    forget.message = message(Msg::RemoveNetwork{network.ssid});
    buttons.children.emplace_back(std::move(forget));
  }
  panel.children.emplace_back(std::move(buttons));
  return panel;
}

}  // namespace talvio
