// The single-instance service over a private session bus: two instances in one process, each on
// its own connection, with a socket peer standing in for the compositor and a thread standing in
// for the running instance's loop, held or let go by the test.

#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "app/msg.h"
#include "app/page.h"
#include "app/poll.h"
#include "app/state.h"
#include "app/update.h"
#include "log_lines.h"
#include "state_fixture.h"
#include "support/bus_relay.h"
#include "support/bus_rig.h"
#include "support/compositor_peer.h"
#include "support/temp_env.h"

namespace talvio {
namespace {

using test::Bus;
using test::BusRig;
using test::CompositorPeer;

const std::string RAISE = R"({"action":"activate_app_id","app_id":"talvio-settings"})";

// Records what the service sends into the loop's channel.
struct SentMessages {
  std::mutex mutex;
  std::vector<Msg> msgs;
  fenra::MessageSender sender() {
    return fenra::MessageSender([this](fenra::Message m) {
      std::lock_guard lock(mutex);
      if (const Msg* msg = from_message(m)) msgs.push_back(*msg);
      return true;
    });
  }
  std::vector<Msg> taken() {
    std::lock_guard lock(mutex);
    return msgs;
  }
};

// A clock that stands still where the state's last sweep began: the poll hook starts no sweep,
// whose compositor request would come between the raises the stand-in compositor hears.
const Clock kSweepNeverDue{[] { return std::chrono::steady_clock::time_point{}; },
                           [] { return std::uint32_t{0}; }};

// Stands in for the toolkit's loop: it runs the poll hook on a thread of its own at once, as the
// loop's first turn does, then each time it is woken by what the service sends, and keeps what
// it returned. It is there once its first turn is over.
class LoopStandIn {
 public:
  explicit LoopStandIn(State& state) : state_(state) {
    state_.set_sender(fenra::MessageSender([this](fenra::Message m) {
      std::lock_guard lock(mutex_);
      if (const Msg* msg = from_message(m)) sent_.push_back(*msg);
      woken_.notify_all();
      return true;
    }));
    thread_ = std::thread([this] { turn(); });
    std::unique_lock lock(mutex_);
    woken_.wait(lock, [&] { return turned_; });
  }
  ~LoopStandIn() { stop(); }

  // Ends the loop; the state is the test's again.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    woken_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  // What the service sent, once the loop has stopped.
  const std::vector<Msg>& sent() const { return sent_; }
  // What the poll hook returned, in order, once the loop has stopped.
  const std::vector<Msg>& polled() const { return polled_; }

 private:
  void turn() {
    std::unique_lock lock(mutex_);
    for (std::size_t seen = 0;;) {
      if (turned_) woken_.wait(lock, [&] { return stopping_ || sent_.size() > seen; });
      if (stopping_) return;
      seen = sent_.size();
      // The service sends while it holds the mailbox, which the poll hook takes.
      lock.unlock();
      auto msgs = poll(state_, kSweepNeverDue);
      lock.lock();
      polled_.insert(polled_.end(), msgs.begin(), msgs.end());
      turned_ = true;
      woken_.notify_all();
    }
  }

  State& state_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool stopping_ = false;
  bool turned_ = false;
  std::vector<Msg> sent_, polled_;
  std::thread thread_;
};

// Far longer than any answer on the private bus takes, also on a busy machine: no verdict
// rests on it.
constexpr std::chrono::milliseconds kLimit{60000};

// Every wait of the hand-over long enough that none decides a verdict.
const InstanceTimes kPatient{.call = kLimit, .loop_take = kLimit, .hand_over = kLimit};

TEST(SingleInstance, LaterStartsHandTheirPagesOverInOrderAndRaiseTheWindow) {
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  CompositorPeer compositor({"", "", ""});
  compositor.export_env();

  auto first = single_instance_acquire_on(rig.connect(Bus::Session), std::nullopt, kPatient);
  ASSERT_TRUE(first.primary);
  ASSERT_TRUE(first.connection);
  EXPECT_TRUE(rig.name_has_owner(Bus::Session, SERVICE_NAME));

  State state = test::make_state();
  state.open_requests = first.requests;
  LoopStandIn loop(state);
  // Each start is answered once the loop has taken its page, so each ends after it.
  for (const char* screen : {"wifi", "sound", "battery"}) {
    auto later =
        single_instance_acquire_on(rig.connect(Bus::Session), std::string(screen), kPatient);
    EXPECT_FALSE(later.primary);
    EXPECT_FALSE(later.connection);
  }
  loop.stop();
  // Each Open woke the loop once; the poll hook turned the names into navigation, in order.
  EXPECT_EQ(loop.sent(), (std::vector<Msg>(3, Msg::Tick{})));
  EXPECT_EQ(loop.polled(), (std::vector<Msg>{Msg::Navigate{Page::Wifi}, Msg::Navigate{Page::Sound},
                                             Msg::Navigate{Page::Battery}}));
  EXPECT_EQ(compositor.finish(), std::vector<std::string>(3, RAISE));
  for (const auto& m : loop.polled()) update(state, Msg(m));
  EXPECT_EQ(state.page, Page::Battery);
}

// The running instance, with a window's loop that has run its first turn and is now busy with
// a long one: it reads nothing it is sent. Its Open answers busy after `loop_take`.
struct BusyInstance {
  BusyInstance(const BusRig& rig, std::chrono::milliseconds loop_take)
      : times{.call = kLimit, .loop_take = loop_take, .hand_over = kLimit},
        instance(single_instance_acquire_on(rig.connect(Bus::Session), std::nullopt, times)) {
    state.open_requests = instance.requests;
    EXPECT_TRUE(poll(state, kSweepNeverDue).empty());
    state.set_sender(held.sender());
  }
  InstanceTimes times;
  SentMessages held;  // goes after the service that sends to it
  SingleInstance instance;
  State state = test::make_state();
};

// Waits until the held loop has been woken `offers` times (once by each offer), or the start
// has ended; at most kLimit.
bool offered(SentMessages& held, std::size_t offers, std::future<SingleInstance>& start) {
  const auto end = std::chrono::steady_clock::now() + kLimit;
  while (std::chrono::steady_clock::now() < end) {
    if (held.taken().size() >= offers) return true;
    if (start.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready) return false;
  }
  return false;
}

TEST(SingleInstance, AStartIsToldItsPageIsTakenOnlyOnceTheLoopHasIt) {
  const struct {
    const char* name;
    bool window_closes;  // the loop takes the window's close before it comes to the page
  } kCases[] = {
      {"the loop comes to the page late", false},
      {"the window closes before the loop comes to the page", true},
  };
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  ::unsetenv("WAYLAND_DISPLAY");  // no compositor: only the raise is skipped
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A loop that has not taken the page within a short wait is answered busy; whenever the
    // loop does run, one of the offers finds it in time.
    BusyInstance busy(rig, std::chrono::milliseconds(50));
    ASSERT_TRUE(busy.instance.primary);
    auto& first = busy.instance;
    State& state = busy.state;
    SentMessages& held = busy.held;
    const InstanceTimes quick_loop = busy.times;
    auto start = std::async(std::launch::async, [&rig, quick_loop] {
      return single_instance_acquire_on(rig.connect(Bus::Session), std::string("wifi"), quick_loop);
    });
    // Told busy, the start offers its page again; it was never told the page was taken.
    ASSERT_TRUE(offered(held, 3, start));
    EXPECT_NE(start.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    if (!c.window_closes) {
      // The loop runs: it takes the page of the start's latest offer, and that start ends.
      LoopStandIn loop(state);
      auto later = start.get();
      loop.stop();
      EXPECT_FALSE(later.primary);
      EXPECT_EQ(loop.polled(), std::vector<Msg>{Msg::Navigate{Page::Wifi}});
    } else {
      state.loop_ended();
      EXPECT_TRUE(poll(state, kSweepNeverDue).empty());
      // Refused, the start waits for the closing run to give the name up, then runs as the
      // instance; nothing of it was taken here.
      single_instance_release(first);
      auto later = start.get();
      EXPECT_TRUE(later.primary);
      EXPECT_TRUE(later.connection);
      single_instance_release(later);
    }
    single_instance_release(first);
    EXPECT_FALSE(rig.name_has_owner(Bus::Session, SERVICE_NAME));
  }
}

TEST(SingleInstance, ServiceAnswersOnlyItsOneMethod) {
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  auto first = single_instance_acquire_on(rig.connect(Bus::Session), std::nullopt);
  ASSERT_TRUE(first.primary);

  auto client = rig.connect(Bus::Session);
  auto proxy = sdbus::createProxy(*client, SERVICE_NAME, SERVICE_PATH);
  std::string xml;
  proxy->callMethod("Introspect")
      .onInterface("org.freedesktop.DBus.Introspectable")
      .storeResultsTo(xml);
  EXPECT_NE(xml.find(R"(<interface name="org.talvio.Settings">)"), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"(<method name="Open">)"), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"(name="screen")"), std::string::npos) << xml;

  // A wrong argument or another method is refused and queues nothing.
  EXPECT_THROW(proxy->callMethod("Open").onInterface(SERVICE_INTERFACE).withArguments(42u),
               sdbus::Error);
  EXPECT_THROW(proxy->callMethod("Close").onInterface(SERVICE_INTERFACE), sdbus::Error);
  std::lock_guard lock(first.requests->mutex);
  EXPECT_TRUE(first.requests->waiting.empty());
}

// How a running instance stood in for answers Open.
enum class Answer {
  Takes,                // queues the page: the start hands it over and ends
  RefusesThenLeaves,    // an error reply, then the name is given up (a run that is closing)
  LeavesWithoutAnswer,  // the connection goes with the call unanswered (a run that ended)
  RefusesAndStays,      // an error reply, the name kept (a run still making its changes)
  Busy,                 // answers that its loop did not take the page in time, every time
  BusyThenSilent,       // so the first time; later calls are left unanswered (its loop stuck)
};

// Owns the name and serves Open on a thread of its own, answering as told.
class StandInInstance {
 public:
  StandInInstance(const BusRig& rig, Answer answer)
      : connection_(rig.connect(Bus::Session)), answer_(answer) {
    connection_->requestName(SERVICE_NAME);
    object_ = sdbus::createObject(*connection_, SERVICE_PATH);
    object_->registerMethod(SERVICE_INTERFACE, "Open", "s", "", [this](sdbus::MethodCall call) {
      std::string screen;
      call >> screen;
      if (answer_ == Answer::Takes) call.createReply().send();
      if (answer_ == Answer::RefusesThenLeaves || answer_ == Answer::RefusesAndStays)
        call.createErrorReply(sdbus::Error("org.talvio.Settings.Error.Closing", "closing")).send();
      std::lock_guard lock(mutex_);
      if (answer_ == Answer::Busy || (answer_ == Answer::BusyThenSilent && screens_.empty()))
        call.createErrorReply(sdbus::Error("org.talvio.Settings.Error.Busy", "busy")).send();
      screens_.push_back(screen);
      caller_ = call.getSender();
    });
    object_->finishRegistration();
    thread_ = std::thread([this] {
      try {
        connection_->enterEventLoop();
      } catch (const sdbus::Error&) {
        // The bus went.
      }
    });
  }
  ~StandInInstance() { leave(); }

  // The pages Open was called with, once it has been called; none after the limit.
  std::optional<std::vector<std::string>> screens(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      {
        std::lock_guard lock(mutex_);
        if (!screens_.empty()) return screens_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
  }

  // How many times Open has been called.
  std::size_t offers() {
    std::lock_guard lock(mutex_);
    return screens_.size();
  }

  // The unique name on the bus of the last start that called Open.
  std::string caller() {
    std::lock_guard lock(mutex_);
    return caller_;
  }

  // Stops serving and goes: the name is given up first, unless the call is left unanswered,
  // when it goes with the connection.
  void leave() {
    if (!connection_) return;
    try {
      connection_->leaveEventLoop();
    } catch (const sdbus::Error&) {
    }
    thread_.join();
    try {
      if (answer_ != Answer::LeavesWithoutAnswer) connection_->releaseName(SERVICE_NAME);
    } catch (const sdbus::Error&) {
      // The bus went: nothing is held.
    }
    object_.reset();
    connection_.reset();
  }

 private:
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IObject> object_;
  Answer answer_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> screens_;
  std::string caller_;
};

TEST(SingleInstance, AStartHandsItsPageOverOnlyToAnInstanceThatTakesIt) {
  // Longer than any bus call takes here, and far shorter than the wait for the instance.
  constexpr std::chrono::milliseconds kShortCall{500};
  const struct {
    const char* name;
    Answer answer;
    bool start_is_instance;
    bool goes_past_a_call = false;  // the instance goes only after a bus call's limit
  } kCases[] = {
      {"refused by a closing instance", Answer::RefusesThenLeaves, true},
      {"left unanswered by an instance that ended", Answer::LeavesWithoutAnswer, true},
      {"left unanswered for longer than a bus call by an instance that then ended",
       Answer::LeavesWithoutAnswer, true, true},
      {"taken", Answer::Takes, false},
  };
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  ::unsetenv("WAYLAND_DISPLAY");  // no compositor: only the raise is skipped
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StandInInstance running(rig, c.answer);
    const InstanceTimes times{
        .call = c.goes_past_a_call ? kShortCall : kLimit, .loop_take = kLimit, .hand_over = kLimit};
    auto start = std::async(std::launch::async, [&rig, times] {
      return single_instance_acquire_on(rig.connect(Bus::Session), std::string("wifi"), times);
    });
    EXPECT_EQ(running.screens(kLimit), std::vector<std::string>{"wifi"});
    if (c.goes_past_a_call) {
      // A paused or loaded instance answers late: the start keeps waiting on it.
      EXPECT_NE(start.wait_for(3 * kShortCall), std::future_status::ready);
    }
    if (c.answer != Answer::Takes) running.leave();
    auto later = start.get();
    EXPECT_EQ(later.primary, c.start_is_instance);
    EXPECT_EQ(static_cast<bool>(later.connection), c.start_is_instance);
    if (!c.start_is_instance || !later.primary) continue;
    // It owns the name and serves Open: the next start hands its page to its loop.
    State state = test::make_state();
    state.open_requests = later.requests;
    LoopStandIn loop(state);
    EXPECT_FALSE(single_instance_acquire_on(rig.connect(Bus::Session), "sound", kPatient).primary);
    loop.stop();
    EXPECT_EQ(loop.polled(), std::vector<Msg>{Msg::Navigate{Page::Sound}});
    single_instance_release(later);
    EXPECT_FALSE(rig.name_has_owner(Bus::Session, SERVICE_NAME));
  }
}

TEST(SingleInstance, AStartGivesTheHandOverUpAtItsLimitAsTheInstanceAnswered) {
  const struct {
    const char* name;
    Answer answer;
    bool start_is_instance;
    const char* line;
  } kCases[] = {
      // That window has gone: the user gets a window of this start.
      {"a closing instance keeps the name", Answer::RefusesAndStays, true,
       "the closing instance kept the program's name"},
      // That window is still there: one window per session.
      {"a running instance is busy every time", Answer::Busy, false,
       "the running instance was busy"},
      // It answered: the call that runs into the end of the wait does not make it silent.
      {"a running instance is busy, then does not answer", Answer::BusyThenSilent, false,
       "the running instance was busy"},
  };
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  ::unsetenv("WAYLAND_DISPLAY");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StandInInstance running(rig, c.answer);
    test::LogLines log;
    const auto later = single_instance_acquire_on(
        rig.connect(Bus::Session), std::string("wifi"),
        {.call = kLimit, .loop_take = kLimit, .hand_over = std::chrono::milliseconds(300)});
    EXPECT_EQ(later.primary, c.start_is_instance);
    // Without the service: the name is the other instance's.
    EXPECT_FALSE(later.connection);
    EXPECT_EQ(log.count(c.line), 1u) << log.text();
    running.leave();
  }
}

TEST(SingleInstance, AStartWhileTheSessionBusHangsRunsWithoutTheServiceAfterItsLimit) {
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  test::ScopedEnv bus_address("DBUS_SESSION_BUS_ADDRESS", rig.address(Bus::Session));
  rig.freeze_bus(Bus::Session);
  test::LogLines log;
  auto start = std::async(std::launch::async, [] {
    return single_instance_acquire("wifi", {.handshake = std::chrono::milliseconds(300)});
  });
  const bool ended = start.wait_for(kLimit) == std::future_status::ready;
  rig.thaw_bus(Bus::Session);
  ASSERT_TRUE(ended) << "the start waited on the bus past its limit";
  auto alone = start.get();
  EXPECT_TRUE(alone.primary);
  EXPECT_FALSE(alone.connection);
  EXPECT_EQ(log.count("the session bus did not let this start in"), 1u) << log.text();
}

// The names in the mailbox now, in order.
std::vector<std::string> waiting_now(OpenRequests& requests) {
  std::lock_guard lock(requests.mutex);
  std::vector<std::string> screens;
  for (const auto& w : requests.waiting) screens.push_back(w.screen);
  return screens;
}

// Waits until the mailbox holds `screens`, at most kLimit.
bool waiting_in(OpenRequests& requests, const std::vector<std::string>& screens) {
  const auto end = std::chrono::steady_clock::now() + kLimit;
  while (std::chrono::steady_clock::now() < end) {
    if (waiting_now(requests) == screens) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(SingleInstance, AStartAskingAsTheWindowClosesIsRefusedAndRunsAsTheInstanceOnceTheNameIsFree) {
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  ::unsetenv("WAYLAND_DISPLAY");
  auto first = single_instance_acquire_on(rig.connect(Bus::Session), std::nullopt, kPatient);
  ASSERT_TRUE(first.primary);
  State state = test::make_state();
  state.open_requests = first.requests;
  // A loop past its first turn that has not come to its next poll yet.
  EXPECT_TRUE(poll(state, kSweepNeverDue).empty());
  SentMessages sent;
  state.set_sender(sent.sender());

  auto start = std::async(std::launch::async, [&rig] {
    return single_instance_acquire_on(rig.connect(Bus::Session), std::string("wifi"), kPatient);
  });
  // The page is in, its start waits for the loop to take it; the loop takes the close first.
  ASSERT_TRUE(waiting_in(*first.requests, {"wifi"}));
  state.loop_ended();
  EXPECT_TRUE(poll(state).empty());
  // The closing run keeps the name while it makes its changes: the start waits for it.
  EXPECT_NE(start.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  single_instance_release(first);
  auto later = start.get();
  EXPECT_TRUE(later.primary);
  EXPECT_TRUE(later.connection);
  EXPECT_TRUE(rig.name_has_owner(Bus::Session, SERVICE_NAME));
  single_instance_release(later);
  EXPECT_FALSE(rig.name_has_owner(Bus::Session, SERVICE_NAME));
}

TEST(SingleInstance, AStartWhoseBusGoesWhileItWaitsForTheNameRunsWithoutTheService) {
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  ::unsetenv("WAYLAND_DISPLAY");
  StandInInstance running(rig, Answer::RefusesAndStays);
  auto start = std::async(std::launch::async, [&rig] {
    return single_instance_acquire_on(rig.connect(Bus::Session), std::string("wifi"), kPatient);
  });
  ASSERT_EQ(running.screens(kLimit), std::vector<std::string>{"wifi"});
  rig.kill_bus(Bus::Session);
  auto later = start.get();
  EXPECT_TRUE(later.primary);
  EXPECT_FALSE(later.connection);
  ASSERT_TRUE(later.requests);
  running.leave();
}

TEST(SingleInstance, WithoutASessionBusTheProcessRunsAlone) {
  auto alone = single_instance_acquire_on(nullptr, "wifi");
  EXPECT_TRUE(alone.primary);
  EXPECT_FALSE(alone.connection);
  ASSERT_TRUE(alone.requests);
  EXPECT_TRUE(alone.requests->waiting.empty());

  test::TempHome home;  // points the session bus at a socket that does not exist
  auto unreachable = single_instance_acquire("wifi");
  EXPECT_TRUE(unreachable.primary);
  EXPECT_FALSE(unreachable.connection);
}

// The pages navigation messages go to, by name.
std::vector<std::string> pages_of(const std::vector<Msg>& msgs) {
  std::vector<std::string> pages;
  for (const Msg& m : msgs) {
    if (const auto* to = std::get_if<Msg::Navigate>(&m.value))
      pages.emplace_back(page_id(to->page));
  }
  return pages;
}

TEST(SingleInstance, TheLastStartsPageIsShownWhereverABusyLoopComesBack) {
  // Three starts ask for wifi, sound and battery, in this order, while the window's loop is
  // busy: each is answered busy and offers its page again. The loop comes back while one of
  // them offers it.
  const char* const kBackDuring[] = {"wifi", "sound", "battery"};
  const std::vector<std::string> kScreens = {"wifi", "sound", "battery"};
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  ::unsetenv("WAYLAND_DISPLAY");
  for (const char* back_during : kBackDuring) {
    SCOPED_TRACE(back_during);
    // Long enough that the loop, once let go, takes the page offered then; short enough that
    // the three starts offer theirs in turn meanwhile.
    BusyInstance busy(rig, std::chrono::milliseconds(500));
    ASSERT_TRUE(busy.instance.primary);
    auto& first = busy.instance;
    State& state = busy.state;

    std::vector<std::future<SingleInstance>> starts;
    for (const auto& screen : kScreens) {
      starts.push_back(std::async(std::launch::async, [&rig, screen] {
        return single_instance_acquire_on(rig.connect(Bus::Session), screen, kPatient);
      }));
      // Each start asks once the one before it has asked.
      const auto end = std::chrono::steady_clock::now() + kLimit;
      for (;;) {
        {
          std::lock_guard lock(first.requests->mutex);
          if (first.requests->issued == starts.size()) break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), end) << screen << " never asked";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    // The loop is let go during an offer of the chosen page.
    std::vector<std::string> shown;  // the pages the loop went to, in order
    while (shown.empty()) {
      ASSERT_TRUE(waiting_in(*first.requests, {back_during}));
      shown = pages_of(poll(state, kSweepNeverDue));
    }
    EXPECT_EQ(shown, std::vector<std::string>{back_during});
    LoopStandIn loop(state);
    for (auto& start : starts) EXPECT_FALSE(start.get().primary);
    loop.stop();
    for (auto& page : pages_of(loop.polled())) shown.push_back(page);
    // The pages shown come in the order the starts asked, and the last start's page last.
    std::vector<std::string> in_order;
    for (const auto& screen : kScreens) {
      if (std::find(shown.begin(), shown.end(), screen) != shown.end()) in_order.push_back(screen);
    }
    EXPECT_EQ(shown, in_order);
    EXPECT_EQ(shown.back(), "battery");
    single_instance_release(first);
  }
}

TEST(SingleInstance, APageAskedForWhileTheInstanceStartsIsKeptForItsFirstTurn) {
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  ::unsetenv("WAYLAND_DISPLAY");
  // The running instance's start-up lasts longer than the new start's whole hand-over.
  const InstanceTimes short_hand_over{.call = kLimit,
                                      .loop_take = std::chrono::milliseconds(50),
                                      .hand_over = std::chrono::milliseconds(300)};
  auto first = single_instance_acquire_on(rig.connect(Bus::Session), std::nullopt, short_hand_over);
  ASSERT_TRUE(first.primary);
  test::LogLines log;
  const auto later =
      single_instance_acquire_on(rig.connect(Bus::Session), std::string("wifi"), short_hand_over);
  // Never told its page is shown, the start gives up at its limit with its one line, and leaves
  // the window to the instance.
  EXPECT_FALSE(later.primary);
  EXPECT_EQ(log.count("the running instance was busy"), 1u) << log.text();
  // The start-up ends: the loop's first turn takes the page all the same.
  State state = test::make_state();
  state.open_requests = first.requests;
  EXPECT_EQ(poll(state, kSweepNeverDue), std::vector<Msg>{Msg::Navigate{Page::Wifi}});
  single_instance_release(first);
}

TEST(SingleInstance, AStartAtARunThatEndsBeforeItsFirstTurnRunsAsTheInstanceOnItsPage) {
  const struct {
    const char* name;
    bool fails_at_init;  // the run gives the name up as its start-up failed; else it dies
  } kCases[] = {
      {"the window's start-up fails", true},
      {"the process dies", false},
  };
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  ::unsetenv("WAYLAND_DISPLAY");
  const InstanceTimes times{
      .call = kLimit, .loop_take = std::chrono::milliseconds(50), .hand_over = kLimit};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto first = single_instance_acquire_on(rig.connect(Bus::Session), std::nullopt, times);
    ASSERT_TRUE(first.primary);
    auto start = std::async(std::launch::async, [&rig, times] {
      return single_instance_acquire_on(rig.connect(Bus::Session), std::string("wifi"), times);
    });
    // The start offers its page while the run has not turned its loop yet, and keeps waiting.
    ASSERT_TRUE(waiting_in(*first.requests, {"wifi"}));
    EXPECT_NE(start.wait_for(std::chrono::milliseconds(200)), std::future_status::ready);
    if (c.fails_at_init) {
      single_instance_release(first);
    } else {
      // Gone without a word: the bus drops its name with its connection.
      first.loop.stop();
      first.object.reset();
      first.connection.reset();
    }
    auto later = start.get();
    EXPECT_TRUE(later.primary);
    ASSERT_TRUE(later.connection);
    EXPECT_EQ(rig.call_get<std::string>(Bus::Session, "org.freedesktop.DBus",
                                        "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "GetNameOwner", std::string(SERVICE_NAME)),
              later.connection->getUniqueName());
    single_instance_release(later);
  }
}

TEST(SingleInstance, AStartFollowsAClosingWindowOnABusThatDoesNotTellOfItsGoing) {
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  ::unsetenv("WAYLAND_DISPLAY");
  // The bus never answers the start's match on the name's owner; it answers every other call.
  test::BusRelay relay(rig.address(Bus::Session), {.leave_unanswered = "AddMatch"});
  // Long enough that no answered call runs out of it on a busy machine; the match does.
  constexpr std::chrono::milliseconds kCall{3000};
  for (const bool owner_leaves : {true, false}) {
    SCOPED_TRACE(owner_leaves ? "the closing window gives the name up" : "it keeps the name");
    StandInInstance running(rig, Answer::RefusesAndStays);
    test::LogLines log;
    const InstanceTimes times{.call = kCall,
                              .loop_take = kLimit,
                              .hand_over = owner_leaves ? kLimit : kCall + std::chrono::seconds(2)};
    const auto begun = std::chrono::steady_clock::now();
    auto start = std::async(std::launch::async, [&relay, times] {
      return single_instance_acquire_on(
          sdbus::createSessionBusConnectionWithAddress(relay.address()), std::string("wifi"),
          times);
    });
    if (owner_leaves) {
      // Past the unanswered match, refused, the start asks again: it still waits for the name.
      const auto end = std::chrono::steady_clock::now() + kLimit;
      while (running.offers() < 2 &&
             start.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
             std::chrono::steady_clock::now() < end) {
      }
      EXPECT_NE(start.wait_for(std::chrono::seconds(0)), std::future_status::ready);
      running.leave();
      auto later = start.get();
      EXPECT_TRUE(later.primary);
      ASSERT_TRUE(later.connection);
      EXPECT_TRUE(rig.name_has_owner(Bus::Session, SERVICE_NAME));
      single_instance_release(later);
      EXPECT_EQ(log.count("running without the single-instance service"), 0u) << log.text();
      // The name is given up without waiting for the bus: the next case's window waits for it.
      const auto given_up = std::chrono::steady_clock::now() + kLimit;
      while (rig.name_has_owner(Bus::Session, SERVICE_NAME) &&
             std::chrono::steady_clock::now() < given_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
      auto later = start.get();
      const auto waited = std::chrono::steady_clock::now() - begun;
      EXPECT_TRUE(later.primary);
      EXPECT_FALSE(later.connection);
      EXPECT_GE(running.offers(), 2u);
      // The line names the time the start waited, at least the hand-over.
      const std::string line = log.text();
      const std::string kept = "the closing instance kept the program's name for ";
      const auto at = line.find(kept);
      ASSERT_NE(at, std::string::npos) << line;
      const long ms = std::stol(line.substr(at + kept.size()));
      EXPECT_GE(ms, times.hand_over.count()) << line;
      EXPECT_LE(ms, std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()) << line;
    }
  }
}

TEST(SingleInstance, AStartWaitingForTheNameAnswersAnOpenSentToItAtOnce) {
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  ::unsetenv("WAYLAND_DISPLAY");
  // A closing instance keeps the name: the start waits for it. Were the start to serve Open
  // meanwhile, a call would wait for a loop it does not have.
  StandInInstance running(rig, Answer::RefusesAndStays);
  const InstanceTimes times{
      .call = kLimit, .loop_take = std::chrono::minutes(10), .hand_over = kLimit};
  auto start = std::async(std::launch::async, [&rig, times] {
    return single_instance_acquire_on(rig.connect(Bus::Session), std::string("wifi"), times);
  });
  ASSERT_EQ(running.screens(kLimit), std::vector<std::string>{"wifi"});
  auto peer = rig.connect(Bus::Session);
  auto waiting_start = sdbus::createProxy(*peer, running.caller(), SERVICE_PATH);
  try {
    waiting_start->callMethod("Open")
        .onInterface(SERVICE_INTERFACE)
        .withTimeout(kLimit)
        .withArguments(std::string("sound"));
    ADD_FAILURE() << "a start that is not the instance took a page";
  } catch (const sdbus::Error& e) {
    EXPECT_FALSE(is_no_reply(e)) << e.getName() << ": " << e.getMessage();
  }
  // The instance goes: the start owns the name, and only now serves Open.
  running.leave();
  auto later = start.get();
  EXPECT_TRUE(later.primary);
  ASSERT_TRUE(later.connection);
  EXPECT_TRUE(waiting_now(*later.requests).empty());
  single_instance_release(later);
}

}  // namespace
}  // namespace talvio
