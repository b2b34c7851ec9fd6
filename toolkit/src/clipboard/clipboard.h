#pragma once
// The clipboard and drops: the toolkit's own copy of the clipboard text, kept in step with the
// compositor's selection both ways; dropped text is accepted with the copy action and read.
// Wayland work stays on the loop thread; only transfer pipes are read on worker threads.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "clipboard/clipboard_record.h"

struct wl_data_device;

namespace fenra {

// Transfers stop here so that a huge offer cannot exhaust memory.
inline constexpr std::size_t kMaxTransferBytes = 16777216;

// Puts the clipboard's text on the compositor's selection, with the serial of the input that
// asked for it (nothing without a data device).
void offer_clipboard(ClipboardRecord& clip, std::uint32_t serial);

// "text/uri-list", else the text types in their order of preference; none otherwise.
std::optional<std::string> preferred_drop_mime(const std::vector<std::string>& offered);

// Reads a transfer pipe to its end (at most kMaxTransferBytes) as text; invalid UTF-8 gives
// an empty text. Closes `fd`.
std::string read_transfer(int fd);
// Worker thread body: read_transfer, then send with `epoch` (dropped silently when the receiver
// is gone).
void data_offer_reader(int fd, std::uint64_t epoch, Sender<SelectionText> tx);
// The run loop's side: a text read for the current selection becomes the clipboard; one read
// for a selection replaced since is dropped.
void take_selection_text(ClipboardRecord& clip, SelectionText read);

// Listens on the seat's data device: offers, selection and drag-and-drop.
void attach_data_device(ClipboardRecord& clip, wl_data_device* device, ClipboardLinks links);
// At the end of the run: the selection and drag offers still held go, with the types each kept.
void release_data_offers(ClipboardRecord& clip);

}  // namespace fenra
