#pragma once
// Reading carets and anchors: stored offsets are clamped to the text and never split a
// character; focus changes set them by the field's rules.

#include <cstdint>
#include <optional>
#include <string_view>

#include "surfaces/surface_state.h"

namespace fenra {

// min(offset, length), moved back to the start of the character it falls in.
std::uint64_t clamp_offset(std::string_view text, std::uint64_t offset);
// The caret of key (end of text when absent) and its anchor (the caret when absent).
std::uint64_t caret_of(const TextEditState& st, std::uint64_t key, std::string_view text);
std::uint64_t anchor_of(const TextEditState& st, std::uint64_t key, std::string_view text);

// Gives keyboard focus on the surface to `key` (or clears it): a text field gets its caret at
// the end and its anchor at 0 (whole text selected) when it keeps its caret at the end, else at
// the end; a key that loses focus drops its edited text. Input-method enabling is not done here.
void focus_text_field(SurfaceState& s, std::optional<std::uint64_t> key);

}  // namespace fenra
