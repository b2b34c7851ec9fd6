// An input method for the keyboard tests: waits until the compositor activates it for a text
// field, prints the field's content type, then sends a pre-edit string, a committed string and,
// optionally, a deletion around the caret, and ends.
//   input_method_client COMMIT_TEXT [BEFORE AFTER]
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input-method-unstable-v2-client-protocol.h"

namespace {

struct State {
  wl_seat* seat = nullptr;
  zwp_input_method_manager_v2* manager = nullptr;
  bool active = false;
  bool pending_activate = false;
  std::uint32_t hint = 0, purpose = 0;
  std::uint32_t serial = 0;
  bool sent = false;
  bool unavailable = false;
};

void global(void* data, wl_registry* reg, std::uint32_t name, const char* iface, std::uint32_t) {
  auto* s = static_cast<State*>(data);
  // Binds only the first seat advertised, at version 1; a later seat is left unbound.
  if (std::strcmp(iface, wl_seat_interface.name) == 0 && !s->seat)
    s->seat = static_cast<wl_seat*>(wl_registry_bind(reg, name, &wl_seat_interface, 1));
  // The manager is bound at version 1, and the pointer kept is whichever was bound last.
  if (std::strcmp(iface, zwp_input_method_manager_v2_interface.name) == 0)
    s->manager = static_cast<zwp_input_method_manager_v2*>(
        wl_registry_bind(reg, name, &zwp_input_method_manager_v2_interface, 1));
}
void global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {global, global_remove};

void im_activate(void* data, zwp_input_method_v2*) {
  static_cast<State*>(data)->pending_activate = true;
}
void im_deactivate(void* data, zwp_input_method_v2*) {
  static_cast<State*>(data)->pending_activate = false;
}
void im_surrounding(void*, zwp_input_method_v2*, const char*, std::uint32_t, std::uint32_t) {}
void im_cause(void*, zwp_input_method_v2*, std::uint32_t) {}
void im_content_type(void* data, zwp_input_method_v2*, std::uint32_t hint, std::uint32_t purpose) {
  auto* s = static_cast<State*>(data);
  s->hint = hint;
  s->purpose = purpose;
}
void im_done(void* data, zwp_input_method_v2*) {
  auto* s = static_cast<State*>(data);
  // The count of done events is the serial that each commit below sends. For example, after the
  // compositor's first done the commits carry 1.
  ++s->serial;
  // Activate and deactivate only stage pending_activate, and the staged value takes effect here,
  // so the main loop acts only on a complete batch of state that done closes.
  s->active = s->pending_activate;
}
void im_unavailable(void* data, zwp_input_method_v2*) {
  static_cast<State*>(data)->unavailable = true;
}
const zwp_input_method_v2_listener kIm = {im_activate,     im_deactivate, im_surrounding, im_cause,
                                          im_content_type, im_done,       im_unavailable};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return 3;
  State s;
  wl_registry* reg = wl_display_get_registry(display);
  wl_registry_add_listener(reg, &kRegistry, &s);
  // One roundtrip delivers the registry's globals, so seat and manager are known before they are
  // checked.
  wl_display_roundtrip(display);
  // Exit codes tell the failures apart: 2 for no commit text, 3 for no display, 4 for a missing
  // seat or manager, 5 for never sending.
  if (!s.seat || !s.manager) return 4;
  auto* im = zwp_input_method_manager_v2_get_input_method(s.manager, s.seat);
  zwp_input_method_v2_add_listener(im, &kIm, &s);
  std::printf("ready\n");
  std::fflush(stdout);
  // Each dispatch blocks until events arrive. The loop ends once the strings are sent, the
  // compositor reports the input method unavailable, or the connection fails; the last case also
  // prints "unavailable" and returns 5.
  while (!s.sent && !s.unavailable && wl_display_dispatch(display) >= 0) {
    if (!s.active) continue;
    std::printf("content_type %u %u\n", s.hint, s.purpose);
    // The pre-edit "pre" has its cursor spanning bytes 0 to 3. The first commit applies it alone
    // before the committed string replaces it.
    zwp_input_method_v2_set_preedit_string(im, "pre", 0, 3);
    zwp_input_method_v2_commit(im, s.serial);
    zwp_input_method_v2_commit_string(im, argv[1]);
    // The deletion is sent only when both BEFORE and AFTER are given; atoi reads anything that
    // isn't a number as 0.
    if (argc > 3)
      zwp_input_method_v2_delete_surrounding_text(im,
                                                  static_cast<std::uint32_t>(std::atoi(argv[2])),
                                                  static_cast<std::uint32_t>(std::atoi(argv[3])));
    zwp_input_method_v2_commit(im, s.serial);
    // The roundtrip makes sure the compositor has the requests before the run reports "sent" and
    // tears the objects down.
    wl_display_roundtrip(display);
    s.sent = true;
  }
  std::printf(s.sent ? "sent\n" : "unavailable\n");
  std::fflush(stdout);
  zwp_input_method_v2_destroy(im);
  zwp_input_method_manager_v2_destroy(s.manager);
  wl_seat_destroy(s.seat);
  wl_registry_destroy(reg);
  wl_display_disconnect(display);
  return s.sent ? 0 : 5;
}
