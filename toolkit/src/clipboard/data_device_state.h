#pragma once
// What the toolkit keeps of the clipboard and drag-and-drop exchange with the compositor.

#include <cstdint>
#include <optional>
#include <string>

struct wl_data_source;
struct wl_data_offer;

namespace fenra {

// A selection's text read on a worker thread, with the selection epoch it was read for.
struct SelectionText {
  std::uint64_t epoch = 0;
  std::string text;
};

struct DataDeviceState {
  // The source the toolkit last set as the selection.
  wl_data_source* source = nullptr;
  // The compositor's current selection and drag offers.
  wl_data_offer* selection_offer = nullptr;
  wl_data_offer* drag_offer = nullptr;
  // The type accepted for the current drag offer.
  std::optional<std::string> drag_mime;
  // Bumped by every change of the selection, ours or announced: a read that finishes after a
  // later change (another application's text arriving after our own copy) is stale and must
  // not replace the newer clipboard.
  std::uint64_t selection_epoch = 0;
};

}  // namespace fenra
