#pragma once
// Keymap, key state and compose state of the keyboard, over libxkbcommon: turns key codes into
// keysyms and text and keeps the modifiers the toolkit cares about.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fenra/result.h"
#include "input/keyboard/key_event.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_state;

namespace fenra {

struct ModifierState {
  bool shift = false;
  bool ctrl = false;
  bool operator==(const ModifierState&) const = default;
};

class XkbKeyboard {
 public:
  // A keyboard with no keymap yet. With a locale, the compose table of that locale is loaded
  // from the system's locale files when there is one; otherwise keys compose nothing.
  static std::unique_ptr<XkbKeyboard> create(std::optional<std::string> compose_locale);
  ~XkbKeyboard();
  XkbKeyboard(const XkbKeyboard&) = delete;
  XkbKeyboard& operator=(const XkbKeyboard&) = delete;

  // The compositor's keymap: format 1 (xkb text) in a descriptor of `size` bytes, which is
  // mapped private and read-only and always closed. On any failure the previous keymap and
  // key state stay in force.
  Result<Unit, std::string> load_keymap_fd(std::uint32_t format, int fd, std::uint32_t size);
  Result<Unit, std::string> load_keymap_text(std::string_view text);
  // A keymap from rule names (layout "us", variant "intl" ...), as used without a compositor.
  Result<Unit, std::string> load_keymap_names(const std::string& layout,
                                              const std::string& variant = {});
  // Replaces the compose table with one read from a compose file.
  Result<Unit, std::string> load_compose_file(const std::string& path, const std::string& locale);

  bool has_keymap() const { return keymap_ != nullptr; }
  bool has_compose() const { return compose_ != nullptr; }
  // The keymap in force, in the xkb text format (empty without one).
  std::string keymap_text() const;
  // The mask bit of a named modifier in the current keymap (0 when unknown).
  std::uint32_t modifier_mask(const char* name) const;

  // Decodes a key event; `code` is the evdev code. Only presses carry text, and presses feed
  // the compose state.
  KeyEvent decode(std::uint32_t time, std::uint32_t code, bool press);
  ModifierState update_modifiers(std::uint32_t depressed, std::uint32_t latched,
                                 std::uint32_t locked, std::uint32_t group);

 private:
  XkbKeyboard() = default;
  Result<Unit, std::string> adopt(xkb_keymap* keymap);

  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  xkb_compose_state* compose_ = nullptr;
};

}  // namespace fenra
