#pragma once
// The clipboard and selection shortcuts of a focused text field: select all, copy, cut, paste.

#include "input/input_context.h"

namespace fenra {

void select_all(SurfaceRecords& surfaces, SurfaceId surface);
// Copy and cut leave the clipboard alone on a password field: its secret never leaves it.
void copy_selection(InputContext& ctx, SurfaceId surface);
void cut_selection(InputContext& ctx, SurfaceId surface);
void paste_clipboard(InputContext& ctx, SurfaceId surface);

// Publishes text as the clipboard selection of this program.
void offer_clipboard(InputContext& ctx, const std::string& text);

}  // namespace fenra
