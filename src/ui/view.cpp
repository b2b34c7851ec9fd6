#include "ui/view.h"

#include "ui/page_table.h"

namespace talvio {

fenra::Element view(const State& state) {
  return view(state, std::chrono::steady_clock::now());
}

fenra::Element view(const State& state, Instant now) {
  // A page number from outside (a restored session) may lie past the table.
  const auto index = static_cast<std::size_t>(state.page);
  if (index >= PAGE_COUNT) return fenra::Element{};
  return PAGES[index].build(state, now);
}

}  // namespace talvio
