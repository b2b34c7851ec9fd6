// Bluetooth through bluetoothctl: the readers of its listings (pure), and the listing, scan,
// pairing, disconnect, remove and power jobs against a fake bluetoothctl that records its
// arguments and answers with outputs in the real tool's form.

#include "system/bluetooth.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fenra/child_process.h"
#include "support/fake_tools.h"
#include "support/temp_env.h"
#include "tool_fixture.h"

namespace talvio {
namespace {

using test::FakeTools;
using test::tool_fixture;
using Calls = std::vector<std::vector<std::string>>;

// Addresses used as keys for the recorded answers the fake gives below.
constexpr const char* kHeadset = "5C:F3:70:8B:2C:11";
constexpr const char* kPhone = "48:74:12:A0:33:9E";
constexpr const char* kUnnamedPaired = "D0:03:4B:2A:61:7F";
constexpr const char* kMouse = "F4:4E:FD:10:92:0B";

// Reads a recorded bluetoothctl output from the fixture directory by file name.
std::string bt(std::string_view name) {
  return tool_fixture("bluetoothctl/" + std::string(name));
}

TEST(BluetoothAddress, OnlySixHexPairsPass) {
  struct Case {
    const char* address;
    bool valid;
  };
  // Only six colon-separated hex pairs pass, in either letter case: five pairs, a trailing colon,
  // dashes, a non-hex digit, option-like text, empty text, a second line and a leading blank are
  // all refused, so only a plain address can reach the tool's arguments or its dialogue.
  const Case cases[] = {
      {"5C:F3:70:8B:2C:11", true},
      {"5c:f3:70:8b:2c:11", true},
      {"5C:F3:70:8B:2C", false},
      {"5C:F3:70:8B:2C:11:", false},
      {"5C-F3-70-8B-2C-11", false},
      {"5C:F3:70:8B:2C:1G", false},
      {"--help", false},
      {"", false},
      {"5C:F3:70:8B:2C:11\nremove 48:74:12:A0:33:9E", false},
      {" 5C:F3:70:8B:2C:1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_bt_address(c.address), c.valid) << c.address;
}

TEST(BluetoothListing, AddressesComeFromDeviceLinesOnly) {
  EXPECT_EQ(collect_bt_addresses(bt("devices-paired.txt")),
            (std::set<std::string>{kHeadset, kUnnamedPaired}));
  // A line counts only if it starts with exactly "Device " and the address is followed by a blank,
  // so 02, 03 (indented), 04 (lower case) and the Controller line are skipped, while 05 passes
  // with nothing after the blank and 01's carriage return does not matter.
  EXPECT_EQ(collect_bt_addresses("Device AA:BB:CC:DD:EE:01 One\r\n"
                                 "Device AA:BB:CC:DD:EE:02\n"  // no blank after the address
                                 " Device AA:BB:CC:DD:EE:03 Indented\n"
                                 "device AA:BB:CC:DD:EE:04 Lower\n"
                                 "Controller 00:1A:7D:DA:71:13 phone [default]\n"
                                 "Device AA:BB:CC:DD:EE:05 "),
            (std::set<std::string>{"AA:BB:CC:DD:EE:01", "AA:BB:CC:DD:EE:05"}));
  EXPECT_TRUE(collect_bt_addresses("").empty());
}

TEST(BluetoothListing, IconIsTheFirstIconLineOfInfo) {
  EXPECT_EQ(bt_icon_from_info(bt("info-headset.txt")), "audio-headset");
  EXPECT_EQ(bt_icon_from_info(bt("info-phone.txt")), "phone");
  EXPECT_EQ(bt_icon_from_info(bt("info-no-icon.txt")), "");
  EXPECT_EQ(bt_icon_from_info(bt("info-not-available.txt")), "");
  // The value of the first Icon line is trimmed of blanks and the carriage return, and later Icon
  // lines are ignored.
  EXPECT_EQ(bt_icon_from_info("\t  Icon: input-mouse  \r\n\tIcon: phone\n"), "input-mouse");
  // The key must begin the line after indentation and be followed by a blank, so neither "NoIcon:"
  // nor "Icon:phone" yields an icon.
  EXPECT_EQ(bt_icon_from_info("\tNoIcon: x\n\tIcon:phone\n"), "");
}

// Either recorded success wording, pairing or bonding, counts; the failed dialogue and empty text
// do not.
TEST(BluetoothPairing, DialogueSucceedsOnPairingOrBonding) {
  EXPECT_TRUE(bt_pairing_succeeded(bt("pair-dialogue-success.txt")));
  EXPECT_TRUE(bt_pairing_succeeded(bt("pair-dialogue-bonded.txt")));
  EXPECT_FALSE(bt_pairing_succeeded(bt("pair-dialogue-failed.txt")));
  EXPECT_FALSE(bt_pairing_succeeded(""));
}

// A fake bluetoothctl answering the listing calls with the recorded outputs.
struct BluetoothTool : testing::Test {
  test::TempHome home;
  FakeTools tools;
  // Declared after tools because its initializer calls tools, and members are constructed in
  // declaration order.
  std::unique_ptr<test::ScopedEnv> path = tools.only_on_path();

  // The mouse's info query exits with status 1 and its not-available text, yet the mouse is still
  // listed, only without an icon; the scan answer is keyed on the exact --timeout 3 arguments.
  void answer_listings(const std::string& devices = bt("devices.txt")) {
    tools.install("bluetoothctl");
    tools.respond("bluetoothctl", {"devices"}, devices);
    tools.respond("bluetoothctl", {"devices", "Paired"}, bt("devices-paired.txt"));
    tools.respond("bluetoothctl", {"devices", "Connected"}, bt("devices-connected.txt"));
    tools.respond("bluetoothctl", {"info", kHeadset}, bt("info-headset.txt"));
    tools.respond("bluetoothctl", {"info", kPhone}, bt("info-phone.txt"));
    tools.respond("bluetoothctl", {"info", kUnnamedPaired}, bt("info-no-icon.txt"));
    tools.respond("bluetoothctl", {"info", kMouse}, bt("info-not-available.txt"), 1);
    tools.respond("bluetoothctl", {"--timeout", "3", "scan", "on"}, bt("scan-on.txt"));
  }

  static const std::vector<BtDevice>& expected_devices() {
    // Tool order is kept, and the unnamed paired device is named after its address with the colons
    // turned into dashes.
    static const std::vector<BtDevice> devices = {
        {kHeadset, "WH-1000XM4", "audio-headset", true, true},
        {kPhone, "Pixel 7", "phone", false, false},
        {kUnnamedPaired, "D0-03-4B-2A-61-7F", "", true, false},
        {kMouse, "MX Master 3", "", false, false},
    };
    return devices;
  }

  static Calls listing_calls() {
    // One query for each listing, then one info query per kept device in listing order; the scan
    // test expects this same sequence again after every scan pass.
    return {{"devices"},        {"devices", "Paired"}, {"devices", "Connected"},
            {"info", kHeadset}, {"info", kPhone},      {"info", kUnnamedPaired},
            {"info", kMouse}};
  }
};

TEST_F(BluetoothTool, ListingKeepsNamedAndPairedDevicesInToolOrder) {
  // The appended line names "--help" as an address; it fails the address check and is left out, so
  // the listing still equals the four expected devices.
  answer_listings(bt("devices.txt") + "Device --help Not an address\n");
  EXPECT_EQ(list_bt_devices(), expected_devices());
  // The unnamed stranger and the malformed address get no "info" query.
  EXPECT_EQ(tools.calls("bluetoothctl"), listing_calls());
}

TEST_F(BluetoothTool, ListingWithoutTheToolIsEmpty) {
  EXPECT_TRUE(list_bt_devices().empty());
  // Without the tool the power switch reports failure instead of success.
  EXPECT_FALSE(set_bluetooth_power(true));  // nothing taken
}

TEST_F(BluetoothTool, ScanListsAtOnceThenAfterEachOfFourDiscoveries) {
  answer_listings();
  std::vector<bool> finished;
  // The callback receives each fresh listing and whether it is the final one; only the fifth,
  // after the fourth scan, is marked last.
  scan_bt_devices([&](std::vector<BtDevice> devices, bool last) {
    EXPECT_EQ(devices, expected_devices());
    finished.push_back(last);
  });
  EXPECT_EQ(finished, (std::vector<bool>{false, false, false, false, true}));

  Calls expected = listing_calls();
  // Each of the four passes is a three-second scan followed by a full relisting, after the first
  // listing made at once.
  for (int pass = 0; pass < 4; ++pass) {
    expected.push_back({"--timeout", "3", "scan", "on"});
    const auto listing = listing_calls();
    expected.insert(expected.end(), listing.begin(), listing.end());
  }
  EXPECT_EQ(tools.calls("bluetoothctl"), expected);
}

TEST_F(BluetoothTool, SwitchesDisconnectsAndRemovesWithOneArgumentEach) {
  tools.install("bluetoothctl");
  EXPECT_TRUE(set_bluetooth_power(true));
  EXPECT_TRUE(set_bluetooth_power(false));
  bt_disconnect_worker(kHeadset);
  bt_remove_worker(kPhone);
  // The option-like text and the two-address string fail the address check and produce no call,
  // leaving only the four expected argument lists.
  bt_disconnect_worker("--help");
  bt_remove_worker(std::string(kPhone) + " " + kHeadset);
  EXPECT_EQ(
      tools.calls("bluetoothctl"),
      (Calls{{"power", "on"}, {"power", "off"}, {"disconnect", kHeadset}, {"remove", kPhone}}));
}

TEST_F(BluetoothTool, APairingDialogueThatSaysTooMuchIsCutOffAndCountsAsNotPaired) {
  // Megabytes of output, then the words of a successful pairing; only a reader that took it all
  // lets the tool get to the mark after them.
  test::write_file(tools.bin_dir() / "dialogue.out", bt("pair-dialogue-success.txt"));
  // Run with no arguments, as the pairing dialogue is, the script prints 8388608 zero bytes, then
  // the success text, and only once both writes have gone through does it create the all-read
  // marker and drain its input.
  tools.install_script("bluetoothctl",
                       "if [ \"$#\" -eq 0 ]; then\n"
                       "  /usr/bin/head -c 8388608 /dev/zero\n"
                       "  /usr/bin/cat \"$FAKE_DIR/dialogue.out\"\n"
                       "  : > \"$FAKE_DIR/all-read\"\n"
                       "  /usr/bin/cat > /dev/null\n"
                       "fi\n"
                       "exit 0\n");
  // The pause callback does nothing; the outcome is PairingFailed because the success words lie
  // beyond the point where reading stops.
  EXPECT_EQ(pair_bt_device(kPhone, true, [](std::chrono::milliseconds) {}),
            PairOutcome::PairingFailed);
  // The one call with an empty argument list is the dialogue itself; no trust or connect follows a
  // failed pairing.
  EXPECT_EQ(tools.calls("bluetoothctl"), Calls{{}});
  EXPECT_FALSE(std::filesystem::exists(tools.bin_dir() / "all-read"))
      << "the whole output was read";
  // No child process may still be running once the cut-off dialogue returns.
  EXPECT_EQ(fenra::running_tool_count(), 0u);
}

// What the fake's pairing dialogue and "connect" say, per call.
struct PairCase {
  const char* name;
  const char* address;
  bool need_pair;
  bool tool_present;
  const char* dialogue;               // fixture printed by the dialogue
  std::vector<const char*> connects;  // fixture per "connect" call, in order
  std::vector<int> connect_exits;     // exit status per "connect" call
  PairOutcome outcome;
  Calls calls;
  // The waits, in milliseconds, the job requests through its pause callback, in order.
  std::vector<int> pauses_ms;
  // Whether the test compares the commands the dialogue read, saved as dialogue.in.
  bool dialogue_input_checked;
};

// Lets gtest print a case by its name instead of a dump of its bytes.
void PrintTo(const PairCase& c, std::ostream* os) {
  *os << c.name;
}

class PairJob : public BluetoothTool, public testing::WithParamInterface<PairCase> {
 protected:
  // The dialogue reads our whole input, then answers; "connect" answers from the case's list.
  void install_fake(const PairCase& c) {
    // Writes the dialogue output and, for each connect call, its output and exit status into the
    // bin directory, which the script reads as FAKE_DIR.
    const auto dir = tools.bin_dir();
    // A null dialogue leaves an empty output file.
    test::write_file(dir / "dialogue.out", c.dialogue ? bt(c.dialogue) : "");
    for (size_t i = 0; i < c.connects.size(); ++i) {
      test::write_file(dir / ("connect" + std::to_string(i) + ".out"), bt(c.connects[i]));
      test::write_file(dir / ("connect" + std::to_string(i) + ".exit"),
                       std::to_string(c.connect_exits[i]));
    }
    // Each connect call counts the connected marker files already made to get its index k, adds
    // one more, then answers with the k-th fixture and exit status, so successive calls take the
    // case's lists in order.
    tools.install_script("bluetoothctl",
                         "if [ \"$#\" -eq 0 ]; then\n"
                         "  /bin/cat > \"$FAKE_DIR/dialogue.in\"\n"
                         "  /bin/cat \"$FAKE_DIR/dialogue.out\"\n"
                         "  exit 0\n"
                         "fi\n"
                         "if [ \"$1\" = connect ]; then\n"
                         "  k=$(/bin/ls \"$FAKE_DIR\" | /bin/grep -c '^connected')\n"
                         "  : > \"$FAKE_DIR/connected$k\"\n"
                         "  /bin/cat \"$FAKE_DIR/connect$k.out\"\n"
                         "  exit \"$(/bin/cat \"$FAKE_DIR/connect$k.exit\")\"\n"
                         "fi\n"
                         "exit 0\n");
  }
};

TEST_P(PairJob, PairsTrustsAndConnectsAsTheToolAnswers) {
  const auto& c = GetParam();
  // Without the tool no fake is installed, so the job finds nothing to run.
  if (c.tool_present) install_fake(c);
  std::vector<int> pauses;
  EXPECT_EQ(pair_bt_device(c.address, c.need_pair,
                           [&](std::chrono::milliseconds ms) {
                             pauses.push_back(static_cast<int>(ms.count()));
                           }),
            c.outcome);
  EXPECT_EQ(tools.calls("bluetoothctl"), c.calls);
  EXPECT_EQ(pauses, c.pauses_ms);
  if (c.dialogue_input_checked) {
    // The dialogue is fed scan on, pair with the address, scan off and quit, each on its own line.
    EXPECT_EQ(test::read_file(tools.bin_dir() / "dialogue.in"),
              "scan on\npair " + std::string(c.address) + "\nscan off\nquit\n");
  }
}

// From the cases: a dialogue, when pairing is needed, is followed by a 12000 ms pause whatever it
// says; a failed pairing stops there, a successful one goes on to trust and connect; a known
// device skips dialogue and trust; connect is tried at most twice with a 2000 ms pause between,
// and its exit status decides, not its text; no tool gives ConnectFailed with no calls, and a
// malformed address gives PairingFailed before any call or pause.
INSTANTIATE_TEST_SUITE_P(
    Dialogues, PairJob,
    testing::Values(PairCase{"paired_trusted_connected",
                             kPhone,
                             true,
                             true,
                             "pair-dialogue-success.txt",
                             {"connect-success.txt"},
                             {0},
                             PairOutcome::Connected,
                             Calls{{}, {"trust", kPhone}, {"connect", kPhone}},
                             {12000},
                             true},
                    PairCase{"bonded_counts_as_paired",
                             kPhone,
                             true,
                             true,
                             "pair-dialogue-bonded.txt",
                             {"connect-success.txt"},
                             {0},
                             PairOutcome::Connected,
                             Calls{{}, {"trust", kPhone}, {"connect", kPhone}},
                             {12000},
                             true},
                    PairCase{"pairing_refused",
                             kPhone,
                             true,
                             true,
                             "pair-dialogue-failed.txt",
                             {},
                             {},
                             PairOutcome::PairingFailed,
                             Calls{{}},
                             {12000},
                             true},
                    PairCase{"paired_but_connect_fails_twice",
                             kPhone,
                             true,
                             true,
                             "pair-dialogue-success.txt",
                             {"connect-failed.txt", "connect-failed.txt"},
                             {1, 1},
                             PairOutcome::ConnectFailed,
                             Calls{{}, {"trust", kPhone}, {"connect", kPhone}, {"connect", kPhone}},
                             {12000, 2000},
                             false},
                    PairCase{"known_device_connects_without_dialogue",
                             kHeadset,
                             false,
                             true,
                             nullptr,
                             {"connect-success.txt"},
                             {0},
                             PairOutcome::Connected,
                             Calls{{"connect", kHeadset}},
                             {},
                             false},
                    PairCase{"second_connect_attempt_succeeds",
                             kHeadset,
                             false,
                             true,
                             nullptr,
                             {"connect-failed.txt", "connect-success.txt"},
                             {1, 0},
                             PairOutcome::Connected,
                             Calls{{"connect", kHeadset}, {"connect", kHeadset}},
                             {2000},
                             false},
                    PairCase{"successful_text_with_failing_status_fails",
                             kHeadset,
                             false,
                             true,
                             nullptr,
                             {"connect-success.txt", "connect-success.txt"},
                             {1, 1},
                             PairOutcome::ConnectFailed,
                             Calls{{"connect", kHeadset}, {"connect", kHeadset}},
                             {2000},
                             false},
                    PairCase{"no_tool_to_pair_with",
                             kPhone,
                             true,
                             false,
                             nullptr,
                             {},
                             {},
                             PairOutcome::ConnectFailed,
                             Calls{},
                             {},
                             false},
                    PairCase{"malformed_address_is_refused",
                             "48:74:12:A0:33:9E\nremove 5C:F3:70:8B:2C:11",
                             true,
                             true,
                             "pair-dialogue-success.txt",
                             {"connect-success.txt"},
                             {0},
                             PairOutcome::PairingFailed,
                             Calls{},
                             {},
                             false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvio
