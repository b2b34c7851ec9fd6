#pragma once
// Bluetooth devices as bluetoothctl lists them, and the Bluetooth jobs.
//
// Everything goes through `bluetoothctl`, each argument passed as one argument without a shell.
// A device address is handed to the tool only when it has the form of one (six pairs of hex
// digits separated by ':'), so no outside text can become an option or, in the pairing dialogue,
// a second command.

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "system/bt_device.h"

namespace talvio {

// The pauses of the jobs; tests pass one that does not wait. Empty: really wait.
using Sleeper = std::function<void(std::chrono::milliseconds)>;
inline constexpr int kBtScanPasses = 4;
inline constexpr std::chrono::milliseconds kPairDialogueWait{12000};
inline constexpr std::chrono::milliseconds kConnectRetryPause{2000};
// How long the pairing dialogue may take to end after it was told to quit.
inline constexpr std::chrono::milliseconds kPairDialogueQuitLimit{3000};

// Six pairs of hex digits separated by ':' (either case), nothing else.
bool valid_bt_address(std::string_view address);

// Switches the controller on or off; true when bluetoothctl ran and ended with status 0.
bool set_bluetooth_power(bool on);

// The devices bluetoothctl knows, in its order, with their icons and paired/connected marks.
std::vector<BtDevice> list_bt_devices();

// The addresses of the "Device " lines of a listing.
std::set<std::string> collect_bt_addresses(std::string_view listing);

// One device of a listing line, or nothing for a line of another form, a line whose address is
// malformed, or a device without a name of its own that is not paired. Asks the tool for the
// device's icon.
std::optional<BtDevice> bt_device_from_line(std::string_view line,
                                            const std::set<std::string>& paired,
                                            const std::set<std::string>& connected);

// The icon named by the first "Icon: " line of an "info" answer; empty when there is none.
std::string bt_icon_from_info(std::string_view info);

// A pairing dialogue's output that reports success.
bool bt_pairing_succeeded(std::string_view dialogue_output);

// Pairs when asked (then trusts), and connects with one retry. A malformed address is refused
// without running anything: PairingFailed.
PairOutcome pair_bt_device(const std::string& address, bool need_pair, const Sleeper& sleep = {});

// The scan: the known devices at once, then a fresh list after each of kBtScanPasses short
// discoveries, each handed to `listed` as soon as it is read; `last` marks the final one.
void scan_bt_devices(const std::function<void(std::vector<BtDevice> devices, bool last)>& listed);

// The jobs that report nothing, as the launchers run them on their worker threads.
void bt_disconnect_worker(std::string address);
void bt_remove_worker(std::string address);

}  // namespace talvio
