#include "clipboard/clipboard.h"

#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>

#include <utility>

#include "clipboard/clipboard_mime.h"
#include "clipboard/clipboard_transfer.h"
#include "fenra/utf8.h"

namespace fenra {

namespace {

const char* const kTextMimes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"};

// Each offer keeps its announced types as its user data until it is destroyed.
OfferMimes* mimes_of(wl_data_offer* offer) {
  return offer ? static_cast<OfferMimes*>(wl_data_offer_get_user_data(offer)) : nullptr;
}

std::vector<std::string> types_of(wl_data_offer* offer) {
  auto* m = mimes_of(offer);
  if (!m) return {};
  std::lock_guard<std::mutex> lock(m->mu);
  return m->types;
}

void destroy_offer(wl_data_offer* offer) {
  if (!offer) return;
  delete mimes_of(offer);
  wl_data_offer_destroy(offer);
}

void offer_type(void* data, wl_data_offer*, const char* type) {
  auto* m = static_cast<OfferMimes*>(data);
  std::lock_guard<std::mutex> lock(m->mu);
  m->types.emplace_back(type ? type : "");
}
void offer_source_actions(void*, wl_data_offer*, std::uint32_t) {}
void offer_action(void*, wl_data_offer*, std::uint32_t) {}
const wl_data_offer_listener kOffer = {offer_type, offer_source_actions, offer_action};

// Receives `offer` in `mime` into a new pipe; the read end, or none when no pipe can be made.
std::optional<int> receive_into_pipe(wl_data_offer* offer, const std::string& mime) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  wl_data_offer_receive(offer, mime.c_str(), fds[1]);
  ::close(fds[1]);
  return fds[0];
}

void source_target(void*, wl_data_source*, const char*) {}
void source_send(void* data, wl_data_source* source, const char*, std::int32_t fd) {
  auto& clip = *static_cast<ClipboardRecord*>(data);
  if (source != clip.data_device.source) {
    ::close(fd);
    return;
  }
  // Through the loop: a peer that asks and never reads must not hold the program.
  clip.writes.start(clip.links.loop, fd, std::make_shared<const std::string>(clip.text),
                    clip.stall_limit);
}
void source_cancelled(void* data, wl_data_source* source) {
  auto& clip = *static_cast<ClipboardRecord*>(data);
  if (source != clip.data_device.source) return;
  wl_data_source_destroy(source);
  clip.data_device.source = nullptr;
}
void source_dnd_drop_performed(void*, wl_data_source*) {}
void source_dnd_finished(void*, wl_data_source*) {}
void source_action(void*, wl_data_source*, std::uint32_t) {}
const wl_data_source_listener kSource = {source_target,       source_send,
                                         source_cancelled,    source_dnd_drop_performed,
                                         source_dnd_finished, source_action};

void device_data_offer(void*, wl_data_device*, wl_data_offer* offer) {
  wl_data_offer_add_listener(offer, &kOffer, new OfferMimes);
}

void device_enter(void* data, wl_data_device*, std::uint32_t serial, wl_surface*, wl_fixed_t,
                  wl_fixed_t, wl_data_offer* offer) {
  auto& clip = *static_cast<ClipboardRecord*>(data);
  auto& dd = clip.data_device;
  if (dd.drag_offer && dd.drag_offer != offer && dd.drag_offer != dd.selection_offer)
    destroy_offer(dd.drag_offer);
  dd.drag_offer = offer;
  if (!offer) {
    dd.drag_mime.reset();
    return;
  }
  auto mime = preferred_drop_mime(types_of(offer));
  // The accept answers this enter: it carries the enter event's serial, not an input event's.
  wl_data_offer_accept(offer, serial, mime ? mime->c_str() : nullptr);
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(offer)) >= 3)
    wl_data_offer_set_actions(offer, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY,
                              WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
  dd.drag_mime = mime;
}

void device_leave(void* data, wl_data_device*) {
  auto& dd = static_cast<ClipboardRecord*>(data)->data_device;
  if (dd.drag_offer && dd.drag_offer != dd.selection_offer) destroy_offer(dd.drag_offer);
  dd.drag_offer = nullptr;
  dd.drag_mime.reset();
}

void device_motion(void*, wl_data_device*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}

void device_drop(void* data, wl_data_device*) {
  auto& clip = *static_cast<ClipboardRecord*>(data);
  auto& dd = clip.data_device;
  if (!dd.drag_offer || !dd.drag_mime) return;
  const bool v3 = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(dd.drag_offer)) >= 3;
  auto fd = receive_into_pipe(dd.drag_offer, *dd.drag_mime);
  if (v3) wl_data_offer_finish(dd.drag_offer);
  if (fd) read_drop(clip, *fd);
  dd.drag_mime.reset();
}

void device_selection(void* data, wl_data_device*, wl_data_offer* offer) {
  auto& clip = *static_cast<ClipboardRecord*>(data);
  auto& dd = clip.data_device;
  if (dd.selection_offer && dd.selection_offer != offer && dd.selection_offer != dd.drag_offer)
    destroy_offer(dd.selection_offer);
  dd.selection_offer = offer;
  // Whatever it gave, a read for the selection before this one no longer counts.
  clip.selection_read.end();
  if (!offer) return;
  // Our own selection comes back this way too, which keeps one road for every change.
  auto mime = preferred_text_mime(types_of(offer));
  if (!mime) return;
  auto fd = receive_into_pipe(offer, *mime);
  if (!fd) return;
  wl_display_flush(clip.links.display);
  read_selection(clip, *fd);
}

// A selection read that ended by itself: its text becomes the clipboard; one that stalled gives
// none.
void take_selection_read(ClipboardRecord& clip, ReadOutcome read) {
  // The text held goes before the new one is made, so that two large ones are never held
  // together with the read's bytes.
  clip.text = std::string();
  if (read.end != ReadEnd::Stalled) clip.text = transfer_text(std::move(read.bytes));
}

const wl_data_device_listener kDevice = {device_data_offer, device_enter, device_leave,
                                         device_motion,     device_drop,  device_selection};

}  // namespace

std::optional<std::string> preferred_drop_mime(const std::vector<std::string>& offered) {
  for (const auto& t : offered)
    if (t == "text/uri-list") return t;
  return preferred_text_mime(offered);
}

void read_selection(ClipboardRecord& clip, int fd) {
  clip.selection_read.start(
      clip.links.loop, fd,
      [&clip](ReadOutcome read) { take_selection_read(clip, std::move(read)); },
      {.stall_limit = clip.stall_limit});
}

void read_drop(ClipboardRecord& clip, int fd) {
  // Dropped content has no consumer yet: it is read to its end and dropped as it comes.
  clip.drop_read.start(clip.links.loop, fd, [](ReadOutcome) {},
                       {.keep = false, .stall_limit = clip.stall_limit});
}

void offer_clipboard(ClipboardRecord& clip, std::uint32_t serial) {
  auto* manager = clip.links.manager;
  auto* device = clip.device;
  // A read still under way is older than this copy.
  clip.selection_read.end();
  if (!manager || !device) return;
  auto* source = wl_data_device_manager_create_data_source(manager);
  wl_data_source_add_listener(source, &kSource, &clip);
  for (const char* t : kTextMimes) wl_data_source_offer(source, t);
  // The compositor grants the selection only in answer to input; a copy made with the keyboard
  // carries the key's serial, so it reaches other applications without a click first.
  wl_data_device_set_selection(device, source, serial);
  if (clip.data_device.source) wl_data_source_destroy(clip.data_device.source);
  clip.data_device.source = source;
}

void attach_data_device(ClipboardRecord& clip, wl_data_device* device, ClipboardLinks links) {
  if (!device) return;
  clip.device = device;
  clip.links = links;
  wl_data_device_add_listener(device, &kDevice, &clip);
}

void release_data_offers(ClipboardRecord& clip) {
  clip.selection_read.end();
  clip.drop_read.end();
  clip.writes.end_all();
  auto& dd = clip.data_device;
  if (dd.drag_offer != dd.selection_offer) destroy_offer(dd.drag_offer);
  destroy_offer(dd.selection_offer);
  dd.drag_offer = nullptr;
  dd.selection_offer = nullptr;
}

}  // namespace fenra
