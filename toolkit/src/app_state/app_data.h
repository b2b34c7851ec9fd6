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
#include "input/input_context.h"
#include "input/input_record.h"
#include "input/surface_gone.h"
#include "overlays/overlay_record.h"
#include "session/session.h"
#include "surfaces/globals.h"
#include "surfaces/surface_records.h"

namespace fenra {

struct AppData {
  // The surface listeners reach the globals, ask the application whether it animates and move
  // input off an overlay that goes through the surface records, which point into this record:
  // it stays where it was made.
  AppData() {
    surfaces.links.globals = &globals;
    surfaces.links.animating = [this] { return app && app->is_animating(); };
    surfaces.links.overlay_gone = [this](SurfaceId gone) { input_leaves_surface(input, gone); };
  }
  AppData(const AppData&) = delete;
  AppData& operator=(const AppData&) = delete;

  std::unique_ptr<App> app;
  SurfaceRecords surfaces;
  std::vector<Message> pending;
  std::optional<Element> root;
  bool exit = false;
  // The application has been told that the loop took its end (App::loop_ended).
  bool loop_end_told = false;
  ToolkitOverlays own_overlays;  // the overlays the toolkit itself shows (the tooltip)
  InputRecord input;
  std::string app_id;
  Globals globals;
  SessionPersistence session;
  ClipboardRecord clipboard;
  A11yRuntime a11y;  // the action channel and the bridge adapter
  Timers timers;
  // The part of the run that input handling reaches.
  InputContext input_context{input,   surfaces, own_overlays, clipboard, timers,
                             globals, app,      pending,      exit};
};

}  // namespace fenra
