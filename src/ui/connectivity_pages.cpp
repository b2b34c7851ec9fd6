/*
 * Builds four small connectivity pages. Each starts as a titled column, is filled from State with
 * info rows, switches and section labels, and is passed to finish. finish appends a flexible
 * spacer so the rows sit at the top of the page. The Bluetooth switch on the interconnectivity
 * page sends the same toggle message as the Bluetooth page.
 */
#include "ui/connectivity_pages.h"

#include "ui/page_table.h"
#include "fenra/theme.h"
#include "i18n.h"
#include "ui/page_rows.h"
#include "ui/widgets.h"

namespace talvio {

namespace {

// The spacer goes last, after all rows, so it takes up the remaining height below them.
Element finish(Element::Column page) {
  page.children.emplace_back(flexible_spacer());
  return page;
}

}  // namespace

Element cellular_page(const State& state) {
  auto page = titled_page_column(Page::Cellular);
  // The operator and IMEI rows are independent; either one can appear alone.
  if (state.modem_operator) {
    page.children.emplace_back(info_row(tr("cellular.operator"), *state.modem_operator));
  }
  if (state.modem_imei) {
    page.children.emplace_back(info_row(tr("cellular.imei"), *state.modem_imei));
  }
  // The no-SIM note appears only when both facts are absent.
  if (!state.modem_operator && !state.modem_imei) {
    page.children.emplace_back(
        text(tr("cellular.no_sim"), 14, fenra::active_palette().text_secondary));
  }
  return finish(std::move(page));
}

Element interconnectivity_page(const State& state) {
  // Only whether NFC is present is shown, as one of two translated words.
  const auto nfc = tr(state.nfc_present ? "common.available" : "common.not_available");
  auto page = titled_page_column(Page::Interconnectivity);
  // The same switch and message as the Bluetooth page's.
  page.children.emplace_back(
      labelled_switch(tr("home.bluetooth"), state.bluetooth_powered, Msg::ToggleBluetooth{}));
  page.children.emplace_back(page_divider());
  page.children.emplace_back(info_row(tr("interconnectivity.nfc"), nfc));
  // The USB mode string from State is shown as it is, without translation.
  page.children.emplace_back(info_row(tr("interconnectivity.usb"), state.usb_mode));
  return finish(std::move(page));
}

Element hotspot_page(const State& state) {
  auto page = titled_page_column(Page::PortableHotspot);
  page.children.emplace_back(
      labelled_switch(tr("home.hotspot"), state.hotspot_active, Msg::ToggleHotspot{}));
  page.children.emplace_back(page_divider());
  page.children.emplace_back(section_label(tr("hotspot.share_hint")));
  return finish(std::move(page));
}

Element more_connectivity_page(const State& state) {
  auto page = titled_page_column(Page::MoreConnectivity);
  page.children.emplace_back(labelled_switch(tr("more_connectivity.airplane"), state.airplane_mode,
                                             Msg::ToggleAirplaneMode{}));
  page.children.emplace_back(page_divider());
  page.children.emplace_back(section_label(tr("more_connectivity.vpn")));
  // With no VPN connections, a single row states so; it has no value and sends no message.
  if (state.vpn_connections.empty()) {
    page.children.emplace_back(
        inline_row(tr("more_connectivity.no_vpn"), std::nullopt, std::nullopt));
  } else {
    // The chevron is shown, but the connections cannot be opened from here yet.
    for (const auto& name : state.vpn_connections) {
      // Each connection name becomes a row with no value and no message.
      page.children.emplace_back(with_chevron(inline_row(name, std::nullopt, std::nullopt)));
    }
  }
  return finish(std::move(page));
}

}  // namespace talvio
