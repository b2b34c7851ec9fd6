#pragma once
// Keyboard focus between the widgets of a surface, kept in step with the compositor's input
// method (text-input-v3): a focused text field enables text input with its content type, and
// the text the input method commits or deletes edits the field.

#include <cstdint>
#include <optional>
#include <string>

#include "input/input_context.h"

namespace fenra {

// Content type sent for a field: hidden and sensitive text with the password purpose for a
// password field, none and normal otherwise.
struct ContentType {
  std::uint32_t hint = 0;
  std::uint32_t purpose = 0;
  bool operator==(const ContentType&) const = default;
};
ContentType content_type_for(bool password);

// Moves the surface's keyboard focus to `key` (or clears it) and enables, updates or tears down
// the text-input object accordingly.
void move_keyboard_focus(InputContext& ctx, SurfaceId surface, std::optional<std::uint64_t> key);
void activate_text_input(InputContext& ctx, bool password);
// Clears the surface's keyboard focus when the widget it was on can no longer be told; a text
// field it was on (`text_field`) gives up the text-input object.
void drop_keyboard_focus(InputContext& ctx, SurfaceId surface, bool text_field);
// Tab and focus requests that land on the field already focused put its caret back at the end
// (selecting the whole text of a field that keeps its caret at the end); presses place it
// themselves.
void focus_field_again(InputContext& ctx, SurfaceId surface, std::uint64_t key);

// What the input method asks of the focused field of the keyboard-focus surface.
void text_input_commit(InputContext& ctx, const char* text);
void text_input_delete_surrounding(InputContext& ctx, std::uint32_t before, std::uint32_t after);
void text_input_done(InputContext& ctx);
// The compositor entered a surface with the text-input object: enable it again.
void text_input_enter(InputRecord& input);

}  // namespace fenra
