#pragma once
// The toolkit's side of the seat's keyboard: keymap, focus, modifiers, key presses and the
// toolkit's own key repeat. Every key ends in handle_text_key on the focused surface.

#include <cstdint>

#include "input/input_context.h"
#include "input/keyboard/key_event.h"

struct wl_surface;

namespace fenra {

// Called when the keyboard object is made for a seat: fresh key state with the locale's
// compose table, and the fixed repeat of keyboards too old to announce one.
void keyboard_created(InputContext& ctx, std::uint32_t keyboard_version);
void keyboard_keymap(InputRecord& input, std::uint32_t format, int fd, std::uint32_t size);
void keyboard_enter(InputContext& ctx, wl_surface* surface);
void keyboard_leave(InputContext& ctx);
void keyboard_key(InputContext& ctx, std::uint32_t time, std::uint32_t code, std::uint32_t state);
void keyboard_modifiers(InputRecord& input, std::uint32_t depressed, std::uint32_t latched,
                        std::uint32_t locked, std::uint32_t group);
void keyboard_repeat_info(InputContext& ctx, std::int32_t rate, std::int32_t delay);

void press_key(InputContext& ctx, const KeyEvent& e);
void release_key(InputContext& ctx, const KeyEvent& e);
void press_key_repeated(InputContext& ctx, const KeyEvent& e);
void cancel_key_repeat(InputContext& ctx);

// The surface that receives keys: the keyboard focus, the main window when it names none.
SurfaceId keyboard_surface(const InputRecord& input);

}  // namespace fenra
