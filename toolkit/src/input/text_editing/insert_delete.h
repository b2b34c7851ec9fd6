#pragma once
// Edits of the focused field: removing the selection and inserting text, with the change
// announced through the field's change callback.

#include <optional>
#include <string>
#include <string_view>

#include "app_state/app_data.h"

namespace fenra {

// Removes the selection; the field's whole new text, or none when nothing is selected.
std::optional<std::string> delete_selection(AppData& app, SurfaceId surface);
// Replaces the selection (or inserts at the caret) and queues the field's change message.
void insert_text(AppData& app, SurfaceId surface, std::string_view s);

}  // namespace fenra
