#pragma once
// The clipboard of a run: the text we offer, the compositor's offers, and the channels that
// bring selection reads and drop data back from their worker threads.

#include <cstdint>
#include <string>
#include <vector>

#include "clipboard/data_device_state.h"
#include "fenra/channel.h"

struct wl_display;
struct wl_data_device;
struct wl_data_device_manager;

namespace fenra {

class EventLoop;

// What the clipboard's listeners need of the run: the connection to flush before a read, the
// manager that makes our sources, and the loop that carries transfers.
struct ClipboardLinks {
  wl_display* display = nullptr;
  wl_data_device_manager* manager = nullptr;
  EventLoop* loop = nullptr;
};

struct ClipboardRecord {
  std::string text;  // what we offer while our source is the selection
  DataDeviceState data_device;
  // The first seat's data device (none without a manager or a seat) and what it works with.
  wl_data_device* device = nullptr;
  ClipboardLinks links;
  Sender<SelectionText> selection_tx;
  Receiver<SelectionText> selection_rx;
  Sender<std::vector<std::uint8_t>> offer_tx;
  Receiver<std::vector<std::uint8_t>> offer_rx;
};

}  // namespace fenra
