#pragma once
// The storage page: how full the root file system is, as a sentence, a bar and size rows.

#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

// The used share of the entry, 0 to 1; a total of 0 counts as 1 byte.
float used_fraction(const StorageEntry& entry);

fenra::Element storage_page(const State& state);

}  // namespace talvio
