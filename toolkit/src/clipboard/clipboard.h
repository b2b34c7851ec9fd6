#pragma once
// The clipboard and drops: the toolkit's own copy of the clipboard text, kept in step with the
// compositor's selection both ways; dropped text is accepted with the copy action and read.
// Everything, the transfer pipes included, is served on the loop thread.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "clipboard/clipboard_record.h"
#include "clipboard/transfer_read.h"

struct wl_data_device;

namespace fenra {

// Puts the clipboard's text on the compositor's selection, with the serial of the input that
// asked for it (nothing without a data device).
void offer_clipboard(ClipboardRecord& clip, std::uint32_t serial);

// "text/uri-list", else the text types in their order of preference; none otherwise.
std::optional<std::string> preferred_drop_mime(const std::vector<std::string>& offered);

// Reads the selection's text from `fd` (taken over) in place of any selection read under way;
// the text it gives becomes the clipboard: what was read when it is valid UTF-8, the empty text
// when it is not or when the owner stalled. Our own copy ends it unread.
void read_selection(ClipboardRecord& clip, int fd);
// Reads dropped content from `fd` (taken over) in place of any drop read under way, and drops it.
void read_drop(ClipboardRecord& clip, int fd);

// Listens on the seat's data device: offers, selection and drag-and-drop.
void attach_data_device(ClipboardRecord& clip, wl_data_device* device, ClipboardLinks links);
// At the end of the run: the selection and drag offers still held go, with the types each kept,
// and every transfer under way, read or write, ends with its pipe closed.
void release_data_offers(ClipboardRecord& clip);

}  // namespace fenra
