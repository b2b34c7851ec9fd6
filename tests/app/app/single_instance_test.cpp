// The single-instance service over a private session bus: two instances in one process, each on
// its own connection, with a socket peer standing in for the compositor.

#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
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

TEST(SingleInstance, LaterStartsHandTheirPagesOverInOrderAndRaiseTheWindow) {
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  CompositorPeer compositor({"", "", ""});
  compositor.export_env();

  auto first = single_instance_acquire_on(rig.connect(Bus::Session), std::nullopt);
  ASSERT_TRUE(first.primary);
  ASSERT_TRUE(first.connection);
  EXPECT_TRUE(rig.name_has_owner(Bus::Session, SERVICE_NAME));

  State state = test::make_state();
  state.open_requests = first.requests;
  SentMessages sent;
  state.set_sender(sent.sender());

  for (const char* screen : {"wifi", "sound", "battery"}) {
    auto later = single_instance_acquire_on(rig.connect(Bus::Session), std::string(screen));
    EXPECT_FALSE(later.primary);
    EXPECT_FALSE(later.connection);
  }
  // Each Open woke the loop once; the poll hook turns the names into navigation, in order.
  EXPECT_EQ(sent.taken(), (std::vector<Msg>(3, Msg::Tick{})));
  auto msgs = poll(state);
  EXPECT_EQ(msgs, (std::vector<Msg>{Msg::Navigate{Page::Wifi}, Msg::Navigate{Page::Sound},
                                    Msg::Navigate{Page::Battery}}));
  for (auto& m : msgs) update(state, std::move(m));
  EXPECT_EQ(state.page, Page::Battery);
  EXPECT_EQ(compositor.finish(), std::vector<std::string>(3, RAISE));
}

TEST(SingleInstance, OpenBeforeTheLoopRunsIsKeptForTheFirstPoll) {
  test::TempHome home;
  BusRig rig(BusRig::Options{.system_bus = false});
  ::unsetenv("WAYLAND_DISPLAY");  // no compositor: only the raise is skipped

  auto first = single_instance_acquire_on(rig.connect(Bus::Session), std::nullopt);
  ASSERT_TRUE(first.primary);
  EXPECT_FALSE(single_instance_acquire_on(rig.connect(Bus::Session), "wifi").primary);
  EXPECT_FALSE(single_instance_acquire_on(rig.connect(Bus::Session), std::nullopt).primary);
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

// Far longer than any answer on the private bus takes, also on a busy machine: no verdict
// rests on it.
constexpr std::chrono::milliseconds kLimit{60000};

// How a running instance stood in for answers Open.
enum class Answer {
  Takes,                // queues the page: the start hands it over and ends
  RefusesThenLeaves,    // an error reply, then the name is given up (a run that is closing)
  LeavesWithoutAnswer,  // the connection goes with the call unanswered (a run that ended)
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
      if (answer_ == Answer::RefusesThenLeaves)
        call.createErrorReply(sdbus::Error("org.talvio.Settings.Error.Closing", "closing")).send();
      std::lock_guard lock(mutex_);
      screens_.push_back(screen);
    });
    object_->finishRegistration();
    thread_ = std::thread([this] { connection_->enterEventLoop(); });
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
    connection_->leaveEventLoop();
    thread_.join();
    if (answer_ != Answer::LeavesWithoutAnswer) connection_->releaseName(SERVICE_NAME);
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
    auto start = std::async(std::launch::async, [&rig] {
      return single_instance_acquire_on(rig.connect(Bus::Session), std::string("wifi"), kLimit);
    });
    EXPECT_EQ(running.screens(kLimit), std::vector<std::string>{"wifi"});
    if (c.answer != Answer::Takes) running.leave();
    auto later = start.get();
    EXPECT_EQ(later.primary, c.start_is_instance);
    EXPECT_EQ(static_cast<bool>(later.connection), c.start_is_instance);
    if (!c.start_is_instance || !later.primary) continue;
    // It owns the name and serves Open: the next start hands its page to it.
    EXPECT_FALSE(single_instance_acquire_on(rig.connect(Bus::Session), "sound", kLimit).primary);
    {
      std::lock_guard lock(later.requests->mutex);
      EXPECT_EQ(later.requests->screens, std::vector<std::string>{"sound"});
    }
    single_instance_release(later);
    EXPECT_FALSE(rig.name_has_owner(Bus::Session, SERVICE_NAME));
  }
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
