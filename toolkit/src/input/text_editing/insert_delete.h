#pragma once
// Edits of the focused field: removing the selection and inserting text, with the change
// announced through the field's change callback.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenra/message.h"
#include "surfaces/surface_state.h"

namespace fenra {

// Removes the selection; the field's whole new text, or none when nothing is selected.
std::optional<std::string> delete_selection(SurfaceState& s);
// Replaces the selection (or inserts at the caret) and queues the field's change message.
void insert_text(SurfaceState& s, std::string_view text, std::vector<Message>& outbox);

}  // namespace fenra
