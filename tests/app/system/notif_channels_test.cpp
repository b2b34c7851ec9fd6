// Notification channels against a mock notification daemon on a private session bus.

#include "system/notif_channels.h"

#include <gtest/gtest.h>

#include "support/bus_rig.h"
#include "support/temp_env.h"

namespace talvio {
namespace {

using test::Bus;
using test::BusRig;

// Each test gets a fresh temporary home and a bus rig with the mock notification object already
// exported on the session bus, so a test only has to add the methods it needs before calling the
// code under test.
class NotifDaemon : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the home and the rig's session bus exist when the
  // mock object is started.
  NotifDaemon() { rig.start_mock(notif::kService, notif::kPath, notif::kInterface, Bus::Session); }

  // The method body in `code` is Python run by the mock: it reads the call's arguments from `args`
  // and answers with whatever it assigns to `ret`; `in` and `out` are the D-Bus signatures.
  void add_method(const std::string& method, const std::string& in, const std::string& out,
                  const std::string& code) {
    rig.mock_add_method(Bus::Session, notif::kService, notif::kPath, notif::kInterface, method, in,
                        out, code);
  }

  // ListChannels answers from a table by application id; "broken" fails.
  void serve_channels(const std::string& apps_literal) {
    // The literal is pasted into the Python verbatim, so it must be a valid Python list of
    // strings.
    add_method("ListApps", "", "as", "ret = " + apps_literal);
    // The table covers the awkward shapes: a dictionary with no app_id, an integer "blocked", an
    // unknown "colour" key, a channel without a name and two channels sharing a name; 'broken'
    // answers with a D-Bus error instead.
    add_method("ListChannels", "s", "aa{sv}",
               "import dbus\n"
               "table = {\n"
               "  'zeta': [{'app_id': 'zeta', 'channel_id': 'z1', 'name': 'Alerts',"
               "            'blocked': True}],\n"
               "  'Alpha': [{'app_id': 'Alpha', 'channel_id': 'a2', 'name': 'News'},\n"
               "            {'app_id': 'Alpha', 'channel_id': 'a1', 'name': 'Calls',"
               "             'blocked': dbus.Int32(1), 'colour': 'red'}],\n"
               "  'beta': [{'app_id': 'beta', 'channel_id': 'first', 'name': 'Same'},\n"
               "           {'app_id': 'beta', 'channel_id': 'second', 'name': 'Same'},\n"
               "           {'app_id': 'beta', 'channel_id': 'unnamed', 'blocked': False}],\n"
               "  'anon': [{'channel_id': 'orphan', 'name': 'Orphan', 'blocked': True}],\n"
               "}\n"
               "if args[0] == 'broken':\n"
               "    raise dbus.exceptions.DBusException('unknown app',"
               " name='org.nelvar.Notifications.Error.UnknownApp')\n"
               "ret = table[args[0]]\n");
  }

  test::TempHome home;  // before the rig: the rig's session bus address wins
  // Declared after the home, so it is constructed later and its bus address overrides the one the
  // home sets.
  BusRig rig{BusRig::Options{false}};
};

// The daemon lists apps out of order and with a failing one in the middle; the failure drops only
// that app's channels.
TEST_F(NotifDaemon, ListsEveryAppsChannelsSortedByteWiseSkippingAFailedApp) {
  serve_channels("['zeta', 'broken', 'beta', 'Alpha', 'anon']");
  // The order follows app_id, then name, compared byte-wise and stably: "Alpha" precedes "beta"
  // since 'A' is below 'b', "Calls" precedes "News" although the daemon sent News first, and ""
  // precedes "Same".
  const std::vector<NotifChannel> expected = {
      {"", "orphan", "Orphan", true},   // no app_id in the dictionary: sorts first
      {"Alpha", "a1", "Calls", false},  // an integer "blocked" is not a flag
      {"Alpha", "a2", "News", false},    {"beta", "unnamed", "", false},
      {"beta", "first", "Same", false},  // equal keys keep the daemon's order
      {"beta", "second", "Same", false}, {"zeta", "z1", "Alerts", true},
  };
  EXPECT_EQ(list_notif_apps(), expected);
}

// ListChannels is served, but it must never be reached.
TEST_F(NotifDaemon, NoAppsOrAnUnexpectedAppListGivesNoChannels) {
  serve_channels("[]");
  // A string reply and an integer array are both wrong signatures for the app list and have to be
  // treated like an empty one.
  for (const auto& [out, code] : std::vector<std::pair<std::string, std::string>>{
           {"as", "ret = []"}, {"s", "ret = 'zeta'"}, {"ai", "ret = [1, 2]"}}) {
    SCOPED_TRACE(out);
    // Each pass redefines ListApps on the mock, so the later definition must be the one that
    // answers.
    add_method("ListApps", "", out, code);
    EXPECT_EQ(list_notif_apps(), std::vector<NotifChannel>{});
  }
}

// The mock accepts (app, channel, importance) and answers nothing; the calls are recorded in the
// order they were made.
TEST_F(NotifDaemon, BlockingSendsImportanceZeroAndUnblockingMinusOne) {
  add_method("SetChannelImportance", "ssi", "", "");
  EXPECT_TRUE(set_channel_importance("org.app", "alerts", true));
  EXPECT_TRUE(set_channel_importance("org.app", "news", false));
  const auto calls =
      rig.mock_method_calls(Bus::Session, notif::kService, notif::kPath, "SetChannelImportance");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0][0].get<std::string>(), "org.app");
  EXPECT_EQ(calls[0][1].get<std::string>(), "alerts");
  EXPECT_EQ(calls[0][2].get<std::int32_t>(), 0);
  EXPECT_EQ(calls[1][1].get<std::string>(), "news");
  EXPECT_EQ(calls[1][2].get<std::int32_t>(), -1);
}

// No fixture and no rig: neither function may throw; one returns an empty list, the other false.
TEST(NotifChannels, WithoutASessionBusNothingIsListedOrSent) {
  test::TempHome home;  // bus addresses point at sockets that do not exist
  EXPECT_EQ(list_notif_apps(), std::vector<NotifChannel>{});
  EXPECT_FALSE(set_channel_importance("org.app", "alerts", true));
}

}  // namespace
}  // namespace talvio
