#pragma once
// One key applied to one surface: editing and caret moves in the focused text field, focus
// moves, activation, list navigation, clipboard shortcuts and the layered Escape.

#include <cstdint>
#include <optional>
#include <string>

#include "input/input_context.h"
#include "input/keyboard/key_event.h"

namespace fenra {

void handle_text_key(InputContext& ctx, SurfaceId surface, const KeyEvent& e);

// The first hit region with the widget key (drawn, else scrolled out of view), and its
// text-field interaction when it is one.
const HitRegion* first_region(const SurfaceState& s, std::uint64_t key);
const Interaction::TextEdit* text_field_of(const HitRegion* region);

// Announces a changed text through the change callback of the field with the key.
void announce_text(std::vector<Message>& pending, SurfaceState& s, std::uint64_t key,
                   const std::string& text);

// Whether the text holds a control character (U+0000-U+001F, U+007F-U+009F).
bool has_control_character(const std::string& text);

}  // namespace fenra
