/*
 * Builds the privacy and security pages from State. Each page gathers its rows, and page_of places
 * them under the titled header from the page table, then ends with a flexible spacer that takes
 * the leftover height. The location switch, firewall row and SELinux row are shared helpers, so
 * several pages show identical rows.
 */
#include "ui/privacy_pages.h"

#include "ui/page_table.h"
#include "i18n.h"
#include "ui/page_rows.h"
#include "ui/widgets.h"

namespace talvio {

namespace {

// Gives the shared active or inactive text, used for both the firewall and the fingerprint service
// rows.
std::string active_text(bool active) {
  return tr(active ? "common.active" : "common.inactive");
}

Element page_of(Page which, std::vector<Element> rows) {
  auto page = titled_page_column(which);
  // The rows are moved in after the header, keeping the order each page built them in.
  for (auto& r : rows) page.children.push_back(std::move(r));
  page.children.emplace_back(flexible_spacer());
  return page;
}

Element location_switch(const State& state) {
  return labelled_switch(tr("privacy.location_services"), state.location_enabled,
                         Msg::ToggleLocation{});
}

Element firewall_row(const State& state) {
  return info_row(tr("security.firewall"), active_text(state.firewall_active));
}

Element selinux_row(const State& state) {
  // A missing SELinux mode shows as not available rather than as an empty detail.
  return info_row(tr("security.selinux"),
                  state.selinux_mode ? *state.selinux_mode : tr("common.not_available"));
}

}  // namespace

Element location_page(const State& state) {
  std::vector<Element> rows;
  rows.push_back(location_switch(state));
  return page_of(Page::Location, std::move(rows));
}

Element privacy_page(const State& state) {
  std::vector<Element> rows;
  rows.push_back(location_switch(state));
  // The divider separates the interactive switch from the read-only status row below it.
  rows.emplace_back(page_divider());
  rows.push_back(firewall_row(state));
  return page_of(Page::Privacy, std::move(rows));
}

Element privacy_protection_page(const State& state) {
  std::vector<Element> rows;
  rows.push_back(firewall_row(state));
  rows.push_back(selinux_row(state));
  rows.emplace_back(page_divider());
  rows.push_back(location_switch(state));
  return page_of(Page::PrivacyProtection, std::move(rows));
}

Element security_status_page(const State& state) {
  std::vector<Element> rows;
  rows.push_back(firewall_row(state));
  rows.push_back(selinux_row(state));
  return page_of(Page::SecurityStatus, std::move(rows));
}

Element fingerprint_page(const State& state) {
  // Without the service nothing can be said about enrolment.
  const char* enrolment = !state.fingerprint_service_active ? "fingerprint.unavailable"
                          : state.fingerprints_enrolled     ? "fingerprint.enrolled"
                                                            : "fingerprint.not_enrolled";
  std::vector<Element> rows;
  rows.emplace_back(
      info_row(tr("fingerprint.daemon"), active_text(state.fingerprint_service_active)));
  rows.emplace_back(info_row(tr("fingerprint.fingerprint"), tr(enrolment)));
  // Face unlock is not supported, so it never has an enrolment.
  rows.emplace_back(info_row(tr("fingerprint.face"), tr("fingerprint.not_enrolled")));
  return page_of(Page::FingerprintAndLock, std::move(rows));
}

}  // namespace talvio
