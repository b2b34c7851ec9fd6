// The single-instance service over a private session bus: two instances in one process, each on
// its own connection, with a socket peer standing in for the compositor.

#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "app/msg.h"
#include "app/poll.h"
#include "app/state.h"
#include "app/update.h"
#include "state_fixture.h"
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

// Stands in for the toolkit's loop: woken by what the service sends, it runs the poll hook on a
// thread of its own, as the loop thread does, and keeps what it returned.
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
      woken_.wait(lock, [&] { return stopping_ || sent_.size() > seen; });
      if (stopping_) return;
      seen = sent_.size();
      // The service sends while it holds the mailbox, which the poll hook takes.
      lock.unlock();
      auto msgs = poll(state_, kSweepNeverDue);
      lock.lock();
      polled_.insert(polled_.end(), msgs.begin(), msgs.end());
    }
  }

  State& state_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool stopping_ = false;
  std::vector<Msg> sent_, polled_;
  std::thread thread_;
};

// Far longer than any answer on the private bus takes, also on a busy machine: no verdict
// rests on it.
constexpr std::chrono::milliseconds kLimit{60000};

// Every wait of the hand-over long enough that none decides a verdict.
const InstanceTimes kPatient{.call = kLimit, .loop_take = kLimit, .closing = kLimit};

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

TEST(SingleInstance, OpenBeforeTheLoopRunsIsKeptForTheFirstPoll) {
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  ::unsetenv("WAYLAND_DISPLAY");  // no compositor: only the raise is skipped

  // A loop still starting does not keep a start waiting: the page waits for it instead.
  const InstanceTimes times{.call = kLimit, .loop_take = std::chrono::milliseconds(0)};
  auto first = single_instance_acquire_on(rig.connect(Bus::Session), std::nullopt, times);
  ASSERT_TRUE(first.primary);
  EXPECT_FALSE(single_instance_acquire_on(rig.connect(Bus::Session), "wifi", times).primary);
  EXPECT_FALSE(single_instance_acquire_on(rig.connect(Bus::Session), std::nullopt, times).primary);
  {
    std::lock_guard lock(first.requests->mutex);
    EXPECT_EQ(first.requests->screens, (std::vector<std::string>{"wifi", ""}));
  }
  State state = test::make_state();
  state.open_requests = first.requests;
  SentMessages sent;
  state.set_sender(sent.sender());
  // The empty name (a start without a page) opens nothing.
  EXPECT_EQ(poll(state), std::vector<Msg>{Msg::Navigate{Page::Wifi}});
  EXPECT_TRUE(sent.taken().empty());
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
  EXPECT_TRUE(first.requests->screens.empty());
}

// How a running instance stood in for answers Open.
enum class Answer {
  Takes,                // queues the page: the start hands it over and ends
  RefusesThenLeaves,    // an error reply, then the name is given up (a run that is closing)
  LeavesWithoutAnswer,  // the connection goes with the call unanswered (a run that ended)
  RefusesAndStays,      // an error reply, the name kept (a run still making its changes)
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
      screens_.push_back(screen);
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
};

TEST(SingleInstance, AStartHandsItsPageOverOnlyToAnInstanceThatTakesIt) {
  const struct {
    const char* name;
    Answer answer;
    bool start_is_instance;
  } kCases[] = {
      {"refused by a closing instance", Answer::RefusesThenLeaves, true},
      {"left unanswered by an instance that ended", Answer::LeavesWithoutAnswer, true},
      {"taken", Answer::Takes, false},
  };
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  ::unsetenv("WAYLAND_DISPLAY");  // no compositor: only the raise is skipped
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StandInInstance running(rig, c.answer);
    // Once the instance, no loop takes its pages: the next start's page waits in its mailbox.
    auto start = std::async(std::launch::async, [&rig] {
      return single_instance_acquire_on(rig.connect(Bus::Session), std::string("wifi"),
                                        {.call = kLimit, .loop_take = {}, .closing = kLimit});
    });
    EXPECT_EQ(running.screens(kLimit), std::vector<std::string>{"wifi"});
    if (c.answer != Answer::Takes) running.leave();
    auto later = start.get();
    EXPECT_EQ(later.primary, c.start_is_instance);
    EXPECT_EQ(static_cast<bool>(later.connection), c.start_is_instance);
    if (!c.start_is_instance || !later.primary) continue;
    // It owns the name and serves Open: the next start hands its page to it.
    EXPECT_FALSE(single_instance_acquire_on(rig.connect(Bus::Session), "sound", kPatient).primary);
    {
      std::lock_guard lock(later.requests->mutex);
      EXPECT_EQ(later.requests->screens, std::vector<std::string>{"sound"});
    }
    single_instance_release(later);
    EXPECT_FALSE(rig.name_has_owner(Bus::Session, SERVICE_NAME));
  }
}

// Waits until the mailbox holds `screens`, at most kLimit.
bool waiting_in(OpenRequests& requests, const std::vector<std::string>& screens) {
  const auto end = std::chrono::steady_clock::now() + kLimit;
  while (std::chrono::steady_clock::now() < end) {
    {
      std::lock_guard lock(requests.mutex);
      if (requests.screens == screens) return true;
    }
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
  SentMessages sent;  // a loop that has not come to its poll yet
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
  EXPECT_TRUE(alone.requests->screens.empty());

  test::TempHome home;  // points the session bus at a socket that does not exist
  auto unreachable = single_instance_acquire("wifi");
  EXPECT_TRUE(unreachable.primary);
  EXPECT_FALSE(unreachable.connection);
}

}  // namespace
}  // namespace talvio
