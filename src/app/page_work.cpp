/*
 * Checks PAGE_WORK while compiling, stopping the build when a row is misplaced or lacks its
 * identifier.
 */
#include "app/page_work.h"

namespace talvio {

namespace {

// page_work and PAGE_IDS index rows by enumerator, so a misplaced row would hand out another
// page's work.
constexpr bool rows_in_page_order() {
  for (std::size_t i = 0; i < PAGE_COUNT; ++i)
    if (static_cast<std::size_t>(PAGE_WORK[i].page) != i) return false;
  return true;
}

constexpr bool every_page_identified() {
  for (const auto& row : PAGE_WORK)
    if (row.id.empty()) return false;
  return true;
}

static_assert(rows_in_page_order(), "a row of PAGE_WORK stands at another place than its page");
static_assert(every_page_identified(), "a row of PAGE_WORK lacks its identifier");

}  // namespace

}  // namespace talvio
