/*
 * Sends synthetic pointer input to a compositor through the wlr virtual-pointer protocol for
 * tests. connect binds the manager from the registry and creates one virtual pointer on it. Each
 * action then sends its requests with a timestamp taken from the increasing time_, closes each
 * event with a frame and does a roundtrip, so the compositor has handled the input before the call
 * returns.
 */
#include "support/virtual_pointer.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstring>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace test_support {

namespace {

// Binds version 1 of the manager into the pointer that data points at, which connect makes its
// manager_ member; other globals are ignored.
void on_global(void* data, wl_registry* reg, std::uint32_t name, const char* iface, std::uint32_t) {
  if (std::strcmp(iface, "zwlr_virtual_pointer_manager_v1") == 0)
    *static_cast<zwlr_virtual_pointer_manager_v1**>(data) =
        static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(reg, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {on_global, on_global_remove};

}  // namespace

std::unique_ptr<VirtualPointer> VirtualPointer::connect(const std::string& wayland_display,
                                                        std::uint32_t output_width,
                                                        std::uint32_t output_height) {
  std::unique_ptr<VirtualPointer> p(new VirtualPointer);
  p->display_ = wl_display_connect(wayland_display.c_str());
  if (!p->display_) return nullptr;
  p->width_ = output_width;
  p->height_ = output_height;
  p->registry_ = wl_display_get_registry(p->display_);
  wl_registry_add_listener(p->registry_, &kRegistry, &p->manager_);
  // The roundtrip lets the compositor announce its globals before manager_ is checked; on the
  // early returns the unique_ptr's destructor releases what was already made.
  wl_display_roundtrip(p->display_);
  if (!p->manager_) return nullptr;
  p->pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(p->manager_, nullptr);
  // A second roundtrip, so the compositor has made the pointer before the first action.
  wl_display_roundtrip(p->display_);
  return p;
}

VirtualPointer::~VirtualPointer() {
  if (pointer_) zwlr_virtual_pointer_v1_destroy(pointer_);
  if (manager_) zwlr_virtual_pointer_manager_v1_destroy(manager_);
  if (registry_) wl_registry_destroy(registry_);
  if (display_) wl_display_disconnect(display_);
}

void VirtualPointer::move_to(std::uint32_t x, std::uint32_t y) {
  // The extent is the output size given to connect, so x and y are output coordinates: with width
  // 800, x 400 is the middle.
  zwlr_virtual_pointer_v1_motion_absolute(pointer_, time_++, x, y, width_, height_);
  zwlr_virtual_pointer_v1_frame(pointer_);
  sync();
}

void VirtualPointer::click() {
  // Press and release each get their own time and frame, so they arrive as two events.
  zwlr_virtual_pointer_v1_button(pointer_, time_++, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
  zwlr_virtual_pointer_v1_frame(pointer_);
  zwlr_virtual_pointer_v1_button(pointer_, time_++, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(pointer_);
  sync();
}

void VirtualPointer::right_click() {
  zwlr_virtual_pointer_v1_button(pointer_, time_++, BTN_RIGHT, WL_POINTER_BUTTON_STATE_PRESSED);
  zwlr_virtual_pointer_v1_frame(pointer_);
  zwlr_virtual_pointer_v1_button(pointer_, time_++, BTN_RIGHT, WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(pointer_);
  sync();
}

void VirtualPointer::press() {
  zwlr_virtual_pointer_v1_button(pointer_, time_++, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
  zwlr_virtual_pointer_v1_frame(pointer_);
  sync();
}

void VirtualPointer::release() {
  zwlr_virtual_pointer_v1_button(pointer_, time_++, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(pointer_);
  sync();
}

void VirtualPointer::wheel(int notches) {
  // One notch of a mouse wheel: 15 units and one discrete step, as libinput reports it.
  zwlr_virtual_pointer_v1_axis_source(pointer_, WL_POINTER_AXIS_SOURCE_WHEEL);
  // Two notches send 30 units with a discrete count of 2; the source, the axis and the frame
  // belong to one frame.
  zwlr_virtual_pointer_v1_axis_discrete(pointer_, time_++, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                        wl_fixed_from_int(15 * notches), notches);
  zwlr_virtual_pointer_v1_frame(pointer_);
  sync();
}

void VirtualPointer::sync() {
  wl_display_roundtrip(display_);
}

}  // namespace test_support
