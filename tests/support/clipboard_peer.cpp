#include "support/clipboard_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>
#include <map>

#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace test_support {

struct ClipboardPeer::State {
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  zwlr_data_control_manager_v1* manager = nullptr;
  zwlr_data_control_device_v1* device = nullptr;
  std::map<zwlr_data_control_offer_v1*, std::vector<std::string>> offers;
  zwlr_data_control_offer_v1* selection = nullptr;
  bool selection_changed = false;
};

namespace {

using State = ClipboardPeer::State;

void on_global(void* data, wl_registry* reg, std::uint32_t name, const char* iface, std::uint32_t) {
  auto* s = static_cast<State*>(data);
  if (std::strcmp(iface, "wl_seat") == 0 && !s->seat)
    s->seat = static_cast<wl_seat*>(wl_registry_bind(reg, name, &wl_seat_interface, 1));
  if (std::strcmp(iface, "zwlr_data_control_manager_v1") == 0)
    s->manager = static_cast<zwlr_data_control_manager_v1*>(
        wl_registry_bind(reg, name, &zwlr_data_control_manager_v1_interface, 1));
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {on_global, on_global_remove};

void offer_type(void* data, zwlr_data_control_offer_v1* offer, const char* type) {
  static_cast<State*>(data)->offers[offer].emplace_back(type ? type : "");
}
const zwlr_data_control_offer_v1_listener kOffer = {offer_type};

void device_offer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  auto* s = static_cast<State*>(data);
  s->offers[offer];
  zwlr_data_control_offer_v1_add_listener(offer, &kOffer, s);
}
void device_selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  auto* s = static_cast<State*>(data);
  if (s->selection && s->selection != offer) {
    s->offers.erase(s->selection);
    zwlr_data_control_offer_v1_destroy(s->selection);
  }
  s->selection = offer;
  s->selection_changed = true;
}
void device_finished(void*, zwlr_data_control_device_v1*) {}
void device_primary(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  auto* s = static_cast<State*>(data);
  if (offer) {
    s->offers.erase(offer);
    zwlr_data_control_offer_v1_destroy(offer);
  }
}
const zwlr_data_control_device_v1_listener kDevice = {device_offer, device_selection,
                                                      device_finished, device_primary};

}  // namespace

std::unique_ptr<ClipboardPeer> ClipboardPeer::connect(const std::string& wayland_display) {
  std::unique_ptr<ClipboardPeer> p(new ClipboardPeer);
  p->state_ = std::make_unique<State>();
  p->display_ = wl_display_connect(wayland_display.c_str());
  if (!p->display_) return nullptr;
  auto& s = *p->state_;
  s.registry = wl_display_get_registry(p->display_);
  wl_registry_add_listener(s.registry, &kRegistry, &s);
  wl_display_roundtrip(p->display_);
  if (!s.seat || !s.manager) return nullptr;
  s.device = zwlr_data_control_manager_v1_get_data_device(s.manager, s.seat);
  zwlr_data_control_device_v1_add_listener(s.device, &kDevice, &s);
  wl_display_roundtrip(p->display_);
  s.selection_changed = false;
  return p;
}

ClipboardPeer::~ClipboardPeer() {
  if (unread_ >= 0) close(unread_);
  // Every object of ours goes before the connection, or its memory stays behind.
  if (state_) {
    for (auto& [offer, types] : state_->offers) zwlr_data_control_offer_v1_destroy(offer);
    if (state_->device) zwlr_data_control_device_v1_destroy(state_->device);
    if (state_->manager) zwlr_data_control_manager_v1_destroy(state_->manager);
    if (state_->seat) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(state_->seat));
    if (state_->registry) wl_registry_destroy(state_->registry);
  }
  if (display_) wl_display_disconnect(display_);
}

bool ClipboardPeer::request_without_reading(const std::vector<std::string>& types,
                                            std::chrono::milliseconds limit) {
  auto& s = *state_;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    wl_display_roundtrip(display_);
    if (s.selection && s.offers[s.selection] == types) {
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) return false;
      fcntl(fds[1], F_SETPIPE_SZ, 4096);
      zwlr_data_control_offer_v1_receive(s.selection, types.front().c_str(), fds[1]);
      wl_display_roundtrip(display_);
      close(fds[1]);
      unread_ = fds[0];
      return true;
    }
    usleep(20000);
  }
  return false;
}

bool ClipboardPeer::writer_hung_up(std::chrono::milliseconds limit) {
  if (unread_ < 0) return false;
  pollfd p{unread_, POLLIN, 0};
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (poll(&p, 1, 50) > 0 && (p.revents & POLLHUP)) return true;
  }
  return false;
}

}  // namespace test_support
