#pragma once
// A Bluetooth device as bluetoothctl lists it, and what a pairing job ends with.

#include <cstdint>
#include <string>

namespace talvio {

struct BtDevice {
  std::string address{};  // as listed, parts separated by ':'
  std::string name{};     // may be empty
  std::string icon{};     // from the "Icon: " line of "info"; empty when there is none
  bool paired = false;
  bool connected = false;

  bool operator==(const BtDevice&) const = default;
};

// Outcome of a pairing job.
enum class PairOutcome : std::uint8_t {
  PairingFailed = 0,
  ConnectFailed = 1,  // paired (or no pairing needed) but connecting failed
  Connected = 2,
};

}  // namespace talvio
