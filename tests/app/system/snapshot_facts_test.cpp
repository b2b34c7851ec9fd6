/*
 * Checks the parsers that turn a tool's printed output, or a reading from a service, into one fact
 * of the system snapshot. Each test feeds fixed text or numbers straight to a parser and compares
 * the result, with no process or bus involved. The modem cases form a parameterised suite named
 * case by case; the rest loop over inline tables or simply list their checks. Together they pin
 * down the edge cases: absent, empty, repeated or non-finite input, and the rounding and clamping
 * of battery figures.
 */
#include "system/snapshot_facts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace talvio {
namespace {

// `output` is one mmcli key-value dump; nullopt means the key must not be found at all.
struct ModemCase {
  const char* name;
  std::string output;
  std::optional<std::string> imei;
  std::optional<std::string> operator_name;
};

// Lets googletest print a failing case by its name rather than as raw bytes.
void PrintTo(const ModemCase& c, std::ostream* os) {
  *os << c.name;
}

class ModemFields : public testing::TestWithParam<ModemCase> {};

// The same dump is queried for two keys, so one key's line must never leak into the other's
// result.
TEST_P(ModemFields, ReadsImeiAndOperatorOfModemZero) {
  const ModemCase& c = GetParam();
  EXPECT_EQ(modem_field(c.output, "modem.3gpp.imei"), c.imei);
  EXPECT_EQ(modem_field(c.output, "modem.3gpp.operator-name"), c.operator_name);
}

// The key has to start its line; padding before the separator and a run of separators are both
// skipped, an empty value stays "", and the first matching line wins. The last argument names each
// generated test after its case.
INSTANTIATE_TEST_SUITE_P(
    MmcliOutputs, ModemFields,
    testing::Values(
        ModemCase{"BareSeparator", "modem.3gpp.imei : 356938035643809\n", "356938035643809",
                  std::nullopt},
        ModemCase{"PaddedKeyColumn",
                  "modem.generic.model                          : QUECTEL EG25\n"
                  "modem.3gpp.imei                              : 867698041234567\n"
                  "modem.3gpp.operator-code                     : 24405\n"
                  "modem.3gpp.operator-name                     : Elisa FI\n",
                  "867698041234567", "Elisa FI"},
        ModemCase{"RepeatedSeparators", "modem.3gpp.imei : : : 1234\n", "1234", std::nullopt},
        ModemCase{"IndentedKeyDoesNotCount", " modem.3gpp.imei : 1234\n", std::nullopt,
                  std::nullopt},
        ModemCase{"EmptyValueIsAValue", "modem.3gpp.imei :\nmodem.3gpp.operator-name : --\n", "",
                  "--"},
        ModemCase{"FirstMatchingLineWins",
                  "modem.3gpp.operator-name : First\nmodem.3gpp.operator-name : Second\n",
                  std::nullopt, "First"},
        ModemCase{"NoModem", "error: couldn't find modem\n", std::nullopt, std::nullopt},
        ModemCase{"Empty", "", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Takes the word that follows "src"; an error message, a "src" at the end of the output or an
// empty output all give nothing.
TEST(RouteSourceAddress, TakesTheWordAfterSrc) {
  struct Case {
    std::string output;
    std::optional<std::string> address;
  };
  const Case cases[] = {
      {"9.9.9.9 via 10.0.0.1 dev wlan0 src 10.0.0.23 uid 1000 \n    cache \n", "10.0.0.23"},
      {"9.9.9.9 dev wwan0 src 100.72.4.9 uid 0\n    cache\n", "100.72.4.9"},
      {"RTNETLINK answers: Network is unreachable\n", std::nullopt},
      {"9.9.9.9 dev wlan0 src\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(route_source_address(c.output), c.address) << c.output;
}

// One radio of two soft-blocked gives false and both give true, while hard blocks count for
// nothing.
TEST(AirplaneMode, NeedsTwoSoftBlockedRadios) {
  const std::string one_soft =
      "0: phy0: Wireless LAN\n\tSoft blocked: yes\n\tHard blocked: no\n"
      "1: hci0: Bluetooth\n\tSoft blocked: no\n\tHard blocked: no\n";
  const std::string two_soft =
      "0: phy0: Wireless LAN\n\tSoft blocked: yes\n\tHard blocked: no\n"
      "1: hci0: Bluetooth\n\tSoft blocked: yes\n\tHard blocked: no\n";
  const std::string hard_only =
      "0: phy0: Wireless LAN\n\tSoft blocked: no\n\tHard blocked: yes\n"
      "1: hci0: Bluetooth\n\tSoft blocked: no\n\tHard blocked: yes\n";
  EXPECT_FALSE(airplane_mode_from_rfkill(one_soft));
  EXPECT_TRUE(airplane_mode_from_rfkill(two_soft));
  EXPECT_FALSE(airplane_mode_from_rfkill(hard_only));
  EXPECT_FALSE(airplane_mode_from_rfkill(""));
}

// "Status: inactive" has to read false even though it contains "active".
TEST(ToolFlags, ReadFromTheirOutputs) {
  EXPECT_TRUE(bluetooth_powered_from("Controller 00:1A:7D:DA:71:13 (public)\n\tPowered: yes\n"));
  EXPECT_FALSE(bluetooth_powered_from("Controller 00:1A:7D:DA:71:13 (public)\n\tPowered: no\n"));
  EXPECT_FALSE(bluetooth_powered_from("No default controller available\n"));
  EXPECT_TRUE(ufw_active_from("Status: active\n\nTo   Action  From\n"));
  EXPECT_FALSE(ufw_active_from("Status: inactive\n"));
  EXPECT_FALSE(ufw_active_from(""));
}

// A listing with an entry counts as enrolled; the "has no fingerprints" message, blank text or
// empty text do not.
TEST(FingerprintsEnrolled, NonEmptyListWithoutNoFingerprints) {
  EXPECT_TRUE(fingerprints_enrolled_from(
      "Fingerprints for user alice on Synaptics Sensors (press):\n - #0: right-index-finger\n"));
  EXPECT_FALSE(fingerprints_enrolled_from(
      "found 1 devices\nDevice at /net/reactivated/Fprint/Device/0\n"
      "User alice has no fingerprints enrolled for Synaptics Sensors.\n"));
  EXPECT_FALSE(fingerprints_enrolled_from("  \n"));
  EXPECT_FALSE(fingerprints_enrolled_from(""));
}

// Anything unparsable or non-finite, nan and inf included, falls back to a factor of 1.
TEST(TextScale, ParsesTheFactorOrFallsBackToOne) {
  EXPECT_FLOAT_EQ(text_scale_from("1.25\n"), 1.25f);
  EXPECT_FLOAT_EQ(text_scale_from("2.0\n"), 2.0f);
  EXPECT_FLOAT_EQ(text_scale_from(""), 1.0f);
  EXPECT_FLOAT_EQ(text_scale_from("nan\n"), 1.0f);
  EXPECT_FLOAT_EQ(text_scale_from("inf\n"), 1.0f);
  EXPECT_FLOAT_EQ(text_scale_from("No such schema “org.gnome.desktop.interface”\n"), 1.0f);
}

// Halves round up here: 42.5 gives 43 and 0.5 gives 1, while 57.49 gives 57. Results are then
// clamped to 0 through 100, so 120 gives 100 and -3 gives 0.
TEST(Battery, PercentRoundsHalvesAwayFromZeroAndClamps) {
  const std::pair<double, int> cases[] = {{99.5, 100}, {0.4, 0},  {120.0, 100}, {42.5, 43},
                                          {57.49, 57}, {-3.0, 0}, {0.5, 1}};
  for (auto [pct, want] : cases) EXPECT_EQ(battery_percent_from(pct), want) << pct;
}

TEST(Battery, ChargingMeansChargingOrFull) {
  // Of the states 0 through 6, only 1 and 4 count as charging.
  for (std::uint32_t s = 0; s <= 6; ++s) EXPECT_EQ(battery_charging_from(s), s == 1 || s == 4);
}

// A positive time to full (the second argument) wins and comes back negated, so (3000, 600) gives
// -600. Failing that, a positive time to empty is returned as it is, and when both are zero or
// negative there is no estimate.
TEST(Battery, TimeEstimatePrefersTimeToFull) {
  EXPECT_EQ(battery_time_estimate(3000, 600), -600);
  EXPECT_EQ(battery_time_estimate(3000, 0), 3000);
  EXPECT_EQ(battery_time_estimate(0, 0), std::nullopt);
  EXPECT_EQ(battery_time_estimate(-5, -5), std::nullopt);
}

}  // namespace
}  // namespace talvio
