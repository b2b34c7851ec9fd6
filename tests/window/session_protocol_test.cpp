// The session request at start-up and the session's events, against a small compositor that
// offers xdg-session-management-v1 and answers like a real one.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "surfaces/globals.h"
#include "app_state/app_data.h"
#include "surfaces/handlers.h"
#include "run/release_objects.h"
#include "scripted_compositor.h"
#include "session/session.h"
#include "support/temp_env.h"
#include "xdg-session-management-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace fenra {
namespace {

using test_support::ScriptedCompositor;

// What the compositor was asked for in get_session.
struct SessionRequest {
  // The reason argument of get_session: the cases expect 1 for a fresh start, 2 after a crash and
  // 3 when a restore was asked.
  std::uint32_t reason = 0;
  // The identifier sent; nullopt when the string argument was null.
  std::optional<std::string> id;
};

// A compositor that offers session management alone and answers a session request as a real
// one does: the session's identifier at once, then "replaced" when `replaced` is set.
void offer_sessions(ScriptedCompositor& server, bool replaced) {
  server.advertise(&xdg_session_manager_v1_interface, 1);
  // Runs on the compositor's thread. Events are posted on the session object that get_session
  // created.
  server.on_request([replaced](ScriptedCompositor&, const ScriptedCompositor::Request& r) {
    if (r.interface != "xdg_session_manager_v1" || r.name != "get_session") return;
    // Event 0 carries the session's identifier. Event 2 is the "replaced" event that signals a
    // takeover.
    wl_resource_post_event(r.created.at(0), 0, "from-compositor");
    if (replaced) wl_resource_post_event(r.created.at(0), 2);
  });
}

// The names of the requests made on session objects, oldest first.
std::vector<std::string> session_requests(const ScriptedCompositor& server) {
  // Keeps only requests made on session objects, so get_session on the manager is left out.
  std::vector<std::string> names;
  for (const auto& r : server.requests())
    if (r.interface == "xdg_session_v1") names.push_back(r.name);
  return names;
}

TEST(SessionProtocol, RequestCarriesStartKindAndSavedIdAndEventsUpdateTheRecord) {
  // When store is false there is no session store at all, and want is nullopt because no
  // get_session request is expected.
  struct Case {
    const char* name;
    bool store;
    StartKind kind;
    std::optional<std::string> saved_id;
    bool replaced;
    std::optional<SessionRequest> want;
  } cases[] = {
      {"fresh start", true, StartKind::FreshStart, std::nullopt, false,
       SessionRequest{1, std::nullopt}},
      {"after a crash", true, StartKind::CrashRecovery, "saved-id", false,
       SessionRequest{2, "saved-id"}},
      {"restore asked", true, StartKind::RestoreRequested, "saved-id", false,
       SessionRequest{3, "saved-id"}},
      {"taken over", true, StartKind::FreshStart, "saved-id", true, SessionRequest{1, "saved-id"}},
      {"persistence off", false, StartKind::FreshStart, std::nullopt, false, std::nullopt},
  };
  // Each case gets a fresh state directory and a fresh compositor, so no record or request carries
  // over between cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    talvio::test::TempDir state("fenra-state");
    ScriptedCompositor server;
    offer_sessions(server, c.replaced);
    wl_display* display = server.client();
    {
      auto registry = Registry::create(display);
      ASSERT_TRUE(registry.ok());
      SessionPersistence record;
      if (c.store) {
        record.store = SessionStore::open_with("app", state.path().string(), std::nullopt);
        ASSERT_TRUE(record.store);
        record.store->session_id = c.saved_id;
      }
      record.start_kind = c.kind;
      // Captured so the takeover case can check its message.
      testing::internal::CaptureStderr();
      init_session_manager(record, *registry.value());
      // Several round trips give the exchange room to finish: get_session, the identifier coming
      // back, and in the takeover case the replaced event and the session's destroy going out in
      // answer.
      for (int i = 0; i < 3; ++i) wl_display_roundtrip(display);
      std::string err = testing::internal::GetCapturedStderr();

      const auto asked = server.requests("xdg_session_manager_v1", "get_session");
      ASSERT_EQ(asked.size(), c.want ? 1u : 0u);
      if (!c.want) {
        EXPECT_EQ(record.session, nullptr);
      } else {
        // The "taken over" case shows that a saved identifier is sent even on a fresh start, with
        // reason 1.
        EXPECT_EQ(asked[0].ints.at(0), c.want->reason);
        EXPECT_EQ(asked[0].strings.at(0), c.want->id);
        // The compositor's new identifier is recorded at once, with the run still in progress.
        EXPECT_EQ(talvio::test::read_file(state.path() / "app" / "session.json"),
                  R"({"version":1,"session_id":"from-compositor","clean_exit":false,"pid":)" +
                      std::to_string(::getpid()) + "}");
        // After a takeover, the record drops its store and session, and the only request made on
        // the session is its destroy.
        if (c.replaced) {
          EXPECT_TRUE(record.taken_over);
          EXPECT_FALSE(record.store);
          EXPECT_EQ(record.session, nullptr);
          EXPECT_EQ(session_requests(server), std::vector<std::string>{"destroy"});
          EXPECT_NE(err.find("fenra: session taken over by another instance"), std::string::npos);
        } else {
          EXPECT_NE(record.session, nullptr);
          EXPECT_TRUE(session_requests(server).empty());
        }
      }
      // wl_proxy_destroy only frees the client-side proxy and sends no request, so the request log
      // checked above is unaffected.
      if (record.session) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(record.session));
    }
  }
}

// Every request the compositor got, as "interface.request args", in arrival order.
std::vector<std::string> request_log(const ScriptedCompositor& server) {
  std::vector<std::string> log;
  for (const auto& r : server.requests()) log.push_back(r.line);
  return log;
}

// Position of the first matching line, or -1 when no line matches. Because the first match wins,
// "wl_surface.commit" finds the first commit.
std::ptrdiff_t index_of(const std::vector<std::string>& log, const std::string& line) {
  auto it = std::find(log.begin(), log.end(), line);
  return it == log.end() ? -1 : it - log.begin();
}

TEST(SessionProtocol, TheMainWindowIsRegisteredBeforeItsFirstCommitAndLetGoWhenReplaced) {
  talvio::test::TempDir state("fenra-state");
  // A compositor that offers surfaces, the xdg shell and session management.
  ScriptedCompositor server;
  // Only these three globals are offered, so the window's requests and the session's requests are
  // the whole log.
  server.advertise(&wl_compositor_interface, 4);
  server.advertise(&xdg_wm_base_interface, 1);
  server.advertise(&xdg_session_manager_v1_interface, 1);
  wl_display* display = server.client();
  {
    auto registry = Registry::create(display);
    ASSERT_TRUE(registry.ok());
    AppData app;
    app.app_id = "talvio-settings";
    app.globals.compositor =
        static_cast<wl_compositor*>(registry.value()->bind(&wl_compositor_interface, 4, 4).value());
    app.globals.compositor_version = 4;
    app.globals.wm_base =
        static_cast<xdg_wm_base*>(registry.value()->bind(&xdg_wm_base_interface, 1, 1).value());
    // Without a store, no session would be requested and the window would have nothing to register
    // with.
    app.session.store = SessionStore::open_with("app", state.path().string(), std::nullopt);
    ASSERT_TRUE(app.session.store);
    init_session_manager(app.session, *registry.value());
    // The callback runs for the new toplevel. The test expects registration to happen there,
    // before the surface's first commit.
    create_main_window(app.surfaces, "Talvio Settings", app.app_id, [&app](xdg_toplevel* toplevel) {
      register_main_window(app.session, toplevel);
    });
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);

    auto log = request_log(server);
    // "360 480" is the minimum size the main window is expected to set before it commits.
    const auto min_size = index_of(log, "xdg_toplevel.set_min_size 360 480");
    const auto restore = index_of(log, "xdg_session_v1.restore_toplevel main");
    const auto commit = index_of(log, "wl_surface.commit");
    EXPECT_GE(min_size, 0) << testing::PrintToString(log);
    ASSERT_GE(restore, 0) << testing::PrintToString(log);
    ASSERT_GE(commit, 0) << testing::PrintToString(log);
    // If the toplevel were registered after the first commit, the compositor could not restore it
    // in time for its first configure.
    EXPECT_LT(restore, commit) << testing::PrintToString(log);
    EXPECT_LT(min_size, commit) << testing::PrintToString(log);
    // Registration is expected to use restore_toplevel alone.
    EXPECT_EQ(index_of(log, "xdg_session_v1.add_toplevel main"), -1);
    ASSERT_NE(app.session.toplevel_session, nullptr);

    // Another instance takes the session over: both session objects are let go.
    testing::internal::CaptureStderr();
    // The newest session object is the one that get_session made. The post happens from the test's
    // thread under the compositor's lock.
    server.post(server.newest("xdg_session_v1"), 2);  // replaced
    // Bounded at 50 round trips, so a missing reaction fails the assertion below instead of
    // hanging.
    for (int i = 0; i < 50 && !app.session.taken_over; ++i) wl_display_roundtrip(display);
    testing::internal::GetCapturedStderr();
    // One more round trip carries the destroy requests made in reaction to the event.
    wl_display_roundtrip(display);
    ASSERT_TRUE(app.session.taken_over);
    EXPECT_EQ(app.session.toplevel_session, nullptr);
    EXPECT_EQ(app.session.session, nullptr);
    log = request_log(server);
    const auto toplevel_gone = index_of(log, "xdg_toplevel_session_v1.destroy");
    const auto session_gone = index_of(log, "xdg_session_v1.destroy");
    // Both destroys come after the commit, so they are new requests and not leftovers from
    // start-up.
    EXPECT_GT(toplevel_gone, commit) << testing::PrintToString(log);
    EXPECT_GT(session_gone, commit) << testing::PrintToString(log);
    release_wayland_objects(app);
  }
}

}  // namespace
}  // namespace fenra
