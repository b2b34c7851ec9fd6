#pragma once
// When the session files are read and written over the life of the process, and the
// compositor side of the session (xdg-session-management-v1) that ties the main window to it.

#include <optional>
#include <string>

#include "fenra/app.h"
#include "session/session_store.h"

struct xdg_session_v1;
struct xdg_toplevel_session_v1;
struct xdg_toplevel;

namespace fenra {

class Registry;
class EventLoop;

struct SessionPersistence {
  std::optional<SessionStore> store;
  xdg_session_v1* session = nullptr;
  xdg_toplevel_session_v1* toplevel_session = nullptr;
  StartKind start_kind = StartKind::FreshStart;
  bool taken_over = false;

  bool active() const { return store.has_value() && !taken_over; }
};

// Opens the store, decides how this run starts and gives the saved state back to the application
// after a crash or on request (the start-up record's restore flag, which main takes from
// FENRA_SESSION_RESTORE before any thread runs).
SessionPersistence init_session_store(App& app, bool restore_requested);
// Records the run as in progress (session.json, not clean, our pid). The run does this once its
// first frame is on screen: the write waits for the disk, which the first frame need not.
void record_run_in_progress(const SessionPersistence& record);

// The periodic save: the application's bytes only (unchanged bytes are not written again).
void save_timer_tick(SessionPersistence& record, const App& app);
// Puts the 30 s save timer into the loop; the error text on refusal.
std::optional<std::string> insert_save_timer(EventLoop& loop, SessionPersistence& record,
                                             const App& app);
// The save at an orderly exit: the state, then session.json marked clean.
void save_session_state(SessionPersistence& record, const App& app);
// Another instance took the session over: drop the protocol objects and stop writing.
void on_session_replaced(SessionPersistence& record);

// Asks the compositor for a session when it offers the session manager and persistence is on.
void init_session_manager(SessionPersistence& record, Registry& registry);
// Registers the main window with the session (name "main"); before the window's first commit.
void register_main_window(SessionPersistence& record, xdg_toplevel* toplevel);

// Event handling of xdg_session_v1, callable without a compositor.
void on_session_created(SessionPersistence& record, std::string_view id);

}  // namespace fenra
