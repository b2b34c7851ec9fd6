#pragma once
// The clipboard of a run: the text we offer, the compositor's offers, and the channels that
// bring selection reads and drop data back from their worker threads.

#include <cstdint>
#include <string>
#include <vector>

#include "clipboard/data_device_state.h"
#include "fenra/channel.h"

namespace fenra {

struct ClipboardRecord {
  std::string text;  // what we offer while our source is the selection
  DataDeviceState data_device;
  Sender<SelectionText> selection_tx;
  Receiver<SelectionText> selection_rx;
  Sender<std::vector<std::uint8_t>> offer_tx;
  Receiver<std::vector<std::uint8_t>> offer_rx;
};

}  // namespace fenra
