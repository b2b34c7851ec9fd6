#pragma once
// The clipboard of a run: the text we offer, the compositor's offers, the reads of other
// clients' transfers under way and our writes to them.

#include <chrono>
#include <string>

#include "clipboard/clipboard_transfer.h"
#include "clipboard/data_device_state.h"
#include "clipboard/transfer_read.h"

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
  // At most one read of each kind: a newer selection, or our own copy, ends the selection's,
  // a newer drop the drop's.
  TransferRead selection_read;
  TransferRead drop_read;
  // Our text being written to the clients that asked for it, a few at a time.
  TransferWrites writes;
  // A peer that moves no byte for this long is given up, reading or writing.
  std::chrono::milliseconds stall_limit = kTransferStallLimit;
};

}  // namespace fenra
