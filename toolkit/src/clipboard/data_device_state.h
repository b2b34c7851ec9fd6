#pragma once
// What the toolkit keeps of the clipboard and drag-and-drop exchange with the compositor.

#include <optional>
#include <string>

struct wl_data_source;
struct wl_data_offer;

namespace fenra {

struct DataDeviceState {
  // The source the toolkit last set as the selection.
  wl_data_source* source = nullptr;
  // The compositor's current selection and drag offers.
  wl_data_offer* selection_offer = nullptr;
  wl_data_offer* drag_offer = nullptr;
  // The type accepted for the current drag offer.
  std::optional<std::string> drag_mime;
};

}  // namespace fenra
