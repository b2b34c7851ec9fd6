/*
 * Builds the about page as a scrolling column of label and value rows, taken from the facts
 * already held in the state. Dividers split the rows into identity, system, hardware and session
 * groups. uptime_text turns the uptime in seconds into the short form shown.
 */
#include "ui/about_page.h"

#include <fmt/format.h>

#include "ui/page_table.h"
#include "i18n.h"
#include "system/device_facts.h"
#include "ui/widgets.h"

namespace talvio {

namespace {

// A read-only fact: no message, so the row ignores taps.
Element::ListItem fact_row(const char* key, std::string value) {
  Element::ListItem item;
  item.title = tr(key);
  item.detail = std::move(value);
  item.inset = fenra::Length::px(8);
  return item;
}

}  // namespace

// Each unit is the remainder below the next larger one. For 93900 s: 1 day, then 7500 s left gives
// 2 h, then 300 s left gives 5 m, so the text is "1d 2h 5m".
std::string uptime_text(std::uint64_t s) {
  const auto days = s / 86400;
  const auto hours = (s % 86400) / 3600;
  const auto minutes = (s % 3600) / 60;
  if (s >= 86400) return fmt::format("{}d {}h {}m", days, hours, minutes);
  if (s >= 3600) return fmt::format("{}h {}m", hours, minutes);
  return fmt::format("{}m", minutes);
}

fenra::Element about_page(const State& state) {
  // The state keeps memory in kB as /proc/meminfo gives it.
  const auto memory =
      format_bytes(state.mem_used_kb * 1024) + " / " + format_bytes(state.mem_total_kb * 1024);
  const auto processor =
      tr("about.cores", {{"model", state.cpu_model}, {"n", std::to_string(state.cpu_cores)}});
  // With no IPv4 address the row shows the not-connected text instead of an empty value.
  const auto ip = state.ipv4_address ? *state.ipv4_address : tr("about.not_connected");

  auto page = titled_page_column(Page::About);
  page.center_horizontal = false;
  page.children.emplace_back(fact_row("about.device_name", state.hostname));
  page.children.emplace_back(fact_row("about.user", state.user_name));
  page.children.emplace_back(page_divider());
  page.children.emplace_back(fact_row("about.os", state.os_name));
  page.children.emplace_back(fact_row("about.kernel", state.kernel_release));
  page.children.emplace_back(page_divider());
  // Built by hand rather than with fact_row: the model and core count go in a wrapping subtitle,
  // not a one-line detail.
  Element::ListItem cpu;
  cpu.title = tr("about.processor");
  cpu.subtitle = processor;
  cpu.wrap_subtitle = true;
  cpu.inset = fenra::Length::px(8);
  page.children.emplace_back(std::move(cpu));
  page.children.emplace_back(fact_row("about.memory", memory));
  page.children.emplace_back(page_divider());
  page.children.emplace_back(fact_row("about.uptime", uptime_text(state.uptime_s)));
  page.children.emplace_back(fact_row("about.ip", ip));
  page.children.emplace_back(flexible_spacer());

  Element::Scroll scroll;
  scroll.child = Element(std::move(page));
  return scroll;
}

}  // namespace talvio
