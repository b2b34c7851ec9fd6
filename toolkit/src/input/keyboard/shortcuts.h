#pragma once
// The clipboard and selection shortcuts of a focused text field: select all, copy, cut, paste.

#include "app_state/app_data.h"

namespace fenra {

void select_all(AppData& app, SurfaceId surface);
// Copy and cut leave the clipboard alone on a password field: its secret never leaves it.
void copy_selection(AppData& app, SurfaceId surface);
void cut_selection(AppData& app, SurfaceId surface);
void paste_clipboard(AppData& app, SurfaceId surface);

// Publishes text as the clipboard selection of this program.
void offer_clipboard(AppData& app, const std::string& text);

}  // namespace fenra
