#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <string>
#include <thread>
#include <vector>

#include "run/accessibility_loop.h"
#include "app_state/app_data.h"
#include "run/run_loop.h"
#include "surfaces/render_frame.h"

namespace fenra {
namespace {

using namespace std::chrono_literals;

// Records the order of the operations the loop calls.
class CountingApp : public App {
 public:
  std::vector<std::string>* log;
  std::vector<Message> to_poll;
  explicit CountingApp(std::vector<std::string>* l) : log(l) {}
  std::string app_id() const override { return "test"; }
  std::optional<WindowConfig> window_config() const override { return std::nullopt; }
  void restore_state(const std::vector<std::uint8_t>&) override {}
  std::vector<std::uint8_t> save_state() const override { return {}; }
  void set_sender(MessageSender) override {}
  std::vector<Message> poll() override {
    log->push_back("poll");
    return std::exchange(to_poll, {});
  }
  void update(Message m) override { log->push_back("update " + *m.get<std::string>()); }
  Element view() const override {
    log->push_back("view");
    return {};
  }
  bool is_animating() const override { return false; }
  std::optional<std::string> take_focus_request() override {
    log->push_back("focus");
    return std::nullopt;
  }
};

struct Fixture {
  std::vector<std::string> log;
  AppData app;
  CountingApp* counting;
  Fixture() {
    auto a = std::make_unique<CountingApp>(&log);
    counting = a.get();
    app.app = std::move(a);
  }
};

TEST(LoopTurn, PollThenQueuedUpdatesThenFocusWithoutViewWhileNothingIsReady) {
  Fixture f;
  f.app.pending.push_back(Message::of(std::string("a")));
  f.counting->to_poll.push_back(Message::of(std::string("b")));
  after_dispatch(f.app);
  EXPECT_EQ(f.log, (std::vector<std::string>{"poll", "update a", "update b", "focus"}));
  EXPECT_TRUE(f.app.pending.empty());
  // Every applied message asks for everything to be redrawn.
  EXPECT_TRUE(f.app.surfaces.main.needs_redraw);
  EXPECT_TRUE(f.app.surfaces.main_dirty);
}

TEST(LoopTurn, AWakeWhosePollBringsNothingDrawsNoFrame) {
  // A shown window that has drawn its last frame: a finished background job that changed
  // nothing wakes the loop, and the turn neither updates, builds a view nor draws.
  Fixture f;
  f.app.surfaces.main.configured = true;
  f.app.surfaces.main.needs_redraw = false;
  f.app.surfaces.main_dirty = false;
  after_dispatch(f.app);
  EXPECT_EQ(f.log, (std::vector<std::string>{"poll", "focus"}));
  EXPECT_FALSE(f.app.surfaces.main.needs_redraw);
  EXPECT_FALSE(f.app.surfaces.main_dirty);
  EXPECT_EQ(f.app.surfaces.main.frame.frame_number, 0u);
}

TEST(LoopTurn, ViewIsBuiltOnceWhenTheMainSurfaceIsReadyAndDirty) {
  struct Case {
    bool configured, needs_redraw, frame_pending, main_dirty;
    std::uint64_t press_target;
    int views;
  };
  const Case cases[] = {
      {true, true, false, true, 0, 1},   // ready and dirty
      {true, true, false, false, 0, 0},  // ready but nothing asks for a new tree
      {true, true, false, false, 7, 1},  // a press in progress rebuilds
      {true, true, true, true, 0, 0},    // waiting for its frame callback
      {false, true, false, true, 0, 0},  // not configured yet
  };
  for (const auto& c : cases) {
    Fixture f;
    f.app.root = Element();  // the tree an earlier turn built
    f.app.surfaces.main.configured = c.configured;
    f.app.surfaces.main.needs_redraw = c.needs_redraw;
    f.app.surfaces.main.frame_pending = c.frame_pending;
    f.app.surfaces.main_dirty = c.main_dirty;
    f.app.surfaces.main.press.target = c.press_target;
    after_dispatch(f.app);
    int views = 0;
    for (auto& l : f.log) views += l == "view";
    EXPECT_EQ(views, c.views) << c.configured << c.needs_redraw << c.frame_pending << c.main_dirty;
    if (c.views) {
      EXPECT_FALSE(f.app.surfaces.main_dirty);
    }
  }
}

TEST(LoopTurn, MessagesQueuedDuringUpdatesWaitForTheNextTurn) {
  struct QueueingApp : CountingApp {
    AppData* app = nullptr;
    using CountingApp::CountingApp;
    void update(Message m) override {
      CountingApp::update(m);
      if (*m.get<std::string>() == "first")
        app->pending.push_back(Message::of(std::string("later")));
    }
  };
  std::vector<std::string> log;
  AppData app;
  auto a = std::make_unique<QueueingApp>(&log);
  a->app = &app;
  app.app = std::move(a);
  app.pending.push_back(Message::of(std::string("first")));
  after_dispatch(app);
  EXPECT_EQ(log, (std::vector<std::string>{"poll", "update first", "focus"}));
  log.clear();
  after_dispatch(app);
  EXPECT_EQ(log, (std::vector<std::string>{"poll", "update later", "focus"}));
}

TEST(LoopTurn, AMessageLeftQueuedAfterATurnLeavesNoWaitBeforeTheNext) {
  AppData app;
  const auto now = std::chrono::steady_clock::now();
  EXPECT_EQ(turn_timeout(app, now), std::nullopt);
  app.pending.push_back(Message::of(std::string("queued")));
  EXPECT_EQ(turn_timeout(app, now), std::chrono::nanoseconds(0));
}

// A screen reader's click arrives from the bridge's thread: the wake it causes carries the
// click out, and the same turn applies its message, as for a message sent from another thread,
// instead of leaving it queued until something else wakes the loop.
TEST(LoopTurn, AnAccessibilityClickIsAppliedInTheTurnItWakes) {
  Fixture f;
  auto loop = EventLoop::create();
  ASSERT_TRUE(loop);
  f.app.a11y = start_accessibility();
  ASSERT_TRUE(watch_accessibility_actions(f.app, *loop.value()));
  f.app.surfaces.main.width = 400;
  f.app.surfaces.main.height = 300;
  HitRegion row;
  row.interaction.kind = Interaction::ListItem{Message::of(std::string("open wifi"))};
  row.widget_index = 5;
  row.rect = {0, 0, 400, 50};
  f.app.surfaces.main.hit_regions.push_back(row);

  auto sink = f.app.a11y.sink;
  std::thread([sink] {
    sink->send({A11yAction::Click, a11y_node_id(0, A11yNodeKind::Widget, 5)});
  }).join();
  ASSERT_TRUE(loop.value()->dispatch(std::chrono::seconds(10)));
  after_dispatch(f.app);
  EXPECT_EQ(f.log, (std::vector<std::string>{"poll", "update open wifi", "focus"}));
  EXPECT_EQ(turn_timeout(f.app, std::chrono::steady_clock::now()), std::nullopt);
}

// The request waits for the widget to be drawn: the turn asks for one frame, and a turn that
// drew nothing new asks for none.
TEST(LoopTurn, FocusRequestForAMissingWidgetIsDeferredWithOneFrameAskedFor) {
  struct FocusApp : CountingApp {
    using CountingApp::CountingApp;
    std::optional<std::string> want = "wifi/password";
    std::optional<std::string> take_focus_request() override { return std::exchange(want, {}); }
  };
  std::vector<std::string> log;
  AppData app;
  app.app = std::make_unique<FocusApp>(&log);
  app.surfaces.main_dirty = false;
  app.surfaces.main.needs_redraw = false;
  after_dispatch(app);
  EXPECT_EQ(app.input.deferred_focus, "wifi/password");
  EXPECT_TRUE(app.surfaces.main_dirty);
  EXPECT_TRUE(app.surfaces.main.needs_redraw);

  app.surfaces.main_dirty = false;
  app.surfaces.main.needs_redraw = false;
  after_dispatch(app);
  EXPECT_EQ(app.input.deferred_focus, "wifi/password");
  EXPECT_FALSE(app.surfaces.main_dirty) << "a turn without a new frame asked for another";
  EXPECT_FALSE(app.surfaces.main.needs_redraw);
}

TEST(LoopTurn, TimeoutComesFromPressHoldAndTooltipDeadlines) {
  auto now = std::chrono::steady_clock::now();
  AppData app;
  EXPECT_EQ(turn_timeout(app, now), std::nullopt);
  app.surfaces.main.press.press_time = now - 100ms;
  EXPECT_EQ(turn_timeout(app, now), std::chrono::nanoseconds(400ms));
  app.own_overlays.pending_tooltip =
      Tooltip{"tip", SurfaceId::main(), now + 50ms, std::nullopt, {}};
  EXPECT_EQ(turn_timeout(app, now), std::chrono::nanoseconds(50ms));
  app.own_overlays.pending_tooltip->show_at = now - 1s;
  EXPECT_EQ(turn_timeout(app, now), std::chrono::nanoseconds(0));
}

// A frame whose swap failed reached nobody: no frame callback or other event is bound to wake
// the loop, so the loop comes back to the surface a frame later by itself.
TEST(LoopTurn, SurfaceWhoseFrameWasNotShownIsDrawnAgainAFrameLater) {
  auto now = std::chrono::steady_clock::now();
  bool reported = false;
  AppData app;
  app.surfaces.main.configured = true;
  app.surfaces.main.frame_pending = true;
  keep_unshown_frame_due(app.surfaces.main, reported, "EGL_BAD_SURFACE", [](std::string_view) {});
  const auto timeout = turn_timeout(app, now);
  ASSERT_TRUE(timeout) << "the loop would wait for an event that is not coming";
  EXPECT_GT(*timeout, std::chrono::nanoseconds(0)) << "a failing swap would spin a core";
  EXPECT_LE(*timeout, std::chrono::nanoseconds(20ms));
  // An earlier deadline still wins.
  app.own_overlays.pending_tooltip = Tooltip{"tip", SurfaceId::main(), now + 5ms, std::nullopt, {}};
  EXPECT_EQ(turn_timeout(app, now), std::chrono::nanoseconds(5ms));
  app.own_overlays.pending_tooltip.reset();
  // Drawn and shown, or no longer due: nothing to come back for.
  app.surfaces.main.frame_unshown = false;
  EXPECT_EQ(turn_timeout(app, now), std::nullopt);
}

TEST(LoopTurn, DispatchFailuresEndCleanlyOnlyForALostOrBrokenConnection) {
  auto lost = classify_dispatch_failure({EPIPE, "Broken pipe"}, EPIPE, std::nullopt, 0, 0);
  EXPECT_TRUE(lost.clean_exit);
  EXPECT_EQ(lost.line.rfind("fenra: wayland connection lost (", 0), 0u);
  EXPECT_EQ(lost.line.substr(lost.line.size() - 10), "); exiting");
  auto proto = classify_dispatch_failure({EPROTO, "Protocol error"}, EPROTO,
                                         std::string("xdg_surface"), 12, 3);
  EXPECT_TRUE(proto.clean_exit);
  EXPECT_EQ(proto.line.rfind("fenra: wayland protocol error — interface=xdg_surface object_id=12 "
                             "code=3: ",
                             0),
            0u);
  auto other = classify_dispatch_failure({EBADF, "Bad file descriptor"}, 0, std::nullopt, 0, 0);
  EXPECT_FALSE(other.clean_exit);
  EXPECT_EQ(other.line, "dispatch: Bad file descriptor");
}

TEST(LoopTurn, CallbackFailuresEndCleanlyOnlyWhenAHangUpIsAmongTheirCauses) {
  struct Case {
    int os_errno;
    const char* line;
    bool clean;
  };
  for (const auto& c : {Case{EPIPE, "fenra: wayland connection lost; exiting", true},
                        Case{ECONNRESET, "fenra: wayland connection lost; exiting", true},
                        Case{EBADF, "dispatch: writing the reply failed", false},
                        Case{0, "dispatch: writing the reply failed", false}}) {
    DispatchError e{c.os_errno, "writing the reply failed", true};
    auto out = classify_dispatch_failure(e, 0, std::nullopt, 0, 0);
    EXPECT_EQ(out.line, c.line) << c.os_errno;
    EXPECT_EQ(out.clean_exit, c.clean) << c.os_errno;
  }
}

TEST(LoopTurn, ASourceCallbackThatHitsABrokenPipeEndsTheLoopWithTheConnectionLostLine) {
  auto loop = EventLoop::create();
  ASSERT_TRUE(loop.ok());
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  auto src = (*loop)->add_fd(fds[0], []() -> SourceResult {
    return make_err(DispatchError{EPIPE, "flush: Broken pipe"});
  });
  ASSERT_TRUE(src.ok());
  std::vector<std::string> log;
  AppData app;
  app.app = std::make_unique<CountingApp>(&log);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(run_turns(app, **loop));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "fenra: wayland connection lost; exiting\n");
  EXPECT_TRUE(app.exit);
  EXPECT_TRUE(log.empty());  // the rest of that turn does not run
  close(fds[0]);
  close(fds[1]);
}

TEST(LoopTurn, AFatalDispatchFailureEndsTheTurnsAndLeavesTheEndToTheRun) {
  // Any other failure of a source is fatal: its line is printed and the loop stops without
  // ending the process itself, so that the run can stop the application's threads first.
  auto loop = EventLoop::create();
  ASSERT_TRUE(loop.ok());
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  auto src = (*loop)->add_fd(fds[0], []() -> SourceResult {
    return make_err(DispatchError{EBADF, "reading the channel failed"});
  });
  ASSERT_TRUE(src.ok());
  std::vector<std::string> log;
  AppData app;
  app.app = std::make_unique<CountingApp>(&log);
  testing::internal::CaptureStderr();
  const bool clean = run_turns(app, **loop);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(clean);
  EXPECT_EQ(err, "dispatch: reading the channel failed\n");
  EXPECT_TRUE(app.exit);
  EXPECT_TRUE(log.empty());  // the rest of that turn does not run
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace fenra
