/*
 * Wraps libxkbcommon's context, keymap, key state and compose state in one object that owns a
 * reference to each and drops them in the destructor. A keymap arrives from the compositor's
 * descriptor, from text or from rule names; every path ends in `adopt`, which swaps the keymap and
 * key state only once both exist. `update_modifiers` feeds the compositor's modifier masks into
 * the key state. `decode` then turns each key code into a keysym and, on presses, into text,
 * passing it through the compose state when one is loaded.
 */
#include "input/keyboard/xkb_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fenra {

// Context creation can fail; later loads then report "no xkb context" and decoding returns bare
// events.
std::unique_ptr<XkbKeyboard> XkbKeyboard::create(std::optional<std::string> compose_locale) {
  std::unique_ptr<XkbKeyboard> k(new XkbKeyboard());
  k->context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (k->context_ && compose_locale && !compose_locale->empty()) {
    if (auto* table = xkb_compose_table_new_from_locale(k->context_, compose_locale->c_str(),
                                                        XKB_COMPOSE_COMPILE_NO_FLAGS)) {
      // The compose state keeps its own reference to the table, so the table can be released right
      // away.
      k->compose_ = xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS);
      xkb_compose_table_unref(table);
    }
  }
  return k;
}

XkbKeyboard::~XkbKeyboard() {
  if (compose_) xkb_compose_state_unref(compose_);
  if (state_) xkb_state_unref(state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  if (context_) xkb_context_unref(context_);
}

// Takes ownership of `keymap`: on failure it is released, and the previous keymap and state
// remain.
Result<Unit, std::string> XkbKeyboard::adopt(xkb_keymap* keymap) {
  if (!keymap) return make_err(std::string("keymap does not compile"));
  xkb_state* state = xkb_state_new(keymap);
  if (!state) {
    xkb_keymap_unref(keymap);
    return make_err(std::string("no key state for keymap"));
  }
  // The old state and keymap are released only after the new state exists.
  if (state_) xkb_state_unref(state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  state_ = state;
  // A compose sequence half-typed under the old keymap is dropped.
  if (compose_) xkb_compose_state_reset(compose_);
  return Unit{};
}

Result<Unit, std::string> XkbKeyboard::load_keymap_fd(std::uint32_t format, int fd,
                                                      std::uint32_t size) {
  // Closes the descriptor on every return path, including the early errors.
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{fd};
  // Only `XKB_KEYMAP_FORMAT_TEXT_V1` is accepted; any other format is refused before mapping.
  if (format != XKB_KEYMAP_FORMAT_TEXT_V1)
    return make_err("keymap format " + std::to_string(format) + " is not xkb text");
  // A zero size is refused before mmap, which would fail on a zero length.
  if (size == 0) return make_err(std::string("empty keymap"));
  // Private and read-only: the compositor's pages must never be written through this mapping.
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) {
    int e = errno;
    return make_err("keymap mmap failed: " + std::string(std::strerror(e)) + " (os error " +
                    std::to_string(e) + ")");
  }
  const char* text = static_cast<const char*>(map);
  // The text stops at the first NUL inside the mapping, or at `size` bytes when there is none; it
  // is compiled before the mapping is removed because the view points into it.
  auto r = load_keymap_text(std::string_view(text, ::strnlen(text, size)));
  ::munmap(map, size);
  return r;
}

Result<Unit, std::string> XkbKeyboard::load_keymap_text(std::string_view text) {
  if (!context_) return make_err(std::string("no xkb context"));
  return adopt(xkb_keymap_new_from_buffer(context_, text.data(), text.size(),
                                          XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

Result<Unit, std::string> XkbKeyboard::load_keymap_names(const std::string& layout,
                                                         const std::string& variant) {
  if (!context_) return make_err(std::string("no xkb context"));
  xkb_rule_names names{};
  names.rules = "evdev";
  names.model = "pc105";
  names.layout = layout.c_str();
  names.variant = variant.empty() ? nullptr : variant.c_str();
  return adopt(xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

Result<Unit, std::string> XkbKeyboard::load_compose_file(const std::string& path,
                                                         const std::string& locale) {
  if (!context_) return make_err(std::string("no xkb context"));
  // The "e" mode flag opens the file close-on-exec on glibc.
  FILE* f = std::fopen(path.c_str(), "re");
  if (!f) return make_err("cannot open " + path);
  auto* table = xkb_compose_table_new_from_file(
      context_, f, locale.c_str(), XKB_COMPOSE_FORMAT_TEXT_V1, XKB_COMPOSE_COMPILE_NO_FLAGS);
  // The table is compiled by now, so the file can be closed before the result is checked.
  std::fclose(f);
  if (!table) return make_err("compose file does not compile: " + path);
  auto* state = xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS);
  xkb_compose_table_unref(table);
  if (!state) return make_err(std::string("no compose state"));
  // The old compose state is replaced only when the new one was built.
  if (compose_) xkb_compose_state_unref(compose_);
  compose_ = state;
  return Unit{};
}

namespace {

// Returns nullopt when the key produces no text.
std::optional<std::string> key_text(xkb_state* state, xkb_keycode_t code) {
  char buf[64];
  int n = xkb_state_key_get_utf8(state, code, buf, sizeof buf);
  if (n <= 0) return std::nullopt;
  // libxkbcommon reports the length the full text needs, which can exceed the buffer; the length
  // is capped to the bytes actually written.
  if (static_cast<std::size_t>(n) >= sizeof buf) n = sizeof buf - 1;
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

// Release events carry only time, code and keysym, and never touch the compose state.
KeyEvent XkbKeyboard::decode(std::uint32_t time, std::uint32_t code, bool press) {
  KeyEvent e;
  e.time = time;
  e.raw_code = code;
  if (!state_) return e;
  // xkb keycodes are evdev codes plus 8.
  const xkb_keycode_t xcode = code + 8;
  e.keysym = xkb_state_key_get_one_sym(state_, xcode);
  if (!press) return e;
  if (!compose_) {
    e.text = key_text(state_, xcode);
    return e;
  }
  // Keys the compose state ignores, such as modifiers, yield no text.
  if (xkb_compose_state_feed(compose_, e.keysym) == XKB_COMPOSE_FEED_IGNORED) return e;
  // NOTHING means no sequence is in progress, so the key's own text is used.
  switch (xkb_compose_state_get_status(compose_)) {
    case XKB_COMPOSE_NOTHING:
      e.text = key_text(state_, xcode);
      break;
    // A finished sequence yields the composed text, and the state is reset for the next sequence.
    case XKB_COMPOSE_COMPOSED: {
      char buf[64];
      int n = xkb_compose_state_get_utf8(compose_, buf, sizeof buf);
      if (n > 0) e.text = std::string(buf, std::min<std::size_t>(n, sizeof buf - 1));
      xkb_compose_state_reset(compose_);
      break;
    }
    // Keys in the middle of a sequence, or ending a failed one, produce no text.
    case XKB_COMPOSE_COMPOSING:
    case XKB_COMPOSE_CANCELLED:
      break;
  }
  return e;
}

// Without a key state, the result has both Shift and Ctrl false.
ModifierState XkbKeyboard::update_modifiers(std::uint32_t depressed, std::uint32_t latched,
                                            std::uint32_t locked, std::uint32_t group) {
  if (!state_) return {};
  // The compositor's group goes in as the locked layout, with no depressed or latched layout.
  xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
  ModifierState m;
  m.shift = xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0;
  m.ctrl = xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
  return m;
}

std::string XkbKeyboard::keymap_text() const {
  if (!keymap_) return {};
  char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (!text) return {};
  std::string out(text);
  std::free(text);
  return out;
}

// For a modifier at index 3, the mask is 1 << 3 = 8.
std::uint32_t XkbKeyboard::modifier_mask(const char* name) const {
  if (!keymap_) return 0;
  xkb_mod_index_t i = xkb_keymap_mod_get_index(keymap_, name);
  // Unknown names give 0, which can't be confused with any bit.
  return i == XKB_MOD_INVALID ? 0 : (1u << i);
}

}  // namespace fenra
