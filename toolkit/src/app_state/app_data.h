#pragma once
// The records of one run, one per subsystem. Functions take the record they work on; the run
// loop and start-up, which join the subsystems, hold them all.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "a11y/runtime.h"
#include "clipboard/clipboard_record.h"
#include "event_loop/timers.h"
#include "fenra/app.h"
#include "fenra/element.h"
#include "fenra/message.h"
#include "input/input_record.h"
#include "overlays/overlay_record.h"
#include "session/session.h"
#include "surfaces/globals.h"
#include "surfaces/surface_records.h"

namespace fenra {

struct AppData {
  std::unique_ptr<App> app;
  SurfaceRecords surfaces;
  std::vector<Message> pending;
  std::optional<Element> root;
  bool exit = false;
  // The application's view must be built again before the next frame.
  bool main_dirty = true;
  ToolkitOverlays own_overlays;  // the overlays the toolkit itself shows (the tooltip)
  InputRecord input;
  std::optional<std::string> activation_token;
  std::string app_id;
  Globals globals;
  SessionPersistence session;
  ClipboardRecord clipboard;
  A11yRuntime a11y;  // the action channel and the bridge adapter
  Timers timers;
};

}  // namespace fenra
