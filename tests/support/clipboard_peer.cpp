/*
 * A Wayland client that binds a seat and the wlr data-control manager, records each offer's types
 * and the current selection through listener callbacks into one shared State, and can play either
 * side of a clipboard transfer. As a reader, selection_offering runs roundtrips until the
 * selection advertises exactly the wanted types. Its receive requests then go into pipes filled
 * until a write would block, so the owner can write nothing. As an owner, keep_taking_selection
 * creates numbered sources, and serve drives the connection and the pipes handed over in send
 * events, topping each up to fill_ bytes until its reader hangs up.
 */
#include "support/clipboard_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace test_support {

struct ClipboardPeer::State {
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  zwlr_data_control_manager_v1* manager = nullptr;
  zwlr_data_control_device_v1* device = nullptr;
  // Type list per offer in event order; device_offer creates the entry, so an offer that
  // advertises nothing still has an empty list.
  std::map<zwlr_data_control_offer_v1*, std::vector<std::string>> offers;
  // The offer last announced as the selection, null when cleared; device_selection destroys the
  // one it replaces.
  zwlr_data_control_offer_v1* selection = nullptr;
  // Set on every selection event; connect clears it after its second roundtrip, so only selection
  // events that arrive after connecting leave it set.
  bool selection_changed = false;

  // As an owner: the sources still ours, the number of the latest one asked for, and the pipes
  // handed to us with what was written into each.
  struct Held {
    int fd = -1;
    std::size_t written = 0;
  };
  // Each live source with its number from sources_made; source_cancelled removes it.
  std::map<zwlr_data_control_source_v1*, std::size_t> sources;
  std::size_t sources_made = 0;
  // Highest number among sources that received a send; keep_taking_selection waits for it to reach
  // the newest number.
  std::size_t last_asked = 0;
  std::vector<Held> held;
};

namespace {

using State = ClipboardPeer::State;

void on_global(void* data, wl_registry* reg, std::uint32_t name, const char* iface, std::uint32_t) {
  auto* s = static_cast<State*>(data);
  // Only the first seat is bound; any later wl_seat global is ignored.
  if (std::strcmp(iface, "wl_seat") == 0 && !s->seat)
    s->seat = static_cast<wl_seat*>(wl_registry_bind(reg, name, &wl_seat_interface, 1));
  if (std::strcmp(iface, "zwlr_data_control_manager_v1") == 0)
    s->manager = static_cast<zwlr_data_control_manager_v1*>(
        wl_registry_bind(reg, name, &zwlr_data_control_manager_v1_interface, 1));
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {on_global, on_global_remove};

void offer_type(void* data, zwlr_data_control_offer_v1* offer, const char* type) {
  // A null type is kept as an empty string, so the list still has one entry per event.
  static_cast<State*>(data)->offers[offer].emplace_back(type ? type : "");
}
const zwlr_data_control_offer_v1_listener kOffer = {offer_type};

void device_offer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  auto* s = static_cast<State*>(data);
  // operator[] creates the empty list now, before any type event for this offer can arrive.
  s->offers[offer];
  zwlr_data_control_offer_v1_add_listener(offer, &kOffer, s);
}
void device_selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  auto* s = static_cast<State*>(data);
  // The replaced offer is released here because nothing else would; the same offer announced again
  // is kept, and a null offer (selection cleared) still releases the old one.
  if (s->selection && s->selection != offer) {
    s->offers.erase(s->selection);
    zwlr_data_control_offer_v1_destroy(s->selection);
  }
  s->selection = offer;
  s->selection_changed = true;
}
void device_finished(void*, zwlr_data_control_device_v1*) {}
// Primary-selection offers are not tracked: each is dropped from offers and destroyed at once.
void device_primary(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  auto* s = static_cast<State*>(data);
  if (offer) {
    s->offers.erase(offer);
    zwlr_data_control_offer_v1_destroy(offer);
  }
}
const zwlr_data_control_device_v1_listener kDevice = {device_offer, device_selection,
                                                      device_finished, device_primary};

void source_send(void* data, zwlr_data_control_source_v1* source, const char*, std::int32_t fd) {
  auto* s = static_cast<State*>(data);
  // Non-blocking, so serve's writes return EAGAIN on a full pipe instead of stalling the event
  // loop.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  s->held.push_back({fd, 0});
  // std::max keeps last_asked from going down: sends for sources 4 then 3 leave it at 4.
  if (auto it = s->sources.find(source); it != s->sources.end())
    s->last_asked = std::max(s->last_asked, it->second);
}
void source_cancelled(void* data, zwlr_data_control_source_v1* source) {
  auto* s = static_cast<State*>(data);
  // Erased before destroying, so the destructor never destroys this source a second time.
  s->sources.erase(source);
  zwlr_data_control_source_v1_destroy(source);
}
const zwlr_data_control_source_v1_listener kSource = {source_send, source_cancelled};

// What goes into the pipes: plain ASCII, valid text however it is cut.
const std::string& filler() {
  // One 64 KiB block reused for every write; serve caps each write at its size.
  static const std::string block(65536, 'x');
  return block;
}

}  // namespace

std::unique_ptr<ClipboardPeer> ClipboardPeer::connect(const std::string& wayland_display) {
  std::unique_ptr<ClipboardPeer> p(new ClipboardPeer);
  // Every early nullptr return below destroys p, whose destructor releases whatever had been set
  // up by then.
  p->state_ = std::make_unique<State>();
  p->display_ = wl_display_connect(wayland_display.c_str());
  if (!p->display_) return nullptr;
  auto& s = *p->state_;
  s.registry = wl_display_get_registry(p->display_);
  wl_registry_add_listener(s.registry, &kRegistry, &s);
  // This roundtrip delivers the globals, so seat and manager are bound, or known to be absent,
  // before the check.
  wl_display_roundtrip(p->display_);
  if (!s.seat || !s.manager) return nullptr;
  s.device = zwlr_data_control_manager_v1_get_data_device(s.manager, s.seat);
  zwlr_data_control_device_v1_add_listener(s.device, &kDevice, &s);
  // The second roundtrip collects the device's initial offer and selection events.
  wl_display_roundtrip(p->display_);
  s.selection_changed = false;
  return p;
}

ClipboardPeer::~ClipboardPeer() {
  if (unread_ >= 0) close(unread_);
  // Every object of ours goes before the connection, or its memory stays behind.
  if (state_) {
    for (auto& h : state_->held) close(h.fd);
    for (auto& [source, number] : state_->sources) zwlr_data_control_source_v1_destroy(source);
    for (auto& [offer, types] : state_->offers) zwlr_data_control_offer_v1_destroy(offer);
    if (state_->device) zwlr_data_control_device_v1_destroy(state_->device);
    if (state_->manager) zwlr_data_control_manager_v1_destroy(state_->manager);
    // The seat is bound at version 1, which has no release request, so its proxy is destroyed
    // directly.
    if (state_->seat) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(state_->seat));
    if (state_->registry) wl_registry_destroy(state_->registry);
  }
  if (display_) wl_display_disconnect(display_);
}

zwlr_data_control_offer_v1* ClipboardPeer::selection_offering(
    const std::vector<std::string>& types, std::chrono::steady_clock::time_point end) {
  auto& s = *state_;
  // Each pass runs a roundtrip, which dispatches pending events, then checks the selection;
  // between passes it sleeps 20 ms.
  while (std::chrono::steady_clock::now() < end) {
    wl_display_roundtrip(display_);
    // Whole-vector comparison: order and count matter, so {"a","b"} does not match {"b","a"}.
    if (s.selection && s.offers[s.selection] == types) return s.selection;
    usleep(20000);
  }
  return nullptr;
}

void ClipboardPeer::keep_unread(int fd) {
  if (unread_ >= 0) close(unread_);
  unread_ = fd;
}

bool ClipboardPeer::request_without_reading(const std::vector<std::string>& types,
                                            std::chrono::milliseconds limit) {
  auto* offer = selection_offering(types, std::chrono::steady_clock::now() + limit);
  if (!offer) return false;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  fcntl(fds[1], F_SETPIPE_SZ, 4096);
  // Full before the ask: however little the owner has to write, it cannot write it.
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  // Writes until the non-blocking end refuses: with a 4096-byte pipe, the first write takes 4096
  // bytes and the next returns -1 with EAGAIN.
  while (write(fds[1], filler().data(), filler().size()) > 0) {
  }
  zwlr_data_control_offer_v1_receive(offer, types.front().c_str(), fds[1]);
  // The roundtrip sends the request with its descriptor before our write end is closed; after that
  // only the owner's copy remains, so a hang-up on the read end means the owner closed it.
  wl_display_roundtrip(display_);
  close(fds[1]);
  // The read end stays open and unread; any earlier one is closed.
  keep_unread(fds[0]);
  return true;
}

std::string ClipboardPeer::read_offer(zwlr_data_control_offer_v1* offer, const std::string& mime,
                                      std::chrono::steady_clock::time_point end) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  zwlr_data_control_offer_v1_receive(offer, mime.c_str(), fds[1]);
  // Same order as in request_without_reading: after close only the owner holds the write end, so
  // read returns 0 once it finishes.
  wl_display_roundtrip(display_);
  close(fds[1]);
  std::string got;
  char buf[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    // Each poll waits at most for the time left; on timeout the loop stops with what arrived, and
    // a short result tells the caller the owner did not finish.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // Zero is end of stream; any other failure also ends the read.
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  return got;
}

std::size_t ClipboardPeer::ask_into_one_full_pipe(const std::vector<std::string>& types,
                                                  std::size_t count, const std::string& want,
                                                  std::chrono::milliseconds limit) {
  auto& s = *state_;
  auto* offer = selection_offering(types, std::chrono::steady_clock::now() + limit);
  if (!offer) return 0;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return 0;
  fcntl(fds[1], F_SETPIPE_SZ, 4096);
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  while (write(fds[1], filler().data(), filler().size()) > 0) {
  }
  // Kept open through every ask, so writer_hung_up can check this same read end afterwards.
  keep_unread(fds[0]);
  // Each ask carries a copy of the descriptor, and only a few copies wait to be sent: the asks
  // go out in small batches, each taken by the compositor before the next. A careful read
  // follows every few batches.
  constexpr std::size_t kBatch = 16, kReadEvery = 128;
  std::size_t served = 0;
  for (std::size_t asked = 1; asked <= count; ++asked) {
    zwlr_data_control_offer_v1_receive(offer, types.front().c_str(), fds[1]);
    // Roundtrips only after each 16th ask and the last: with count 40, after asks 16, 32 and 40.
    if (asked % kBatch != 0 && asked != count) continue;
    // A selection gone (its owner too) takes the offer with it.
    if (wl_display_roundtrip(display_) < 0 || s.selection != offer) break;
    // Reads only at multiples of 128 and at the last ask: with count 300, after 128, 256 and 300,
    // so served is one of 0, 128, 256 or 300.
    if (asked % kReadEvery != 0 && asked != count) continue;
    // A mismatch stops the run, leaving served at the last ask whose read gave want.
    if (read_offer(offer, types.front(), std::chrono::steady_clock::now() + limit) != want) break;
    served = asked;
  }
  close(fds[1]);
  return served;
}

bool ClipboardPeer::writer_hung_up(std::chrono::milliseconds limit) {
  if (unread_ < 0) return false;
  // Asking for nothing: a pipe left full would be readable at once, the hang-up comes anyway.
  pollfd p{unread_, 0, 0};
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    // Waits in 50 ms slices until end; only a hang-up returns true.
    if (poll(&p, 1, 50) > 0 && (p.revents & POLLHUP)) return true;
  }
  return false;
}

bool ClipboardPeer::serve(const std::function<bool()>& done,
                          std::chrono::steady_clock::time_point end) {
  auto& s = *state_;
  // Read once, so every pipe in this call is filled to the same size.
  const std::size_t fill = fill_;
  for (;;) {
    while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
    // Flushes requests such as set_selection before waiting on the compositor's answer.
    wl_display_flush(display_);
    if (done()) {
      wl_display_cancel_read(display_);
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      wl_display_cancel_read(display_);
      return false;
    }
    // Index 0 is the connection; held pipe i sits at index i + 1.
    std::vector<pollfd> fds{{wl_display_get_fd(display_), POLLIN, 0}};
    for (const auto& h : s.held)
      fds.push_back({h.fd, static_cast<short>(h.written < fill ? POLLOUT : 0), 0});
    // At most 100 ms per wait, so done and end are checked again regularly.
    const int n = poll(fds.data(), fds.size(), static_cast<int>(std::min<long>(left.count(), 100)));
    if (n > 0 && (fds[0].revents & POLLIN))
      wl_display_read_events(display_);
    else
      wl_display_cancel_read(display_);
    // Send events dispatched here append pipes after fds was built; the bound check on i + 1 gives
    // those no events until the next round.
    wl_display_dispatch_pending(display_);
    if (n <= 0) continue;
    // A pipe is let go only once its reader has gone; until then it is filled as it drains.
    std::vector<State::Held> kept;
    for (std::size_t i = 0; i < s.held.size(); ++i) {
      auto h = s.held[i];
      const short ev = i + 1 < fds.size() ? fds[i + 1].revents : 0;
      bool gone = ev & (POLLERR | POLLHUP);
      // Writes in chunks of at most 64 KiB while the pipe takes them: with fill 100000, it asks
      // for 65536 then 34464, stops at EAGAIN, and resumes next round.
      while (!gone && (ev & POLLOUT) && h.written < fill) {
        const std::size_t want = std::min(fill - h.written, filler().size());
        const ssize_t w = write(h.fd, filler().data(), want);
        if (w > 0) {
          h.written += static_cast<std::size_t>(w);
          continue;
        }
        if (w < 0 && errno == EINTR) continue;
        // EAGAIN means full but alive; any other failure, or a write of zero bytes, gives the pipe
        // up.
        gone = !(w < 0 && errno == EAGAIN);
        break;
      }
      if (gone)
        close(h.fd);
      else
        kept.push_back(h);
    }
    s.held = std::move(kept);
  }
}

std::size_t ClipboardPeer::keep_taking_selection(std::size_t count, std::size_t fill,
                                                 std::chrono::milliseconds limit) {
  auto& s = *state_;
  // Set before serving, so pipes handed over now get this fill, and fill_held_pipes uses it later.
  fill_ = fill;
  std::size_t asked = 0;
  while (asked < count) {
    auto* source = zwlr_data_control_manager_v1_create_data_source(s.manager);
    zwlr_data_control_source_v1_add_listener(source, &kSource, &s);
    zwlr_data_control_source_v1_offer(source, "text/plain;charset=utf-8");
    // Numbers start at 1 and never repeat, since sources_made persists across calls.
    const std::size_t number = ++s.sources_made;
    s.sources[source] = number;
    zwlr_data_control_device_v1_set_selection(s.device, source);
    // Done once this source, or a later one, got a send; at the limit the loop stops without
    // counting this selection.
    if (!serve([&] { return s.last_asked >= number; }, std::chrono::steady_clock::now() + limit))
      break;
    ++asked;
  }
  return asked;
}

bool ClipboardPeer::fill_held_pipes(std::chrono::milliseconds limit) {
  auto& s = *state_;
  return serve(
      [&] {
        // all_of is true on an empty list, so with no pipes held this returns at once.
        return std::all_of(s.held.begin(), s.held.end(),
                           [&](const State::Held& h) { return h.written >= fill_; });
      },
      std::chrono::steady_clock::now() + limit);
}

std::size_t ClipboardPeer::held_pipes() const {
  // As of the last serve round: a reader that closed since is still counted.
  return state_->held.size();
}

}  // namespace test_support
