/*
 * Types and presses keys in a Wayland compositor through the virtual-keyboard protocol. connect
 * opens the display, binds the first seat and the manager, creates a keyboard for that seat and
 * uploads a "us" keymap before any keys are sent. key sends a press or release, tracks Shift and
 * Control in a mask and sends that mask as modifier state; down, up, tap and ctrl_tap build on it.
 * sync waits for a roundtrip so the compositor has handled everything sent.
 */
#include "support/virtual_keyboard.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>

namespace test_support {

namespace {

// The virtual-keyboard protocol (zwp_virtual_keyboard_unstable_v1) is small and has no
// description file here, so its two interfaces are written out: the manager makes a keyboard
// for a seat; the keyboard takes a keymap, keys and modifiers.
extern const wl_interface kKeyboardInterface;

const wl_interface* kCreateTypes[] = {&wl_seat_interface, &kKeyboardInterface};
// Signature "on": an object (the seat) and then a new id whose type is the keyboard interface,
// matching the two entries of kCreateTypes.
const wl_message kManagerRequests[] = {{"create_virtual_keyboard", "on", kCreateTypes}};
const wl_interface kManagerInterface = {
    "zwp_virtual_keyboard_manager_v1", 1, 1, kManagerRequests, 0, nullptr};

const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
// Request order fixes the opcodes in the enum below. "uhu" is a uint format, a file descriptor and
// a uint size.
const wl_message kKeyboardRequests[] = {
    {"keymap", "uhu", kNoTypes},
    {"key", "uuu", kNoTypes},
    {"modifiers", "uuuuu", kNoTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kKeyboardInterface = {"zwp_virtual_keyboard_v1", 1, 4,
                                         kKeyboardRequests,         0, nullptr};

enum : std::uint32_t { kKeymap = 0, kKey = 1, kModifiers = 2, kDestroy = 3 };
constexpr std::uint32_t kShiftMask = 1, kControlMask = 4;

struct Globals {
  wl_seat* seat = nullptr;
  wl_proxy* manager = nullptr;
};

void on_global(void* data, wl_registry* reg, std::uint32_t name, const char* iface, std::uint32_t) {
  auto* g = static_cast<Globals*>(data);
  // Only the first seat is bound, so a compositor with several seats uses the one it announces
  // first.
  if (std::strcmp(iface, "wl_seat") == 0 && !g->seat)
    g->seat = static_cast<wl_seat*>(wl_registry_bind(reg, name, &wl_seat_interface, 1));
  if (std::strcmp(iface, kManagerInterface.name) == 0)
    g->manager = static_cast<wl_proxy*>(wl_registry_bind(reg, name, &kManagerInterface, 1));
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {on_global, on_global_remove};

// The "us" keymap in the text form the protocol carries, in a sealed memory file.
int us_keymap_fd(std::uint32_t& size) {
  xkb_context* ctx = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!ctx) return -1;
  xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  xkb_keymap* map = xkb_keymap_new_from_names(ctx, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  char* text = map ? xkb_keymap_get_as_string(map, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  int fd = -1;
  if (text) {
    // The size includes the terminating NUL so the receiver gets a terminated string.
    size = static_cast<std::uint32_t>(std::strlen(text) + 1);
    fd = memfd_create("us-keymap", MFD_CLOEXEC);
    // A short write would hand over a partial keymap, so the descriptor is dropped and connect
    // fails.
    if (fd >= 0 && write(fd, text, size) != static_cast<ssize_t>(size)) {
      close(fd);
      fd = -1;
    }
    std::free(text);
  }
  if (map) xkb_keymap_unref(map);
  xkb_context_unref(ctx);
  return fd;
}

}  // namespace

// Each early return drops k, and its destructor tears down whatever was already created.
std::unique_ptr<VirtualKeyboard> VirtualKeyboard::connect(const std::string& wayland_display) {
  std::unique_ptr<VirtualKeyboard> k(new VirtualKeyboard);
  k->display_ = wl_display_connect(wayland_display.c_str());
  if (!k->display_) return nullptr;
  Globals g;
  k->registry_ = wl_display_get_registry(k->display_);
  wl_registry_add_listener(k->registry_, &kRegistry, &g);
  // One roundtrip delivers the initial globals to on_global, which fills g, a local that is not
  // used after this function returns.
  wl_display_roundtrip(k->display_);
  k->seat_ = g.seat;
  k->manager_ = g.manager;
  if (!g.seat || !g.manager) return nullptr;
  // The nullptr fills the new-id slot; the returned proxy is the keyboard, at version 1.
  auto* kb = wl_proxy_marshal_flags(g.manager, 0, &kKeyboardInterface, 1, 0, g.seat, nullptr);
  k->keyboard_ = kb;
  std::uint32_t size = 0;
  int fd = us_keymap_fd(size);
  if (fd < 0) return nullptr;
  wl_proxy_marshal_flags(kb, kKeymap, nullptr, 1, 0, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
  // The descriptor has been marshalled into the request, so the local copy can be closed at once.
  close(fd);
  // Waits until the keymap is in place, so keys sent right after connect are interpreted with it.
  k->sync();
  return k;
}

VirtualKeyboard::~VirtualKeyboard() {
  if (keyboard_)
    wl_proxy_marshal_flags(static_cast<wl_proxy*>(keyboard_), kDestroy, nullptr, 1,
                           WL_MARSHAL_FLAG_DESTROY);
  if (manager_) wl_proxy_destroy(static_cast<wl_proxy*>(manager_));
  if (seat_) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(seat_));
  if (registry_) wl_registry_destroy(registry_);
  if (display_) wl_display_disconnect(display_);
}

void VirtualKeyboard::key(std::uint32_t code, bool pressed, bool then_sync) {
  // time_ rises by one per event, so every key event gets a distinct and increasing timestamp.
  wl_proxy_marshal_flags(static_cast<wl_proxy*>(keyboard_), kKey, nullptr, 1, 0, time_++, code,
                         pressed ? 1u : 0u);
  std::uint32_t mask = 0;
  if (code == KEY_LEFTSHIFT || code == KEY_RIGHTSHIFT) mask = kShiftMask;
  if (code == KEY_LEFTCTRL || code == KEY_RIGHTCTRL) mask = kControlMask;
  if (mask) {
    // Modifier state travels as its own request, separate from keys; for example, pressing left
    // Ctrl sets bit 4, and releasing it clears that bit again.
    depressed_ = pressed ? (depressed_ | mask) : (depressed_ & ~mask);
    send_modifiers();
  }
  if (then_sync) sync();
}

void VirtualKeyboard::send_modifiers() {
  wl_proxy_marshal_flags(static_cast<wl_proxy*>(keyboard_), kModifiers, nullptr, 1, 0, depressed_,
                         0u, 0u, 0u);
}

void VirtualKeyboard::down(std::uint32_t code) {
  key(code, true);
}
void VirtualKeyboard::up(std::uint32_t code) {
  key(code, false);
}

void VirtualKeyboard::tap(std::uint32_t code) {
  // The press is queued without a roundtrip; the release's sync then covers both.
  key(code, true, false);
  key(code, false);
}

void VirtualKeyboard::ctrl_tap(std::uint32_t code) {
  // Each step syncs, so Ctrl is held before the key and released only after it.
  down(KEY_LEFTCTRL);
  tap(code);
  up(KEY_LEFTCTRL);
}

void VirtualKeyboard::sync() {
  wl_display_roundtrip(display_);
}

}  // namespace test_support
