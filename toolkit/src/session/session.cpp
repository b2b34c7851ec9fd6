/*
 * Ties the on-disk session store to the run and to the compositor's session protocol.
 * init_session_store opens the store, settles the start kind and gives saved bytes back to the
 * application. init_session_manager then asks the compositor for a session using that kind and the
 * stored id, and register_main_window attaches the main toplevel to it. The listeners and the save
 * timer hold the SessionPersistence record by address, so it must stay in place while they can
 * fire. After a takeover the store is gone, and every save and write returns early.
 */
#include "session/session.h"

#include <cstdlib>

#include "surfaces/globals.h"
#include "event_loop/loop.h"
#include "fenra/utf8.h"
#include "util/log.h"
#include "xdg-session-management-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace fenra {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSaveEvery = std::chrono::seconds(30);

// A null id becomes empty text before it is stored and written to session.json.
void session_created(void* data, xdg_session_v1*, const char* id) {
  on_session_created(*static_cast<SessionPersistence*>(data), id ? id : "");
}
void session_restored(void*, xdg_session_v1*) {}
void session_replaced(void* data, xdg_session_v1*) {
  on_session_replaced(*static_cast<SessionPersistence*>(data));
}
const xdg_session_v1_listener kSessionListener = {session_created, session_restored,
                                                  session_replaced};

void toplevel_restored(void*, xdg_toplevel_session_v1*) {}
const xdg_toplevel_session_v1_listener kToplevelSessionListener = {toplevel_restored};

}  // namespace

// A store that fails to open, or another live instance, returns a record with no store, so
// active() is false for the whole run.
SessionPersistence init_session_store(App& app, bool restore_requested) {
  SessionPersistence record;
  const std::string app_id = app.app_id();
  auto store = SessionStore::open(app_id);
  if (!store) return record;
  StartKind kind = probe_start_kind(*store, restore_requested);
  if (kind == StartKind::OtherInstanceLive) {
    log_line("fenra: another instance of {} is running; session persistence disabled", app_id);
    return record;
  }
  // Only a crashed run or an explicit restore hands state back. read_state gives none for a
  // missing or empty state.bin, and then restore_state is not called.
  if (kind == StartKind::CrashRecovery || kind == StartKind::RestoreRequested) {
    if (auto bytes = read_state(*store)) app.restore_state(*bytes);
  }
  record.store = std::move(store);
  record.start_kind = kind;
  return record;
}

void record_run_in_progress(const SessionPersistence& record) {
  if (!record.active()) return;
  write_session_file(*record.store, false);
}

void save_timer_tick(SessionPersistence& record, const App& app) {
  if (!record.active()) return;
  auto bytes = app.save_state();
  // An application without state to keep hands over no bytes: the file goes.
  write_state(*record.store,
              bytes.empty() ? std::nullopt : std::optional<std::vector<std::uint8_t>>(bytes));
}

std::optional<std::string> insert_save_timer(EventLoop& loop, SessionPersistence& record,
                                             const App& app) {
  // The callback computes its next deadline after saving, so the 30 s count starts from the end of
  // each tick.
  auto r = loop.add_timer(Clock::now() + kSaveEvery, [&record, &app]() {
    save_timer_tick(record, app);
    return std::optional<Clock::time_point>(Clock::now() + kSaveEvery);
  });
  if (!r) return "save timer insert_source: " + r.error();
  return std::nullopt;
}

void save_session_state(SessionPersistence& record, const App& app) {
  if (!record.active()) return;
  save_timer_tick(record, app);
  write_session_file(*record.store, true);
}

void on_session_replaced(SessionPersistence& record) {
  log_line("fenra: session taken over by another instance; this one stops persisting state");
  if (record.toplevel_session) {
    xdg_toplevel_session_v1_destroy(record.toplevel_session);
    record.toplevel_session = nullptr;
  }
  if (record.session) {
    xdg_session_v1_destroy(record.session);
    record.session = nullptr;
  }
  // Setting taken_over and dropping the store makes active() false, so the timer and the exit save
  // stop writing.
  record.taken_over = true;
  record.store.reset();
}

void on_session_created(SessionPersistence& record, std::string_view id) {
  // A created event that arrives after a takeover, or without a store, changes nothing.
  if (!record.store || record.taken_over) return;
  record.store->session_id = utf8_lossy(id);
  write_session_file(*record.store, false);
}

void init_session_manager(SessionPersistence& record, Registry& registry) {
  if (!record.store) return;
  auto bound = registry.bind(&xdg_session_manager_v1_interface, 1, 1);
  if (!bound) return;
  auto* manager = static_cast<xdg_session_manager_v1*>(bound.value());
  const auto& id = record.store->session_id;
  record.session = xdg_session_manager_v1_get_session(
      manager, static_cast<std::uint32_t>(record.start_kind) + 1, id ? id->c_str() : nullptr);
  xdg_session_v1_add_listener(record.session, &kSessionListener, &record);
  // The manager is needed only for this request; the session lives on without it.
  xdg_session_manager_v1_destroy(manager);
}

void register_main_window(SessionPersistence& record, xdg_toplevel* toplevel) {
  // Without a session (no manager offered, persistence off, or taken over), the window stays
  // unregistered.
  if (!record.session || !toplevel) return;
  record.toplevel_session = xdg_session_v1_restore_toplevel(record.session, toplevel, "main");
  xdg_toplevel_session_v1_add_listener(record.toplevel_session, &kToplevelSessionListener, &record);
}

}  // namespace fenra
