#pragma once
// What an input event reaches: the input record itself, the surfaces it lands on, the toolkit's
// overlays (the tooltip), the clipboard, the timers, the bound globals, and the application
// with its queued messages and the end of the run. The run holds one over its records, and
// input handling and the input listeners take it rather than the whole run: accessibility and
// the session are out of their reach.

#include <memory>
#include <vector>

#include "clipboard/clipboard_record.h"
#include "event_loop/timers.h"
#include "fenra/app.h"
#include "fenra/message.h"
#include "input/input_record.h"
#include "overlays/overlay_record.h"
#include "surfaces/globals.h"
#include "surfaces/surface_records.h"

namespace fenra {

struct InputContext {
  InputRecord& input;
  SurfaceRecords& surfaces;
  ToolkitOverlays& own_overlays;
  ClipboardRecord& clipboard;
  Timers& timers;
  Globals& globals;
  std::unique_ptr<App>& app;
  std::vector<Message>& pending;
  bool& exit;
};

}  // namespace fenra
