#pragma once
// One rule for every setting the app writes to the device: a change on its way is part of the
// state. While a write is on its way the page shows what was asked (or, for the settings that
// show only what the device took, what it held before), the device's answer settles it, and a
// refusal puts back what the device last reported. A read of the device that started before the
// setting's last answer is not taken for that setting, since it may have seen the value from
// before the write. One that started after it and arrives while a write is on its way is the
// device's last report: not shown while the write is on its way, and what a refusal puts back.
//
// A setting has at most one write on its way. A value asked for meanwhile waits behind it and
// goes once the answer is in, unless it is the value on its way; so the same value is never
// sent twice in a row and the last value asked for is the one that stays. Pure bookkeeping: the
// caller shows values and sends writes.

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace talvio {

enum class SettingKind : std::uint8_t {
  Brightness,
  Volume,
  Muted,
  MicVolume,
  MicMuted,
  DefaultOutput,  // the default output device: its id, or the empty text while none is
  DefaultInput,   // the default input device, the same way
  PowerProfile,
  BatteryWarn,
  BatterySuspend,
  NightLight,
  NightLightTemperature,
  TextScale,
  ScreenSleep,
  DoNotDisturb,
  LockScreenNotifications,
  Location,
  DisplayScale,
  Rotation,
  AirplaneMode,
  Hotspot,
  Wifi,
  Bluetooth,
  Ntp,
  ChannelBlocked,  // item: application id, sub: channel id
  OutputEnabled,   // item: connector
  OutputScale,     // item: connector
  DisplayMode,
};

struct SettingId {
  SettingId() = default;
  SettingId(SettingKind k, std::string i = {}, std::string s = {})
      : kind(k), item(std::move(i)), sub(std::move(s)) {}
  SettingKind kind = SettingKind::Brightness;
  std::string item;  // which output or application, for the settings that have one per thing
  std::string sub;
  auto operator<=>(const SettingId&) const = default;
};

// The setting as the log names it: "night light", "screen HDMI-A-1".
std::string setting_name(const SettingId& id);

using SettingValue = std::variant<bool, std::uint32_t, float, double, std::string>;

// When a read of the device started, in answers: a read started before an answer was settled
// carries a smaller number than that answer's.
using ReadStamp = std::uint64_t;

struct WriteTicket {
  SettingId id;
  std::uint64_t number = 0;
  bool operator==(const WriteTicket&) const = default;
};

struct SettingWrite {
  WriteTicket ticket;
  SettingValue value;
  bool operator==(const SettingWrite&) const = default;
};

// The answer to a write: what the setting holds now and the write to send next.
struct WriteSettled {
  SettingValue holds;
  std::optional<SettingWrite> next;
  bool refused = false;
  bool operator==(const WriteSettled&) const = default;
};

class SettingWrites {
 public:
  // The stamp for a read of the device that starts now.
  ReadStamp read_starts() const { return answers_; }

  // The value shown before any local change counts as the device's while none was read.
  void remember(const SettingId& id, const SettingValue& shown);

  // The user asks for `value` while `shown` is shown. Gives the write to send now, or nothing
  // while a write of the setting is on its way (the value then waits behind it).
  std::optional<SettingWrite> ask(const SettingId& id, SettingValue value,
                                  const SettingValue& shown);

  // The device's answer to a write: `ok` when it took the value, `reported` when the answer
  // read the setting back. Nothing for a ticket that is not the one on its way.
  std::optional<WriteSettled> answered(const WriteTicket& ticket, bool ok,
                                       std::optional<SettingValue> reported = std::nullopt);

  // Whether a read stamped `stamp` may set the setting: nothing on its way and no answer since
  // the read started.
  bool read_counts(const SettingId& id, ReadStamp stamp) const;
  // A read stamped `stamp` found the device holding `value`: kept as the device's last report
  // when no answer came since the read started. True when the page may show it (it counts).
  bool read(const SettingId& id, ReadStamp stamp, SettingValue value);

  // Each value waiting behind a write on its way of a setting `now` accepts becomes the write on
  // its way at once, for the caller to send behind the one before it: at the end of the run,
  // when no answer will come in to send them, or before a change that must not overtake them.
  // The others keep waiting. The answer to the write they went behind then settles nothing.
  std::vector<SettingWrite> send_waiting(const std::function<bool(const SettingId&)>& now);

  // The value last asked for while a write is on its way (the one waiting, else the one sent).
  std::optional<SettingValue> wanted(const SettingId& id) const;
  // The value of the write on its way.
  std::optional<SettingValue> sending(const SettingId& id) const;
  bool on_its_way(const SettingId& id) const;

 private:
  struct Entry {
    std::uint64_t ticket = 0;  // of the write on its way; 0 when none is
    SettingValue sent;
    std::optional<SettingValue> waiting;
    std::optional<SettingValue> device;
    ReadStamp answered_at = 0;
  };
  std::map<SettingId, Entry> entries_;
  std::uint64_t tickets_ = 0;
  ReadStamp answers_ = 0;
};

}  // namespace talvio
