// The session request at start-up and the session's events, against a small compositor that
// offers xdg-session-management-v1 and answers like a real one.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-server-core.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <thread>

#include "event_loop/globals.h"
#include "event_loop/handlers.h"
#include "event_loop/release_objects.h"
#include "session/session.h"
#include "support/temp_env.h"
#include "xdg-session-management-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace fenra {
namespace {

struct SessionCompositor {
  struct Request {
    std::uint32_t reason = 0;
    std::optional<std::string> id;
  };
  wl_display* display = nullptr;
  std::thread thread;
  std::atomic<bool> stop{false};
  bool send_replaced = false;
  std::mutex mu;
  std::vector<Request> requests;
  std::vector<std::string> session_requests;  // names of requests on the session object

  static int session_dispatch(const void*, void* target, std::uint32_t opcode,
                              const wl_message* msg, wl_argument*) {
    auto* res = static_cast<wl_resource*>(target);
    auto* self = static_cast<SessionCompositor*>(wl_resource_get_user_data(res));
    {
      std::lock_guard<std::mutex> lock(self->mu);
      self->session_requests.push_back(msg->name);
    }
    if (opcode <= 1) wl_resource_destroy(res);
    return 0;
  }

  static int manager_dispatch(const void*, void* target, std::uint32_t opcode, const wl_message*,
                              wl_argument* args) {
    auto* res = static_cast<wl_resource*>(target);
    auto* self = static_cast<SessionCompositor*>(wl_resource_get_user_data(res));
    if (opcode != 1) return 0;
    {
      std::lock_guard<std::mutex> lock(self->mu);
      self->requests.push_back(
          {args[1].u, args[2].s ? std::optional<std::string>(args[2].s) : std::nullopt});
    }
    auto* session =
        wl_resource_create(wl_resource_get_client(res), &xdg_session_v1_interface, 1, args[0].n);
    wl_resource_set_dispatcher(session, session_dispatch, nullptr, self, nullptr);
    wl_resource_post_event(session, 0, "from-compositor");
    if (self->send_replaced) wl_resource_post_event(session, 2);
    return 0;
  }

  static void bind_manager(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    auto* res = wl_resource_create(client, &xdg_session_manager_v1_interface,
                                   static_cast<int>(version), id);
    wl_resource_set_dispatcher(res, manager_dispatch, nullptr, data, nullptr);
  }

  void start(const std::string& socket) {
    display = wl_display_create();
    wl_global_create(display, &xdg_session_manager_v1_interface, 1, this, bind_manager);
    wl_display_add_socket(display, socket.c_str());
    thread = std::thread([this] {
      wl_event_loop* loop = wl_display_get_event_loop(display);
      while (!stop) {
        wl_event_loop_dispatch(loop, 20);
        wl_display_flush_clients(display);
      }
    });
  }
  ~SessionCompositor() {
    stop = true;
    if (thread.joinable()) thread.join();
    // Clients still connected (their hang-up not yet read) go with their resources.
    if (display) wl_display_destroy_clients(display);
    if (display) wl_display_destroy(display);
  }
};

TEST(SessionProtocol, RequestCarriesStartKindAndSavedIdAndEventsUpdateTheRecord) {
  struct Case {
    const char* name;
    bool store;
    StartKind kind;
    std::optional<std::string> saved_id;
    bool replaced;
    std::optional<SessionCompositor::Request> want;
  } cases[] = {
      {"fresh start", true, StartKind::FreshStart, std::nullopt, false,
       SessionCompositor::Request{1, std::nullopt}},
      {"after a crash", true, StartKind::CrashRecovery, "saved-id", false,
       SessionCompositor::Request{2, "saved-id"}},
      {"restore asked", true, StartKind::RestoreRequested, "saved-id", false,
       SessionCompositor::Request{3, "saved-id"}},
      {"taken over", true, StartKind::FreshStart, "saved-id", true,
       SessionCompositor::Request{1, "saved-id"}},
      {"persistence off", false, StartKind::FreshStart, std::nullopt, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    talvio::test::TempDir runtime("fenra-wl");
    talvio::test::ScopedEnv rt("XDG_RUNTIME_DIR", runtime.path().string());
    talvio::test::TempDir state("fenra-state");
    SessionCompositor server;
    server.send_replaced = c.replaced;
    server.start("wayland-session");

    wl_display* display = wl_display_connect("wayland-session");
    ASSERT_TRUE(display);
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
      testing::internal::CaptureStderr();
      init_session_manager(record, *registry.value());
      for (int i = 0; i < 3; ++i) wl_display_roundtrip(display);
      std::string err = testing::internal::GetCapturedStderr();

      std::lock_guard<std::mutex> lock(server.mu);
      ASSERT_EQ(server.requests.size(), c.want ? 1u : 0u);
      if (!c.want) {
        EXPECT_EQ(record.session, nullptr);
      } else {
        EXPECT_EQ(server.requests[0].reason, c.want->reason);
        EXPECT_EQ(server.requests[0].id, c.want->id);
        // The compositor's new identifier is recorded at once, with the run still in progress.
        EXPECT_EQ(talvio::test::read_file(state.path() / "app" / "session.json"),
                  R"({"version":1,"session_id":"from-compositor","clean_exit":false,"pid":)" +
                      std::to_string(::getpid()) + "}");
        if (c.replaced) {
          EXPECT_TRUE(record.taken_over);
          EXPECT_FALSE(record.store);
          EXPECT_EQ(record.session, nullptr);
          EXPECT_EQ(server.session_requests, std::vector<std::string>{"destroy"});
          EXPECT_NE(err.find("fenra: session taken over by another instance"), std::string::npos);
        } else {
          EXPECT_NE(record.session, nullptr);
          EXPECT_TRUE(server.session_requests.empty());
        }
      }
      if (record.session) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(record.session));
    }
    wl_display_disconnect(display);
  }
}

// A compositor that offers surfaces, the xdg shell and session management, and writes down
// every request it gets as "interface.request args" in arrival order.
struct RecordingCompositor {
  wl_display* display = nullptr;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<bool> replace{false};
  std::mutex mu;
  std::vector<std::string> log;
  wl_resource* session = nullptr;

  static int dispatch(const void*, void* target, std::uint32_t, const wl_message* msg,
                      wl_argument* args) {
    auto* res = static_cast<wl_resource*>(target);
    auto* self = static_cast<RecordingCompositor*>(wl_resource_get_user_data(res));
    std::string line = std::string(wl_resource_get_class(res)) + "." + msg->name;
    int arg = 0;
    for (const char* c = msg->signature; *c; ++c) {
      if (*c == '?' || std::isdigit(static_cast<unsigned char>(*c))) continue;
      switch (*c) {
        case 'u':
          line += " " + std::to_string(args[arg].u);
          break;
        case 'i':
          line += " " + std::to_string(args[arg].i);
          break;
        case 's':
          line += std::string(" ") + (args[arg].s ? args[arg].s : "null");
          break;
        case 'h':
          close(args[arg].h);
          break;
        case 'n': {
          auto* child = wl_resource_create(wl_resource_get_client(res), msg->types[arg],
                                           wl_resource_get_version(res), args[arg].n);
          wl_resource_set_dispatcher(child, dispatch, nullptr, self, nullptr);
          if (msg->types[arg] == &xdg_session_v1_interface) self->session = child;
          break;
        }
        default:
          break;
      }
      ++arg;
    }
    {
      std::lock_guard<std::mutex> lock(self->mu);
      self->log.push_back(line);
    }
    if (std::strcmp(msg->name, "destroy") == 0 || std::strcmp(msg->name, "remove") == 0) {
      if (res == self->session) self->session = nullptr;
      wl_resource_destroy(res);
    }
    return 0;
  }

  static void bind(wl_client* client, void* data, std::uint32_t version, std::uint32_t id,
                   const wl_interface* iface) {
    auto* res = wl_resource_create(client, iface, static_cast<int>(version), id);
    wl_resource_set_dispatcher(res, dispatch, nullptr, data, nullptr);
  }

  void start(const std::string& socket) {
    display = wl_display_create();
    wl_global_create(display, &wl_compositor_interface, 4, this,
                     [](wl_client* c, void* d, std::uint32_t v, std::uint32_t id) {
                       bind(c, d, v, id, &wl_compositor_interface);
                     });
    wl_global_create(display, &xdg_wm_base_interface, 1, this,
                     [](wl_client* c, void* d, std::uint32_t v, std::uint32_t id) {
                       bind(c, d, v, id, &xdg_wm_base_interface);
                     });
    wl_global_create(display, &xdg_session_manager_v1_interface, 1, this,
                     [](wl_client* c, void* d, std::uint32_t v, std::uint32_t id) {
                       bind(c, d, v, id, &xdg_session_manager_v1_interface);
                     });
    wl_display_add_socket(display, socket.c_str());
    thread = std::thread([this] {
      wl_event_loop* loop = wl_display_get_event_loop(display);
      while (!stop) {
        wl_event_loop_dispatch(loop, 20);
        if (replace.exchange(false) && session) wl_resource_post_event(session, 2);
        wl_display_flush_clients(display);
      }
    });
  }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mu);
    return log;
  }
  ~RecordingCompositor() {
    stop = true;
    if (thread.joinable()) thread.join();
    // Clients still connected (their hang-up not yet read) go with their resources.
    if (display) wl_display_destroy_clients(display);
    if (display) wl_display_destroy(display);
  }
};

std::ptrdiff_t index_of(const std::vector<std::string>& log, const std::string& line) {
  auto it = std::find(log.begin(), log.end(), line);
  return it == log.end() ? -1 : it - log.begin();
}

TEST(SessionProtocol, TheMainWindowIsRegisteredBeforeItsFirstCommitAndLetGoWhenReplaced) {
  talvio::test::TempDir runtime("fenra-wl");
  talvio::test::ScopedEnv rt("XDG_RUNTIME_DIR", runtime.path().string());
  talvio::test::TempDir state("fenra-state");
  RecordingCompositor server;
  server.start("wayland-main-window");
  wl_display* display = wl_display_connect("wayland-main-window");
  ASSERT_TRUE(display);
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
    app.session.store = SessionStore::open_with("app", state.path().string(), std::nullopt);
    ASSERT_TRUE(app.session.store);
    init_session_manager(app.session, *registry.value());
    create_main_window(app, "Talvio Settings");
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);

    auto log = server.requests();
    const auto min_size = index_of(log, "xdg_toplevel.set_min_size 360 480");
    const auto restore = index_of(log, "xdg_session_v1.restore_toplevel main");
    const auto commit = index_of(log, "wl_surface.commit");
    EXPECT_GE(min_size, 0) << testing::PrintToString(log);
    ASSERT_GE(restore, 0) << testing::PrintToString(log);
    ASSERT_GE(commit, 0) << testing::PrintToString(log);
    EXPECT_LT(restore, commit) << testing::PrintToString(log);
    EXPECT_LT(min_size, commit) << testing::PrintToString(log);
    EXPECT_EQ(index_of(log, "xdg_session_v1.add_toplevel main"), -1);
    ASSERT_NE(app.session.toplevel_session, nullptr);

    // Another instance takes the session over: both session objects are let go.
    testing::internal::CaptureStderr();
    server.replace = true;
    for (int i = 0; i < 50 && !app.session.taken_over; ++i) wl_display_roundtrip(display);
    testing::internal::GetCapturedStderr();
    wl_display_roundtrip(display);
    ASSERT_TRUE(app.session.taken_over);
    EXPECT_EQ(app.session.toplevel_session, nullptr);
    EXPECT_EQ(app.session.session, nullptr);
    log = server.requests();
    const auto toplevel_gone = index_of(log, "xdg_toplevel_session_v1.destroy");
    const auto session_gone = index_of(log, "xdg_session_v1.destroy");
    EXPECT_GT(toplevel_gone, commit) << testing::PrintToString(log);
    EXPECT_GT(session_gone, commit) << testing::PrintToString(log);
    release_wayland_objects(app);
  }
  wl_display_disconnect(display);
}

}  // namespace
}  // namespace fenra
