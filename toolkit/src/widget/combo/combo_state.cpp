/*
 * Appends an id to a combo's selection only when it is not already there, so the selected ids stay
 * unique.
 */
#include "fenra/combo_state.h"

#include <algorithm>

namespace fenra {

void combo_add_id(ComboState& state, std::uint64_t id) {
  if (std::find(state.selected.begin(), state.selected.end(), id) == state.selected.end())
    state.selected.push_back(id);
}

}  // namespace fenra
