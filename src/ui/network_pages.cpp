/*
 * Builds the Wi-Fi and Bluetooth pages from State. Each begins with a titled switch for its radio.
 * While the radio is on, it lists the known items, then a heading with a rescan button, then the
 * scanned items. The item whose SSID or address matches the stored selection gets its panel
 * directly beneath it. During a scan the spinner's angle comes from spinner_phase, so it advances
 * only as the page is rebuilt with a new now.
 */
#include "ui/network_pages.h"

#include <algorithm>
#include <vector>

#include "ui/page_table.h"
#include "fenra/theme.h"
#include "i18n.h"
#include "ui/page_icon_names.h"
#include "ui/bt_rows.h"
#include "ui/widgets.h"
#include "ui/wifi_rows.h"

namespace talvio {

namespace {

// An absent selection never matches.
bool same(const std::optional<std::string>& a, const std::string& b) {
  return a && *a == b;
}

// The label sits on the left, and the spacer pushes the rescan button to the right edge.
Element heading_with_rescan(const std::string& label, bool scanning, Msg rescan) {
  auto row = page_row(8);
  row.children.emplace_back(section_label(label));
  row.children.emplace_back(flexible_spacer());
  row.children.emplace_back(rescan_button(scanning, std::move(rescan)));
  return row;
}

Element::Column list_column() {
  return page_column(0, 0);
}

Element scroll_of(Element::Column list) {
  Element::Scroll s;
  s.child = Element(std::move(list));
  return s;
}

}  // namespace

// The elapsed time is split into whole seconds and the leftover nanoseconds, and each part is
// converted separately. For example, 3.25 s elapsed gives 3 + 250000000 / 1e9 = 3.25.
float spinner_phase(const State& state, Instant now) {
  const auto since = now - state.started_at;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
  return static_cast<float>(secs.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

fenra::Element wifi_page(const State& state, Instant now) {
  auto page = titled_page_column(Page::Wifi);
  page.children.emplace_back(section_title(tr("home.wifi"), state.wifi_enabled, Msg::ToggleWifi{}));
  // A connectivity value of 2 adds the sign-in row above the lists, and any other value adds
  // nothing.
  if (state.wifi_enabled && state.connectivity == 2) {
    page.children.emplace_back(with_chevron(
        inline_row(tr("wifi.sign_in"), tr("wifi.sign_in_sub"), Msg::OpenCaptivePortal{})));
  }
  if (state.wifi_enabled) {
    page.children.emplace_back(page_divider());
    // Active networks are listed first, outside the scrolling list. If none is marked active but a
    // connected SSID is known, a plain row with status dot 0 and the full-signal icon takes their
    // place.
    const bool any_active = std::any_of(state.networks.begin(), state.networks.end(),
                                        [](const WifiNetwork& n) { return n.active; });
    if (any_active) {
      for (const auto& n : state.networks) {
        if (!n.active) continue;
        page.children.emplace_back(wifi_network_row(state, n));
        if (same(state.selected_ssid, n.ssid)) {
          page.children.emplace_back(wifi_connect_panel(state, n));
        }
      }
    } else if (state.connected_ssid) {
      auto row = inline_row(*state.connected_ssid, tr("common.connected"), std::nullopt);
      const auto dot = status_dot_content(0);
      row.trailing_icon = dot;
      page.children.emplace_back(with_icon(std::move(row), icon::kWifiFull));
    }
    page.children.emplace_back(
        heading_with_rescan(tr("wifi.available"), state.wifi_scanning, Msg::RescanWifi{}));
    page.children.emplace_back(gap(8));
    // While scanning, the spinner replaces the list of available networks entirely.
    if (state.wifi_scanning) {
      page.children.emplace_back(scanning_indicator(spinner_phase(state, now)));
    } else {
      auto list = list_column();
      for (const auto& n : state.networks) {
        if (n.active) continue;
        list.children.emplace_back(wifi_network_row(state, n));
        if (same(state.selected_ssid, n.ssid)) {
          list.children.emplace_back(wifi_connect_panel(state, n));
        }
      }
      // A non-empty list returns early without the trailing spacer, because the scroll takes the
      // remaining height.
      if (!list.children.empty()) {
        page.children.emplace_back(scroll_of(std::move(list)));
        return page;
      }
      // This line is reached only when no inactive network exists.
      page.children.emplace_back(section_label(tr("wifi.none_found")));
    }
  }
  page.children.emplace_back(flexible_spacer());
  return page;
}

fenra::Element bluetooth_page(const State& state, Instant now) {
  auto page = titled_page_column(Page::Bluetooth);
  page.children.emplace_back(
      section_title(tr("home.bluetooth"), state.bluetooth_powered, Msg::ToggleBluetooth{}));
  // With the radio off, the page shows only the switch and a spacer.
  if (!state.bluetooth_powered) {
    page.children.emplace_back(flexible_spacer());
    return page;
  }
  page.children.emplace_back(page_divider());
  // Paired devices, the heading and the devices around all scroll together: a user may have
  // paired more devices than the window holds, and each must stay within reach.
  auto devices = page_column(4, 0);
  std::vector<const BtDevice*> paired;
  for (const auto& d : state.bt_devices) {
    if (d.paired) paired.push_back(&d);
  }
  // Connected devices first; otherwise the stored order stays.
  std::stable_sort(paired.begin(), paired.end(), [](const BtDevice* a, const BtDevice* b) {
    // The comparator is true only for a connected device before an unconnected one. stable_sort
    // therefore moves connected devices ahead and keeps the stored order within each group.
    return a->connected && !b->connected;
  });
  for (const auto* d : paired) {
    devices.children.emplace_back(bt_device_row(state, *d));
    if (same(state.selected_bt_address, d->address)) {
      devices.children.emplace_back(bt_device_actions(state, *d));
    }
  }
  devices.children.emplace_back(
      heading_with_rescan(tr("bt.available"), state.bt_scanning, Msg::RescanBluetooth{}));
  devices.children.emplace_back(gap(8));
  // Unlike the Wi-Fi page, the spinner sits above the list rather than replacing it, so devices
  // already found stay listed under it.
  if (state.bt_scanning) {
    devices.children.emplace_back(scanning_indicator(spinner_phase(state, now)));
  }
  auto list = list_column();
  for (const auto& d : state.bt_devices) {
    if (d.paired) continue;
    list.children.emplace_back(bt_device_row(state, d));
    if (same(state.selected_bt_address, d.address)) {
      list.children.emplace_back(bt_device_actions(state, d));
    }
  }
  if (!list.children.empty()) {
    devices.children.emplace_back(std::move(list));
  } else if (!state.bt_scanning) {
    devices.children.emplace_back(section_label(tr("bt.none_found")));
  }
  // No flexible spacer follows, because the scroll holding everything below the divider fills the
  // page.
  page.children.emplace_back(scroll_of(std::move(devices)));
  return page;
}

}  // namespace talvio
